#pragma once

#include "app/mainwindow_ui.h"
#include "core/mediacontrol.h"
#include "core/playercore.h"
#include "core/startup.h"
#include "playback/positionbar.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QNetworkAccessManager;

namespace zuv {

class FilePlayback;
class TForm5;
class TForm11;
class TForm4;
class UrlPlayback;
class DvdPlayback;
class RemoteChatLauncher;
class UpdateCheck;
class FilterGraph;
class FilterPlaceholder;
class GlobalHotKeys;
class TColorControlForm;
class VideoRenderer;
class ScheduleCommands;
class SleepTimer;
class ToolCommands;
class CaptureCommands;
class VideoDisplay;

// The main window: the widgets, menus and dialogs of the player core it observes. Commands run
// through the core's command table; the window shows what the core's state says.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Runs the creation steps; null when the user chose to quit while the settings were read.
    static std::unique_ptr<TForm1> create(Services &services, const QStringList &arguments);
    ~TForm1() override;

    MainWindowUi ui;

    PlayerCore &core() { return *m_core; }
    // What desktop media controls do to the window: raise it, close it.
    CoreMediaControl::WindowHooks mediaWindowHooks();
    CommandTable &commands() { return m_core->commands(); }
    // State other windows and tests read.
    SourceState &source() { return m_core->source(); }
    FilterGraph &graph() { return m_core->graph(); }
    Transport &transport() { return m_core->transport(); }
    ModeCleanup &cleanup() { return m_core->cleanup(); }
    DebugLog &log() { return m_core->log(); }
    Settings &settings() { return m_core->settings(); }
    bool firstRun() const { return FirstRun; }
    // True once the deferred start-up, command line included, has run.
    bool startupFinished() const { return m_startupFinished; }
    bool anotherInstanceRunning() const { return AnotherInstanceRunning; }
    bool startWithFile() const { return m_core->startWithFile(); }
    QString startupChannelName() const { return m_core->startupChannelName(); }
    QString lastFile() const { return m_core->lastFile(); }
    QString currentFile() const { return m_core->currentFile(); }
    const QList<TPlayListItem> &playlist() const { return m_core->playlist().entries(); }

    bool FilterCleanup(SourceMode target) { return m_core->FilterCleanup(target); }
    bool GetTV() const { return m_core->GetTV(); }
    void SpeedButton1Click() { m_core->SpeedButton1Click(); }
    void SpeedButton2Click() { m_core->SpeedButton2Click(); }
    void SpeedButton3Click() { m_core->SpeedButton3Click(); }
    void ToggleCaptureClick() { m_core->ToggleCaptureClick(); }
    void PlayFile(const QString &path, FilePlayback::Completion done = {}) {
        m_core->PlayFile(path, std::move(done));
    }
    void Open1Click() { m_core->Open1Click(); }
    void StartStuff(std::function<void()> finished = {}) {
        m_core->StartStuff(std::move(finished));
    }
    // "Terminate": ends the event loop without the close sequence.
    void erminate1Click();

    // The video windows, display modes and window shapes.
    VideoDisplay &display() { return *m_display; }
    // The tools, help and language commands.
    ToolCommands &tools() { return *m_tools; }
    // Capture View Options, Advanced Settings and the capture property pages.
    CaptureCommands &captureCommands() { return *m_captureCommands; }
    QString languageName() const { return m_core->settings().language; }
    void displayChanged();

    void PlayUrl(const QString &url) { m_core->PlayUrl(url); }
    UrlPlayback &urlPlayback() { return m_core->urlPlayback(); }
    void PlayDVD(const QString &path) { m_core->PlayDVD(path); }
    DvdPlayback &dvdPlayback() { return m_core->dvdPlayback(); }

    // File playback, playlist, position, rate and subtitles (the work is in the core).
    Playlist &playlistBox() { return m_core->playlist(); }
    FilePlayback &filePlayback() { return m_core->filePlayback(); }
    int currentPlaylistIndex() const { return m_core->currentPlaylistIndex(); }
    void setScheduledFile(const QString &path) { m_core->setScheduledFile(path); }
    // The sleep timer, the shutdown warning and the scheduler.
    ScheduleCommands &schedule() { return *m_schedule; }
    SleepTimer &sleepTimer();
    void PlaylistEditor1Click();
    void DSTrackBar1Timer();
    void imeline1Click();

signals:
    // The first paint of the window has happened (start-up continues right after it).
    void firstPainted();
    // The close sequence has run to its end; the process should end even when a box is open.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TForm1(Services &services, const QStringList &arguments);
    bool FormCreate();
    void FormShow();
    void FirstPaint();
    void FormClose();
    void finishSaving();
    void finishClose();

    void applySettingsToWindow();
    void collectSettingsFromWindow();
    void bindCommands();
    void observeCore();
    void wirePlayback();
    void buildAudioRendererMenu();
    void buildCaptureDeviceMenus();
    void reselectCaptureDevices();
    void askResume(std::function<void(FilePlaybackHost::ResumeAnswer)> answered);
    void resumeOptionsAnswered(bool offerAutoResume, bool autoResume);
    void buildRecentFiles();
    void openRecentFile(int entry);
    void setStatusPanel(int panel, const QString &text) { m_core->setStatusPanel(panel, text); }
    void setStatusText(const QString &text) { setStatusPanel(0, text); }
    void Timer8Timer();
    void applyAspectItem();

    Services &m_services;
    QStringList m_arguments;
    std::unique_ptr<PlayerCore> m_core;
    std::unique_ptr<PositionBar> m_positionBar;
    bool m_timelineBound = false;

    bool AnotherInstanceRunning = false;
    bool FirstRun = true;
    bool FirstPaintPending = true;
    bool m_firstPaintScheduled = false;
    bool m_closing = false;
    bool m_closed = false; // the close sequence has run to its end
    bool m_startupFinished = false;
    SourceMode LastSourceMode = SourceMode::None;
    bool m_windowGeometryKnown = false;
    ToolCommands *m_tools = nullptr;        // owned by the window
    ScheduleCommands *m_schedule = nullptr; // owned by the window
    VideoDisplay *m_display = nullptr;      // owned by the window
    CaptureCommands *m_captureCommands = nullptr; // owned by the window
};

} // namespace zuv
