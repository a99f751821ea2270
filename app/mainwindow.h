#pragma once

#include "app/mainwindow_ui.h"
#include "core/lifecycle.h"
#include "core/mediacontrol.h"
#include "core/playercore.h"
#include "core/startup.h"
#include "playback/dvdplayback.h"
#include "playback/positionbar.h"
#include "playback/urlplayback.h"

#include <QMainWindow>

#include <memory>

namespace zuv {

class SleepTimer;
class ToolCommands;
class CaptureCommands;
class ChannelCommands;
class KeyCommands;
class ScheduleCommands;
class SoundCommands;
class VideoDisplay;

// The main window: the widgets, menus and dialogs of the player core it observes. Commands run
// through the core's command table; the window shows what the core's state says. Its life from
// creation to close is the Lifecycle's; the window paints and shows what that asks.
class TForm1 : public QMainWindow, private LifecycleView {
    Q_OBJECT
public:
    using Created = std::function<void(std::unique_ptr<TForm1> form)>;
    // Runs the creation steps and hands the window over, possibly later (an update's hand-over
    // waits first); null when the user chose to quit while the settings were read.
    static void create(Services &services, const QStringList &arguments, Created created);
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
    bool firstRun() const { return m_life->firstRun(); }
    // True once the deferred start-up, command line included, has run.
    bool startupFinished() const { return m_life->startupFinished(); }
    bool anotherInstanceRunning() const { return m_life->anotherInstanceRunning(); }
    QString startupChannelName() const { return m_core->startUp().channelName(); }
    QString lastFile() const { return m_core->playback().file->lastFile(); }
    QString currentFile() const { return m_core->playback().file->currentFile(); }
    const QList<TPlayListItem> &playlist() const {
        return m_core->playback().file->playlist().entries();
    }

    bool FilterCleanup(SourceMode target) { return m_core->FilterCleanup(target); }
    bool GetTV() const { return m_core->GetTV(); }
    void SpeedButton1Click() { m_core->transport().SpeedButton1Click(); }
    void SpeedButton2Click() { m_core->transport().SpeedButton2Click(); }
    void SpeedButton3Click() { m_core->transport().SpeedButton3Click(); }
    void ToggleCaptureClick() { m_core->transport().ToggleCaptureClick(); }
    void PlayFile(const QString &path, FilePlayback::Completion done = {}) {
        m_core->playback().file->PlayFile(path, std::move(done));
    }
    void Open1Click() { m_core->playback().file->Open1Click(); }
    void StartStuff(std::function<void()> finished = {}) {
        m_core->startUp().StartStuff(std::move(finished));
    }
    // "Terminate": ends the event loop without the close sequence.
    void erminate1Click() { m_life->terminate(); }

    // The video windows, display modes and window shapes.
    VideoDisplay &display() { return *m_display; }
    // The tools, help and language commands.
    ToolCommands &tools() { return *m_tools; }
    // Capture View Options, Advanced Settings and the capture property pages.
    CaptureCommands &captureCommands() { return *m_captureCommands; }
    // The keyboard, the mouse wheel and the global hot keys.
    KeyCommands &keys() { return *m_keys; }
    QString languageName() const { return m_core->settings().language; }
    void displayChanged();

    void PlayUrl(const QString &url) { m_core->playback().url->PlayUrl(url); }
    UrlPlayback &urlPlayback() { return *m_core->playback().url; }
    void PlayDVD(const QString &path) { m_core->playback().dvd->PlayDVD(path); }
    DvdPlayback &dvdPlayback() { return *m_core->playback().dvd; }

    // File playback, playlist, position, rate and subtitles (the work is in the core).
    Playlist &playlistBox() { return m_core->playback().file->playlist(); }
    FilePlayback &filePlayback() { return m_core->playback().file->filePlayback(); }
    int currentPlaylistIndex() const { return m_core->playback().file->currentIndex(); }
    // The sleep timer, the shutdown warning and the scheduler.
    ScheduleCommands &schedule() { return *m_schedule; }
    SleepTimer &sleepTimer();
    void PlaylistEditor1Click();
    void DSTrackBar1Timer();
    void imeline1Click();

signals:
    // The first paint of the window has happened; work that its handlers post runs before the
    // start-up's own steps that follow it.
    void firstPainted();
    // The close sequence has run to its end; the process should end even when a box is open.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TForm1(Services &services, const QStringList &arguments);

    void bindCommands();
    void observeCore();
    void wirePlayback();
    void wireChat();
    void showChatUsers();
    void askResume(std::function<void(FilePlaybackHost::ResumeAnswer)> answered);
    void resumeOptionsAnswered(bool offerAutoResume, bool autoResume);
    void openRecentFile(int entry);
    void setStatusPanel(int panel, const QString &text) { m_core->setStatusPanel(panel, text); }
    void Timer8Timer();

    // What the life of the window asks of it.
    void hideOnScreenPanel() override;
    void stopShutdownTimers() override;
    void applyFileLayout() override;
    void setTrayHint(const QString &hint) override;
    void centreOnScreen() override;
    void fillLanguageMenu() override;
    void selectLanguage(const QString &name) override;
    void buildDeviceMenus() override;
    void buildRecentFiles() override;
    void showLogo() override;
    void startTrayHintTimer() override;
    QRect placement() const override { return {pos(), size()}; }
    void resizeWindow(int width, int height) override { resize(width, height); }
    void moveWindow(int left, int top) override { move(left, top); }
    void setWindowGeometry(const QRect &geometry) override { setGeometry(geometry); }
    void setOpacity(double opacity) override { setWindowOpacity(opacity); }
    void reselectCaptureDevices() override;
    void setWindowTitle(const QString &title) override { QMainWindow::setWindowTitle(title); }
    bool smallWindowActive() const override;
    void checkForUpdatesAtStartup() override;
    void setImageSettings(int brightness, int contrast, int hue, int saturation) override;
    bool statusBarVisible() const override;
    void collectWindowSettings(Settings &settings) override;
    void closeForGood() override {
        close();
        emit closed();
    }

    Services &m_services;
    std::unique_ptr<PlayerCore> m_core;
    std::unique_ptr<PositionBar> m_positionBar;
    bool m_timelineBound = false;
    ToolCommands *m_tools = nullptr;              // owned by the window
    ScheduleCommands *m_schedule = nullptr;       // owned by the window
    VideoDisplay *m_display = nullptr;            // owned by the window
    CaptureCommands *m_captureCommands = nullptr; // owned by the window
    ChannelCommands *m_channelCommands = nullptr; // owned by the window
    SoundCommands *m_soundCommands = nullptr;     // owned by the window
    KeyCommands *m_keys = nullptr;                // owned by the window
    std::unique_ptr<Lifecycle> m_life;
};

} // namespace zuv
