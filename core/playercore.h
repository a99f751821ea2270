#pragma once

#include "broadcast/broadcastpresets.h"
#include "broadcast/tvbroadcastsession.h"
#include "capture/capturedevicechoice.h"
#include "capture/channelunit.h"
#include "capture/devicelist.h"
#include "capture/fmsession.h"
#include "capture/tvsession.h"
#include "core/channelstepguard.h"
#include "core/commandtable.h"
#include "core/devicescan.h"
#include "core/options.h"
#include "core/panelstate.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/transport.h"
#include "model/debuglog.h"
#include "model/modefilters.h"
#include "model/modehandler.h"
#include "model/sourcemode.h"
#include "playback/audiorenderers.h"
#include "playback/fileplayback.h"
#include "playback/playlist.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace zuv {

class Broadcaster;
class CoreCaptureHost;
struct OpenResult;
class DvdPlayback;
class FilterGraph;
class FmRadio;
class SoundMixer;
class ModeCleanup;
class PlayerChat;
class PlayerCommands;
class ChatServer;
class UrlPlayback;

// The video window in use; status panel 3 shows its name.
enum class VideoRendererKind { Overlay, Vmr9 };

// The player under the window: the source modes and their clean-up, the transport, the playlist,
// the file, stream and disc units, and the state they share (source mode, renderer, volumes,
// status panels). It runs without a window; the window observes its signals and shows.
class PlayerCore : public QObject,
                   private ModeHost,
                   private TransportHost,
                   private FilePlaybackHost {
    Q_OBJECT
public:
    PlayerCore(Services &services, QStringList arguments, QObject *parent = nullptr);
    ~PlayerCore() override;

    Services &services() { return m_services; }
    SourceState &source() { return m_source; }
    FilterGraph &graph() { return *m_graph; }
    CommandTable &commands() { return m_commands; }
    // The options the menus' check marks mirror.
    PlayerOptions &options() { return m_options; }
    const PlayerOptions &options() const { return m_options; }
    // The digital zoom and the "Auto SD" box, which the button panel mirrors.
    PanelState &panel() { return m_panel; }
    // The typed commands that every front end runs, and the properties scripts read.
    PlayerCommands &playerCommands() { return *m_playerCommands; }
    ModeCleanup &cleanup() { return *m_cleanup; }
    Transport &transport() { return *m_transport; }
    Playlist &playlist() { return m_playlist; }
    FilePlayback &filePlayback() { return *m_filePlayback; }
    UrlPlayback &urlPlayback() { return *m_urlPlayback; }
    DvdPlayback &dvdPlayback() { return *m_dvdPlayback; }
    Broadcaster &broadcaster() { return *m_broadcaster; }
    // Live TV from the card: its start, graph, standard and format, and the channels it tunes.
    TvSession &tv() { return *m_tv; }
    // The TV channels: the live list, switching, tuning and the Channel Setup stores.
    ChannelUnit &channels() { return m_tv->channels(); }
    // FM radio from the card's tuner.
    FmSession &fm() { return *m_fm; }
    // The FM station list, tuning bar and frequency.
    FmRadio &fmRadio() { return m_fm->radio(); }
    // The capture device lists and the chosen devices.
    CaptureDeviceChoice &captureDevices() { return *m_devices; }
    // The TV broadcast and the chat server beside it.
    TvBroadcastSession &tvBroadcast() { return *m_tvBroadcast; }
    // The sound card line of TV and FM (Audio Setup, bass/treble, MuteForSwitch, Mute box).
    SoundMixer &mixer() { return *m_mixer; }
    // The broadcast presets, read from their file as the core is made.
    BroadcastPresets &broadcastPresets() { return m_broadcastPresets; }
    const ModeFilters &filters() const { return m_filters; }
    DebugLog &log() { return m_log; }
    Settings &settings() { return m_settings; }
    const QStringList &arguments() const { return m_arguments; }

    bool FilterCleanup(SourceMode target);
    bool GetTV() const { return m_source.GetTV(); }

    // Where dialogs the core opens are centred; null: the screen.
    void setDialogOwner(QWidget *owner) { m_dialogOwner = owner; }
    // Until the settings are read, the core runs on defaults and counts as a first run.
    void setFirstRun(bool firstRun) { m_firstRun = firstRun; }
    bool firstRun() const { return m_firstRun; }

    // --- State shown by the window ---
    QString statusPanel(int panel) const;
    void setStatusPanel(int panel, const QString &text);
    VideoRendererKind renderer() const { return m_renderer; }
    void setRenderer(VideoRendererKind renderer);
    // The file volume (0..FilterGraph::MaxVolume), which the graph plays at.
    int fileVolume() const { return m_fileVolume; }
    void setFileVolume(int volume);
    // The card line's volume (0..65535).
    int tvVolume() const { return m_tvVolume; }
    void setTvVolume(int volume);
    // The guard shared by the mouse wheel and the chat server's channel steps.
    ChannelStepGuard &channelStepGuard() { return m_channelStepGuard; }

    // --- Files and playlist ---
    int currentPlaylistIndex() const { return CurrentIndex; }
    QString currentFile() const;
    QString lastFile() const { return LastFile; }
    void setLastFile(const QString &path) { LastFile = path; }
    // Browse; custom: the hand-built graph.
    void Open1Click(bool custom = false);
    void Expert1Click();
    void PlayFile(const QString &path, FilePlayback::Completion done = {});
    void PlayFile2(const QString &path, FilePlayback::Completion done = {});
    // One existing file as the only playlist entry, played at once (recent files).
    void OnSelectFilm(const QString &path);
    // One file as the whole playlist, played at once (MPRIS OpenUri).
    void openMediaPath(const QString &path);
    // One file appended to the playlist and played at once in the file layout, as the command
    // line, autorun.inf and a scheduled task open theirs; file playback reports a name it cannot
    // open.
    void appendAndPlay(const QString &path);
    void Add1Click();
    void Clear1Click();
    void acceptEditedPlaylist(const QStringList &lines);
    void ListBox1DblClick();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void FilterGraph1GraphComplete();

    // --- Transport, position and rate ---
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void ToggleCaptureClick();
    void SpeedButton11Click();
    void SpeedButton14Click();
    void SpeedButton12Click();
    void SeekFiveSeconds(bool forward);
    void seekTo(qint64 position_100ns);

    // --- Subtitles ---
    void ShowSubtitle1Click();
    void HideSubtitle1Click();
    void BrowseforSubtitle1Click();

    // --- Streams and discs ---
    void PlayUrl(const QString &url);
    void DVD1Click();
    void PlayDVD(const QString &path);

    // --- Audio renderers (Settings > "Audio Renderer") ---
    const QList<AudioRendererDevice> &audioRenderers() const { return m_audioRenderers; }
    int audioRendererIndex() const { return m_audioRendererIndex; }
    void enumerateAudioRenderers();
    void OnSelectDevice3(int index);

    // The capture device lists scanned beforehand, the audio renderers included.
    void setDeviceLists(DeviceLists lists);

    // Enters a card or broadcast mode again by its own command.
    void reenterMode(SourceMode mode) override;

    // Asks the Auto Resume question and answers later; without a window the stored position is
    // taken.
    using ResumeQuestion =
        std::function<void(std::function<void(FilePlaybackHost::ResumeAnswer)> answered)>;
    void setResumeQuestion(ResumeQuestion question) { m_resumeQuestion = std::move(question); }
    // Shows the 30-second shutdown warning and runs `closed` once it has gone; without a window
    // nothing is shown and the end of the playlist goes on at once.
    using ShutdownWarning = std::function<void(std::function<void()> closed)>;
    void setShutdownWarning(ShutdownWarning warning) { m_shutdownWarning = std::move(warning); }

    // The stored options and the picture and time choices of the menus: into the options and the
    // table after the settings were read, back into the settings (with the source mode, volume
    // and channel) before they are written.
    void applySettingsToCommands();
    void collectSettingsFromCommands();

    // The end of start-up: the command line (help, TV or a broadcast on a named channel, a file)
    // or else autorun.inf; `finished` runs once it has all been started.
    void StartStuff(std::function<void()> finished);
    QString startupChannelName() const { return StartupChannelName; }
    // "ZUV Player 0.66", and the tray's hint: it with the activity and, while broadcasting, the
    // viewers.
    QString trayHintPrefix() const;
    QString trayHint();
    // The end of a session: this run's tuning values leave the auto-tune table, the log says
    // goodbye and reaches dev.txt in Debugging Mode.
    void endSession();

    // Pauses a playing file and records its place in the resume list (at exit).
    void recordResumePosition();

signals:
    void statusPanelChanged(int panel, const QString &text);
    void rendererChanged(zuv::VideoRendererKind renderer);
    void fileVolumeChanged(int volume);
    void tvVolumeChanged(int volume);
    // The file layout (false) or the TV layout (true).
    void layoutRequested(bool tv);
    // A TV start enters the TV layout, unless the window is away in the tray.
    void tvLayoutEntryRequested();
    void tvComponentsRequested(bool tv);
    // The position bar in place of the DVD and FM bars; the on-screen panel hidden.
    void fileControlsRequested();
    void onScreenText(const QString &text, bool makeVisible);
    void onScreenTimerRequested();
    void trackButtonsChanged(bool previous, bool next);
    void positionBarReset();
    void imageSettingsRefreshRequested();
    // A file started playing: the file properties forget the last one and may look it up.
    void fileStarted(const QString &path);
    void logoRequested();
    // Play in "url" mode: the Open From URL dialog plays its address again.
    void urlReplayRequested();
    // autorun.inf asks for the full screen at start.
    void fullScreenRequested();
    // DVD: the DVD items, the title-time slider.
    void dvdItemsRequested();
    void dvdSliderChanged(int maximum, int value);
    void dvdSliderReset();

private:
    friend class CoreCaptureHost;
    friend void createCaptureSessions(PlayerCore &core, bool simulated);

    void bindCommands();
    void applyFirstFile(const QString &path, bool custom);
    // A command of the command line or autorun.inf, as the program's own step.
    void runStartCommand(const QVariantList &words);
    void afterSilence(bool silence, const std::function<void()> &next);
    void stepTrack(int step);
    void setPlaybackRate(double rate);
    void setTrackButtonsForCurrent();
    void rewindLastEntry();

    // ModeHost
    void TVComponents(bool tv) override;
    void noteFileVolume() override;
    void restoreDefaultBassTreble() override;
    void clearStatusPanel(int panel) override;
    bool applyDeinterlaceChecked() const override;
    void bindChosenAudioRenderer() override;

    // TransportHost
    int playlistCount() const override { return m_playlist.count(); }
    int currentIndex() const override { return CurrentIndex; }
    void setCurrentIndex(int index) override { CurrentIndex = index; }
    QString selectedEntryPath() const override;
    int selectedEntryIndex() const override { return m_playlist.selectedIndex(); }
    void setTrackButtonsEnabled(bool previous, bool next) override;
    bool playLastFile() override;
    void openFileDialog() override { Open1Click(); }
    void openFile(const QString &path, bool custom, std::function<void(bool)> done) override;
    void replayUrl() override { emit urlReplayRequested(); }
    void resumeDvd() override { PlayDVD(QString()); }
    void showOnScreenText(const QString &text, bool makeVisible) override;
    void startOnScreenTimer() override { emit onScreenTimerRequested(); }
    void refreshImageSettings() override { emit imageSettingsRefreshRequested(); }
    void resetPositionBar() override { emit positionBarReset(); }
    void setTransportItemsEnabled(bool enabled) override;

    // FilePlaybackHost (setStatusText is shared with the transport's host)
    void showFileControls() override;
    void setStatusText(const QString &text) override { setStatusPanel(0, text); }
    void applyFileVolume() override;
    void afterFileStarted(const QString &path) override;
    void showLogoForSingleStream() override;
    bool offerAutoResume() const override;
    bool positionSaved() const override;
    int resumeCount() const override { return m_settings.resumeCount; }
    void askResume(std::function<void(ResumeAnswer)> answered) override;
    void stopPlayback() override { SpeedButton3Click(); }
    bool overlayRendererChosen() const override;
    void loadSubtitleWithRetry(const QString &path, std::function<void()> done) override;

    Services &m_services;
    QStringList m_arguments;
    DebugLog m_log;
    Settings m_settings;
    SourceState m_source;
    CommandTable m_commands;
    PlayerOptions m_options;
    PanelState m_panel;
    Playlist m_playlist;
    std::unique_ptr<FilterGraph> m_graph;
    ModeFilters m_filters;
    std::unique_ptr<ModeCleanup> m_cleanup;
    std::unique_ptr<Transport> m_transport;
    std::unique_ptr<FilePlayback> m_filePlayback;
    std::unique_ptr<UrlPlayback> m_urlPlayback;
    std::unique_ptr<DvdPlayback> m_dvdPlayback;
    std::unique_ptr<Broadcaster> m_broadcaster;
    std::unique_ptr<SoundMixer> m_mixer;
    std::unique_ptr<CoreCaptureHost> m_captureHost;
    std::unique_ptr<CaptureDeviceChoice> m_devices;
    std::unique_ptr<TvSession> m_tv;
    std::unique_ptr<FmSession> m_fm;
    std::unique_ptr<TvBroadcastSession> m_tvBroadcast;
    std::unique_ptr<PlayerChat> m_chat;
    QPointer<QWidget> m_dialogOwner;
    ResumeQuestion m_resumeQuestion;
    ShutdownWarning m_shutdownWarning;

    std::array<QString, 4> m_statusPanels;
    VideoRendererKind m_renderer = VideoRendererKind::Overlay;
    int m_fileVolume = 0;
    int m_tvVolume = 0;
    ChannelStepGuard m_channelStepGuard;
    bool m_firstRun = true;
    QList<AudioRendererDevice> m_audioRenderers;
    int m_audioRendererIndex = -1;
    int CurrentIndex = 0;
    QString LastFile;
    bool m_subtitleRetryRunning = false;
    QString m_requestedUrl;
    QString StartupChannelName;
    QString AutorunFile;
    BroadcastPresets m_broadcastPresets;
    // Last: it watches the units above and goes before them.
    std::unique_ptr<PlayerCommands> m_playerCommands;
};

// The media open dialog's filter, shared by Browse, Add and the playlist editor.
QString mediaFileFilter();
// Where the five-second seek of the arrow keys sends the graph (before the start included).
qint64 fiveSecondSeekTarget(qint64 current_100ns, bool forward);

} // namespace zuv
