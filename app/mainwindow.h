#pragma once

#include "app/debuglog.h"
#include "app/mainwindow_ui.h"
#include "app/modecleanup.h"
#include "app/services.h"
#include "app/settings.h"
#include "app/sourcemode.h"
#include "app/startup.h"
#include "app/transport.h"

#include <QMainWindow>

#include <memory>

namespace zuv {

class FilePlayback;
class FilterGraph;
class FilterPlaceholder;

// One playlist entry: the file's name and its folder (with its trailing separator).
struct TPlayListItem {
    QString name;
    QString folder;
    QString path() const;
    static TPlayListItem fromPath(const QString &path);
};

// The main window: owns the graph, the filter components, the widgets and the long-lived
// state, and wires the controls to the units that do the work.
class TForm1 : public QMainWindow, public ModeHost, public TransportHost {
    Q_OBJECT
public:
    // Runs the creation steps; null when the user chose to quit while the settings were read.
    static std::unique_ptr<TForm1> create(Services &services, const QStringList &arguments);
    ~TForm1() override;

    MainWindowUi ui;

    // State other windows and tests read.
    SourceState &source() { return m_source; }
    FilterGraph &graph() { return *FilterGraph1; }
    Transport &transport() { return *m_transport; }
    ModeCleanup &cleanup() { return *m_cleanup; }
    DebugLog &log() { return m_log; }
    Settings &settings() { return m_settings; }
    bool firstRun() const { return FirstRun; }
    // True once the deferred start-up, command line included, has run.
    bool startupFinished() const { return m_startupFinished; }
    bool anotherInstanceRunning() const { return AnotherInstanceRunning; }
    bool startWithFile() const { return StartWithFile; }
    QString startupChannelName() const { return StartupChannelName; }
    QString lastFile() const { return LastFile; }
    QString currentFile() const;
    const QList<TPlayListItem> &playlist() const { return m_playlist; }

    bool FilterCleanup(SourceMode target) { return m_cleanup->FilterCleanup(target); }
    bool GetTV() const { return m_source.GetTV(); }
    void SpeedButton1Click() { m_transport->play(); }
    void SpeedButton2Click() { m_transport->pause(); }
    void SpeedButton3Click() { m_transport->stop(); }
    void ToggleCaptureClick();
    bool PlayFile(const QString &path);
    void Open1Click();
    void StartStuff();
    // "Terminate": ends the event loop without the close sequence.
    void erminate1Click();

    // Commands of the card, broadcast, video and tool work; each does what exists of it so far.
    void Capture1Click();
    void Radio1Click();
    void Broadcast1Click();
    void FromDesktop1Click();
    void CheckNow1Click(bool atStartup);
    void Overlay1Click();
    void VMR1Click();
    void StayOnTop1Click();
    void MuteForSwitch(bool silence);
    void displayChanged();

signals:
    // The first paint of the window has happened (start-up continues right after it).
    void firstPainted();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TForm1(Services &services, const QStringList &arguments);
    bool FormCreate();
    void FormShow();
    void FirstPaint();
    void FormClose();

    void applySettingsToWindow();
    void collectSettingsFromWindow();
    void recordResumePosition();
    void buildRecentFiles();
    void openRecentFile(int entry);
    void wireControls();
    void Canale(bool tv);
    void setStatusPanel(int panel, const QString &text);
    void Timer8Timer();
    void applyAspectItem();

    // ModeHost
    void setItemsVisible(const QStringList &names, bool visible) override;
    void TVComponents(bool tv) override;
    void noteFileVolume() override;
    void noteLastTvChannel() override;
    void restoreDefaultBassTreble() override;
    void restoreTvBassTreble() override;
    void clearStatusPanel(int panel) override;
    bool applyDeinterlaceChecked() const override;
    int deinterlaceMode() const override;
    bool broadcastDeinterlace() const override;
    void bindChosenAudioRenderer() override;
    void bindChosenAudioCaptureDevice() override;

    // TransportHost
    int playlistCount() const override;
    int currentIndex() const override { return CurrentIndex; }
    void setCurrentIndex(int index) override { CurrentIndex = index; }
    QString selectedEntryPath() const override;
    int selectedEntryIndex() const override;
    void setTrackButtonsEnabled(bool previous, bool next) override;
    bool playLastFile() override;
    void openFileDialog() override;
    bool openFile(const QString &path, bool custom) override;
    void replayUrl() override;
    void resumeDvd() override;
    void reenterMode(SourceMode mode) override;
    void showOnScreenText(const QString &text, bool makeVisible) override;
    void startOnScreenTimer() override;
    void refreshImageSettings() override;
    void setStatusText(const QString &text) override;
    void resetPositionBar() override;
    void setTransportItemsEnabled(bool enabled) override;
    void delay(int milliseconds) override;

    Services &m_services;
    QStringList m_arguments;
    DebugLog m_log;
    Settings m_settings;
    SourceState m_source;
    std::unique_ptr<FilterGraph> FilterGraph1;
    ModeFilters m_filters;
    std::unique_ptr<ModeCleanup> m_cleanup;
    std::unique_ptr<Transport> m_transport;
    std::unique_ptr<FilePlayback> m_filePlayback;
    QList<TPlayListItem> m_playlist;

    bool AnotherInstanceRunning = false;
    bool FirstRun = true;
    bool FirstPaintPending = true;
    bool m_firstPaintScheduled = false;
    bool m_closing = false;
    bool m_startupFinished = false;
    bool StartWithFile = false;
    QString AutorunFile;
    QString StartupChannelName;
    bool AutorunInstallFilters = false;
    SourceMode LastSourceMode = SourceMode::None;
    bool SmallWindowActive = false;
    int ChannelOverrideCount = 0;
    int CurrentIndex = 0;
    QString LastFile;
    int m_lastTvChannel = 0;
    bool m_windowGeometryKnown = false;
};

} // namespace zuv
