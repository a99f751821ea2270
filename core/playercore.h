#pragma once

#include "broadcast/broadcastpresets.h"
#include "capture/channelunit.h"
#include "capture/devicelist.h"
#include "core/broadcastports.h"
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
struct BroadcastSettings;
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
class PlayerCore : public QObject, private ChannelHost {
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
    // The TV channels: the live list, switching, tuning and the Channel Setup stores.
    ChannelUnit &channels() { return *m_channels; }
    // The sound card line of TV and FM (Audio Setup, bass/treble, MuteForSwitch, Mute box).
    SoundMixer &mixer() { return *m_mixer; }
    // The FM station list, tuning bar and frequency.
    FmRadio &fmRadio() { return *m_fm; }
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
    // The channel list's selection, noted as the last TV channel when a card mode is left.
    void setSelectedChannel(int index) { m_selectedChannel = index; }
    int selectedChannel() const { return m_selectedChannel; }
    int lastTvChannel() const { return m_lastTvChannel; }
    void setLastTvChannel(int index) { m_lastTvChannel = index; }
    // The guard shared by the mouse wheel and the chat server's channel steps.
    ChannelStepGuard &channelStepGuard() { return m_channelStepGuard; }

    // --- Capture devices (Settings > "Video Hardware Setup", "Audio Hardware Setup") ---
    // Enumerates both lists (the simulated card first when requested), binds the stored choice
    // and enables "Capture TV", "Capture FM" and "From TV" when a video device exists.
    void enumerateCaptureDevices();
    // The same with lists scanned beforehand, the audio renderers included.
    void setDeviceLists(DeviceLists lists);
    bool simulatedDevices() const { return m_simulatedDevices; }
    const QList<CaptureDevice> &videoCaptureDevices() const { return m_videoDevices; }
    const QList<CaptureDevice> &audioCaptureDevices() const { return m_audioDevices; }
    // The menu items to check and select again when the window is first shown.
    const RestoredDeviceChoice &restoredDeviceChoice() const { return m_restoredDevices; }
    // Selects those items again (the first show of the window).
    void reselectDevices();
    // -1 while none is chosen.
    int videoDeviceIndex() const { return m_videoDeviceIndex; }
    int audioDeviceIndex() const { return m_audioDeviceIndex; }
    bool VideoDeviceChosen() const { return m_videoDeviceIndex >= 0; }
    bool AudioDeviceChosen() const { return m_audioDeviceIndex >= 0; }
    void OnSelectDevice(int index);
    void OnSelectDevice2(int index);
    // Set by a channel selection that starts TV mode: that start keeps the window layout.
    void setChannelStartPending(bool pending) { ChannelStartPending = pending; }

    // --- Capture format, TV standard and property pages ---
    // Records the card's routing and standard, sets the chosen format and starts TV mode again
    // (the Capture View Options OK); only in the card modes, or always with WebcamMode.
    void ReapplyCaptureSettings();
    // The decoder's standard (0 without a decoder), and setting one (nothing without a decoder).
    qint32 GetFormatTv();
    void PutFormatTv(qint32 standard);
    qint32 lastResult() const { return LastResult; }
    // A live capture graph is up: the property pages have something to act on.
    bool liveCaptureEngaged() const;
    // A new set of the chosen video device's interfaces, for pages that outlive a TV restart;
    // nullopt with *error when no device is chosen or it cannot be opened.
    std::optional<CaptureDeviceInterfaces> openChosenVideoDevice(QString *error) const;
    // The menu caption of the chosen video device; empty when none.
    QString chosenVideoDeviceName() const;
    // The same for the chosen audio capture device.
    QString chosenAudioDeviceName() const;
    // The mixer of the sound card behind the chosen audio capture device (the simulated mixer
    // for the simulated device); -1 when none is chosen or no mixer is its card.
    int audioCaptureMixer() const;

    // --- Card and broadcast modes (filled in by the capture and broadcast work) ---
    // Builds and runs live TV from the chosen video device; the graph opens asynchronously and
    // the procedure ends in the open's continuation.
    void Capture1Click();
    void Radio1Click();
    // Broadcasts live TV from the chosen devices; like TV mode, the graph opens asynchronously
    // and the procedure ends in the open's continuation.
    void Broadcast1Click();
    void FromDesktop1Click();
    // The chat server and channel list the TV broadcast uses.
    void setTvBroadcastPorts(TvBroadcastPorts ports) { m_tvPorts = std::move(ports); }
    // The broadcast options as the broadcasts read them.
    BroadcastSettings broadcastSettings() const;
    void MuteForSwitch(bool silence);
    // What the channels take from the window: the picture's levels, which the image settings
    // pop-up shows.
    struct ChannelViewHooks {
        std::function<ImageLevels()> imageLevels;
        std::function<void(const ImageLevels &)> setImageLevels;
    };
    void setChannelViewHooks(ChannelViewHooks hooks) { m_channelView = std::move(hooks); }
    // A channel chosen in the menu or the list: a file graph gives way to TV first.
    void OnSelectCanale(int tag);
    void ListBox2Click();
    // Start-up: the stored bass/treble levels, when one is 0, come from the mixer.
    void GetDefault();
    // Enters a card or broadcast mode again by its own command.
    void reenterMode(SourceMode mode);

    // The tray's hint: the program's name with the activity and, while broadcasting, the
    // viewers.
    QString trayHint();
    // The end of a session: this run's tuning values leave the auto-tune table, the log says
    // goodbye and reaches dev.txt in Debugging Mode.
    void endSession();

    // --- Remote chat ---
    ChatServer &chatServer();
    // The TV broadcast's chat server on the chat port: empty when it listens, else the message.
    QString startChatServer(int port);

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
    void setCaptureDevices(QList<CaptureDevice> video, QList<CaptureDevice> audio);
    // Shows Settings > "Video Capture Hw" and "Audio Capture Hw" for a message that sends the
    // user there.
    void showDeviceMenus();
    void bindCommands();
    // TV start, the steps after the graph has opened, and its two aborts.
    void renderTvGraph(bool webcam);
    // source [-> format] -> tee -> queue [-> deinterlacer] -> convert -> video sink, and with
    // sound the audio capture device to the sound output; null with *error when an element
    // cannot be made. *linked: every link was made.
    GstObjectPtr<GstElement> buildTvPipeline(bool webcam, bool withSound, bool *linked,
                                             QString *error);
    void addTvSound(GstElement *pipeline);
    bool isTvSoundElement(const QString &name) const;
    void applyTvVolume();
    void tvGraphOpened(const OpenResult &result);
    // A failure of the running TV graph: lost sound is logged, a lost picture ends TV mode.
    void tvGraphError(const QString &text, const QString &source);
    void abortTvStart(bool tearDown);
    void tvModeFailedAbruptly(const QString &what);
    // The TV broadcast after its graph opened, its failures, and its last step.
    void tvBroadcastOpened(const OpenResult &result);
    void tvBroadcastFailed(const QString &message, const QString &logLine = {});
    void tvBroadcastFailedAbruptly(const QString &what);
    void tvBroadcastGraphError(const QString &text);
    void tvBroadcastChannelRestore();
    void endOfBroadcastingModule();
    void connectTvBroadcast();
    // FM: the sound branch alone, run as soon as it opens; the failure of a start.
    void renderFmSound();
    void fmSoundOpened(const OpenResult &result);
    void fmModeFailed(const QString &what);
    void createSoundUnits();
    void loadSoundSettings();
    void collectSoundSettings();
    // Re-tunes the command line's channel or the last channel after a TV start.
    void restoreChannelAfterTvStart();
    // The running card's interfaces, or a temporary set in `temporary`; null when neither.
    CaptureDeviceInterfaces *cardInterfaces(std::optional<CaptureDeviceInterfaces> &temporary);

    // What leaving and preparing a card mode does to the sound line and the audio capture
    // device; the mode switch's host reaches them.
    void restoreDefaultBassTreble();
    void restoreTvBassTreble();
    void bindChosenAudioCaptureDevice();
    friend class CoreModeHost;
    // The sound line's stored settings, read and written with the others.
    friend void applySettingsToCommands(PlayerCore &core);
    friend void collectSettingsFromCommands(PlayerCore &core);

    // ChannelHost
    RegistryStore *registry() override { return m_services.registry; }
    ChannelTuner *findTuner() override;
    void setLastResult(ResultCode result) override { LastResult = result; }
    bool enhancedAudioMode() const override;
    void muteForSwitch(bool silence) override { MuteForSwitch(silence); }
    bool osdChannelNames() const override;
    QString statusText() const override { return statusPanel(0); }
    void setStatusText(const QString &text) override { setStatusPanel(0, text); }
    bool muteBoxChecked() const override;
    int mixerVolume() const override { return m_tvVolume; }
    void setMixerVolume(int volume) override { setTvVolume(volume); }
    ImageLevels imageLevels() const override;
    void setImageLevels(const ImageLevels &levels) override;
    qint32 getFormatTv() override { return GetFormatTv(); }
    void putFormatTv(qint32 standard) override { PutFormatTv(standard); }
    void showMessage(const QString &text) override;
    QString channelTablePath() const override;
    void setLastChannel(int index) override { m_lastTvChannel = index; }
    int lastChannel() const override { return m_lastTvChannel; }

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
    std::unique_ptr<FmRadio> m_fm;
    std::unique_ptr<PlayerChat> m_chat;
    QPointer<QWidget> m_dialogOwner;

    std::array<QString, 4> m_statusPanels;
    VideoRendererKind m_renderer = VideoRendererKind::Overlay;
    int m_fileVolume = 0;
    int m_tvVolume = 0;
    int m_selectedChannel = -1;
    int m_lastTvChannel = 0;
    ChannelStepGuard m_channelStepGuard;
    bool m_firstRun = true;
    bool m_simulatedDevices = false;
    QList<CaptureDevice> m_videoDevices;
    QList<CaptureDevice> m_audioDevices;
    RestoredDeviceChoice m_restoredDevices;
    int m_videoDeviceIndex = -1;
    int m_audioDeviceIndex = -1;
    bool ChannelStartPending = false;
    // The chosen card's interfaces while a card mode uses them.
    std::optional<CaptureDeviceInterfaces> m_card;
    bool m_tvWebcam = false;
    // Names of the TV graph's sound elements; empty when it plays no sound.
    QStringList m_tvSoundElements;
    qint32 LastResult = 0;
    std::unique_ptr<ChannelUnit> m_channels;
    ChannelViewHooks m_channelView;
    TvBroadcastPorts m_tvPorts;
    BroadcastPresets m_broadcastPresets;
    // The TV broadcast being started runs with preview.
    bool m_tvBroadcastPreview = false;
    // Last: it watches the units above and goes before them.
    std::unique_ptr<PlayerCommands> m_playerCommands;
};

// The message of a failure nothing else names.
QString unexpectedFailureMessage();
// "ZUV Player 0.66": the tray's hint starts with it.
QString trayHintPrefix();

} // namespace zuv
