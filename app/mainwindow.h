#pragma once

#include "app/debuglog.h"
#include "app/mainwindow_ui.h"
#include "app/services.h"
#include "app/settings.h"
#include "app/startup.h"
#include "core/modecleanup.h"
#include "core/transport.h"
#include "model/sourcemode.h"
#include "playback/audiorenderers.h"
#include "playback/fileplayback.h"
#include "playback/playlist.h"
#include "playback/positionbar.h"
#include "tools/helppages.h"
#include "tools/languagepack.h"
#include "tools/settingstransfer.h"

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
class VideoScreen;
class WindowLayout;

// The media open dialog's filter, shared by Browse, Add and the playlist editor.
QString mediaFileFilter();
// Where the five-second seek of the arrow keys sends the graph (before the start included).
qint64 fiveSecondSeekTarget(qint64 current_100ns, bool forward);

// The main window: owns the graph, the filter components, the widgets and the long-lived
// state, and wires the controls to the units that do the work.
class TForm1 : public QMainWindow, public ModeHost, public TransportHost, public FilePlaybackHost {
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
    const QList<TPlayListItem> &playlist() const;

    bool FilterCleanup(SourceMode target) { return m_cleanup->FilterCleanup(target); }
    bool GetTV() const { return m_source.GetTV(); }
    void SpeedButton1Click() { m_transport->play(); }
    void SpeedButton2Click() { m_transport->pause(); }
    void SpeedButton3Click();
    void ToggleCaptureClick();
    void PlayFile(const QString &path, FilePlayback::Completion done = {});
    void Open1Click(QObject *sender = nullptr);
    void StartStuff();
    // "Terminate": ends the event loop without the close sequence.
    void erminate1Click();

    // Commands of the card, broadcast, video and tool work; each does what exists of it so far.
    void Capture1Click();
    void Radio1Click();
    void Broadcast1Click();
    void FromDesktop1Click();
    void CheckNow1Click(bool atStartup);
    void lastartClick();
    // File properties: the window describes CurrentFile ("File Proprieties") or waits for
    // "Browse" ("Info File ...").
    void FileProprieties1Click();
    void FileProprieties2Click() { FileProprieties1Click(); }
    void InfoFile1Click();
    // The file properties window, wired to this window on first use; null before the
    // secondary windows exist. File playback calls its ClearAll and TriggerIMDB.
    TForm5 *fileProperties();
    UpdateCheck &updateCheck() { return *m_updateCheck; }
    void Overlay1Click();
    void VMR1Click();
    void StayOnTop1Click();
    // Video windows and display modes.
    void Renderer(const QString &which);
    VideoRenderer &overlayRenderer() { return *m_overlayRenderer; }
    VideoRenderer &vmrRenderer() { return *m_vmrRenderer; }
    void Stretched1Click();
    void LetterBox1Click();
    void Crop1Click();
    void TrackBar1Change();
    void SpeedButton4Click();
    void SpeedButton13Click();
    bool overlayFullScreen() const;
    bool desktopMode() const;
    void DetectMonitors();
    void OnSelectMonitor(QAction *item);
    int monitorIndex() const { return MonitorIndex; }
    void storeform();
    void recallform();
    void PopupMenu1Popup();
    void SpeedButton5Click();
    void CheckColorControlSupport();
    void Timer7Timer();
    // Window layouts.
    void FormResize();
    void CompactMode1Click();
    void SpeedButton15Click();
    void restore1Click();
    void HideBorder1Click();
    void HideWindow1Click();
    void SendToTray1Click();
    void ShowMainWindow1Click();
    void CoolTrayIcon1DblClick();
    bool smallWindowActive() const { return SmallWindowActive; }
    void MuteForSwitch(bool silence);
    void displayChanged();

    // Stream addresses: "Url ..." shows the Open From URL dialog, which plays through PlayUrl.
    void Url1Click();
    void PlayUrl(const QString &url);
    UrlPlayback &urlPlayback() { return *m_urlPlayback; }
    // Discs: "DVD ..." refuses the VMR9 renderer, then asks for a VIDEO_TS.IFO.
    void DVD1Click();
    void PlayDVD(const QString &path);
    DvdPlayback &dvdPlayback() { return *m_dvdPlayback; }
    RemoteChatLauncher &remoteChat() { return *m_remoteChat; }
    // The Open From URL dialog, wired to this window on first use; null before the secondary
    // windows exist.
    TForm4 *urlDialog();

    // Language packs: the dialogs take their texts from languageTexts() when they are shown.
    LanguageTexts &languageTexts() { return m_languageTexts; }
    QString languageName() const { return m_settings.language; }
    // The language selector: "English", or a language of lang.pak.
    void selectLanguage(const QString &name);
    // The dialogs that take texts from the language (they exist after the main window).
    void applyDialogLanguage();

    // Settings export and import; the Channel Setup dialog calls them with RegSubtree::Channels.
    void ExportZUVPlayerSettings(RegSubtree subtree);
    void ImportZUVPlayerSettings(RegSubtree subtree);
    void arunClick();
    void FAQ1Click();
    void HowTos1Click();
    void Changes1Click();
    void About1Click();
    void Donate1Click();
    void Shortcuts1Click();

    // File playback, playlist, position, rate and subtitles (the units are in playback/).
    Playlist &playlistBox() { return *m_playlist; }
    FilePlayback &filePlayback() { return *m_filePlayback; }
    int currentPlaylistIndex() const { return CurrentIndex; }
    void setScheduledFile(const QString &path) { ScheduledFile = path; }
    void PlayFile2(const QString &path, FilePlayback::Completion done = {});
    void Expert1Click();
    void OnSelectFilm(const QString &path);
    // One file as the whole playlist, played at once (MPRIS OpenUri).
    void openMediaPath(const QString &path);
    void FilterGraph1GraphComplete();
    void ShutdownWarning();
    void Timer1Timer();
    void Add1Click();
    void Clear1Click();
    void PopupMenu2Popup();
    void PlaylistEditor1Click();
    void acceptEditedPlaylist(const QStringList &lines);
    void ListBox1DblClick();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void DSTrackBar1Timer();
    void SpeedButton11Click();
    void SpeedButton14Click();
    void SpeedButton12Click();
    void SeekFiveSeconds(bool forward);
    void seekTo(qint64 position_100ns);
    void imeline1Click();
    void ShowSubtitle1Click();
    void HideSubtitle1Click();
    void BrowseforSubtitle1Click();
    void OnSelectDevice3(QAction *item);

signals:
    // The first paint of the window has happened (start-up continues right after it).
    void firstPainted();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TForm1(Services &services, const QStringList &arguments);
    bool FormCreate();
    void FormShow();
    void FirstPaint();
    void FormClose();
    void pointerOverDisc(const QWidget &surface, const QEvent &event);

    void applySettingsToWindow();
    void collectSettingsFromWindow();
    void recordResumePosition();
    void wirePlayback();
    void wireDvd();
    void wireVideo();
    bool releaseGraph();
    void takeBackGraph();
    QWidget *activeVideoWindow() const;
    void setEscapeHotKey(bool registered);
    TColorControlForm *colorForm();
    void buildAudioRendererMenu();
    void stepTrack(int step);
    void setPlaybackRate(double rate);
    void resumeOptionsAnswered(bool offerAutoResume, bool autoResume);
    // Hooks into the file properties window; no-ops until it offers each step.
    void FileProperties_ClearAll();
    void FileProperties_TriggerIMDB(const QString &path);
    bool FileProperties_SingleStream(const QString &path);

    // FilePlaybackHost
    void showFileControls() override;
    void applyFileVolume() override;
    void afterFileStarted(const QString &path) override;
    void showLogoForSingleStream() override;
    bool offerAutoResume() const override;
    bool positionSaved() const override;
    int resumeCount() const override;
    void askResume(std::function<void(ResumeAnswer)> answered) override;
    void stopPlayback() override;
    bool overlayRendererChosen() const override;
    void loadSubtitleWithRetry(const QString &path, std::function<void()> done) override;
    void buildRecentFiles();
    void openRecentFile(int entry);
    void wireControls();
    void Canale(bool tv);
    void setStatusPanel(int panel, const QString &text);
    void Timer8Timer();
    void applyAspectItem();
    void fillLanguageMenu();
    void showNewVersion(const QString &latest);
    void openMakerPage(const QString &path);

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
    std::unique_ptr<UrlPlayback> m_urlPlayback;
    std::unique_ptr<DvdPlayback> m_dvdPlayback;
    std::unique_ptr<RemoteChatLauncher> m_remoteChat;
    TForm4 *m_urlDialog = nullptr; // wired once, owned by the window tree
    LanguageTexts m_languageTexts;
    std::unique_ptr<SettingsTransfer> m_settingsTransfer;
    std::unique_ptr<HelpPages> m_helpPages;
    QNetworkAccessManager *m_network = nullptr;
    std::unique_ptr<UpdateCheck> m_updateCheck;
    TForm5 *m_fileProperties = nullptr; // wired once, owned by the window tree
    TForm11 *m_newVersion = nullptr;
    std::unique_ptr<Playlist> m_playlist;
    std::unique_ptr<PositionBar> m_positionBar;
    QList<AudioRendererDevice> m_audioRenderers;
    int m_audioRendererIndex = -1;
    QString ScheduledFile;
    bool m_subtitleRetryRunning = false;
    bool m_timelineBound = false;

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
    std::unique_ptr<VideoRenderer> m_overlayRenderer;
    std::unique_ptr<VideoRenderer> m_vmrRenderer;
    std::unique_ptr<WindowLayout> m_layout;
    VideoScreen *m_videoScreen = nullptr; // owned by the window tree
    QPointer<TColorControlForm> m_colorForm;
    std::unique_ptr<GlobalHotKeys> m_ownHotKeys;
    GlobalHotKeys *m_hotKeys = nullptr;
    int m_escHotKey = 0;
    int MonitorIndex = 0;
    bool UseMonitor = false;
    QRect StoredBounds;
    QRect RememberedBounds;
    bool m_vmrFullScreen = false;
};

} // namespace zuv
