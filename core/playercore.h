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
#include "playback/filesession.h"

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
class CoreModeHost;
class ModeCleanup;
class PlaybackHost;
class PlayerChat;
class PlayerCommands;
class ChatServer;
class StartUp;
class UrlPlayback;

// The video window in use; status panel 3 shows its name.
enum class VideoRendererKind { Overlay, Vmr9 };

// The playback sessions: the file modes with their playlist, streams, discs, and the audio
// renderer they play through.
struct PlaybackSessions {
    std::unique_ptr<AudioRenderers> renderers;
    std::unique_ptr<UrlPlayback> url;
    std::unique_ptr<FileSession> file;
    std::unique_ptr<DvdPlayback> dvd;
};

// The player under the window: the mode switch and its clean-up, the transport, the sessions of
// the source modes, and the state they share (source mode, renderer, volumes, status panels). It
// runs without a window; the window observes its signals and shows.
class PlayerCore : public QObject {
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
    // The digital zoom and the "Auto SD" box, which the button panel mirrors.
    PanelState &panel() { return m_panel; }
    // The typed commands that every front end runs, and the properties scripts read.
    PlayerCommands &playerCommands() { return *m_playerCommands; }
    ModeCleanup &cleanup() { return *m_cleanup; }
    Transport &transport() { return *m_transport; }
    PlaybackSessions &playback() { return m_playback; }
    // The command line and autorun.inf at the end of start-up.
    StartUp &startUp() { return *m_startup; }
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
    QWidget *dialogOwner() const { return m_dialogOwner; }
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

    // The capture device lists and the audio renderers, scanned beforehand.
    void setDeviceLists(DeviceLists lists);

    // Enters a card or broadcast mode again by its own command.
    void reenterMode(SourceMode mode);

    // The tray's hint: the program's name with the activity and, while broadcasting, the
    // viewers.
    QString trayHint();
    // The end of a session: this run's tuning values leave the auto-tune table, the log says
    // goodbye and reaches dev.txt in Debugging Mode.
    void endSession();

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
    void positionBarReset();
    void imageSettingsRefreshRequested();
    void logoRequested();
    // Play in "url" mode: the Open From URL dialog plays its address again.
    void urlReplayRequested();

private:
    friend class CoreCaptureHost;
    friend void createCaptureSessions(PlayerCore &core, bool simulated);

    void bindCommands();

    Services &m_services;
    QStringList m_arguments;
    DebugLog m_log;
    Settings m_settings;
    SourceState m_source;
    CommandTable m_commands;
    PlayerOptions m_options;
    PanelState m_panel;
    std::unique_ptr<FilterGraph> m_graph;
    ModeFilters m_filters;
    std::unique_ptr<CoreModeHost> m_modeHost;
    std::unique_ptr<ModeCleanup> m_cleanup;
    std::unique_ptr<PlaybackHost> m_playbackHost;
    std::unique_ptr<Transport> m_transport;
    PlaybackSessions m_playback;
    std::unique_ptr<StartUp> m_startup;
    std::unique_ptr<Broadcaster> m_broadcaster;
    std::unique_ptr<SoundMixer> m_mixer;
    std::unique_ptr<CoreCaptureHost> m_captureHost;
    std::unique_ptr<CaptureDeviceChoice> m_devices;
    std::unique_ptr<TvSession> m_tv;
    std::unique_ptr<FmSession> m_fm;
    std::unique_ptr<TvBroadcastSession> m_tvBroadcast;
    std::unique_ptr<PlayerChat> m_chat;
    QPointer<QWidget> m_dialogOwner;

    std::array<QString, 4> m_statusPanels;
    VideoRendererKind m_renderer = VideoRendererKind::Overlay;
    int m_fileVolume = 0;
    int m_tvVolume = 0;
    ChannelStepGuard m_channelStepGuard;
    bool m_firstRun = true;
    BroadcastPresets m_broadcastPresets;
    // Last: it watches the units above and goes before them.
    std::unique_ptr<PlayerCommands> m_playerCommands;
};

// "ZUV Player 0.66": the tray's hint starts with it.
QString trayHintPrefix();

} // namespace zuv
