#include "core/capturehost.h"

#include "broadcast/broadcaster.h"
#include "capture/fmradio.h"
#include "capture/simulatedmixer.h"
#include "capture/soundmixer.h"
#include "chat/chatserver.h"
#include "core/modecleanup.h"
#include "core/playerchat.h"
#include "core/playercore.h"
#include "core/startup.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"

namespace zuv {

QWidget *CoreCaptureHost::dialogOwner() const {
    return m_core.m_dialogOwner;
}

void CoreCaptureHost::setItemVisible(const QString &id, bool visible) {
    m_core.commands().setVisible(id, visible);
}

QString CoreCaptureHost::statusPanel(int panel) const {
    return m_core.statusPanel(panel);
}

void CoreCaptureHost::setStatusPanel(int panel, const QString &text) {
    m_core.setStatusPanel(panel, text);
}

bool CoreCaptureHost::filterCleanup(SourceMode target) {
    return m_core.FilterCleanup(target);
}

void CoreCaptureHost::suspendFilePlayback() {
    FilterGraph &graph = m_core.graph();
    if (m_core.source().mode() != SourceMode::Normal || !graph.isActive())
        return;
    graph.pause();
    m_core.source().setPlayState(PlayState::Paused);
    m_core.transport().savePosition(graph.currentPosition_100ns());
    graph.clearGraph();
}

void CoreCaptureHost::enterTvLayout() {
    emit m_core.tvLayoutEntryRequested();
}

void CoreCaptureHost::leaveTvLayout() {
    emit m_core.layoutRequested(false);
}

void CoreCaptureHost::showLogo() {
    emit m_core.logoRequested();
}

int CoreCaptureHost::tvVolume() const {
    return m_core.tvVolume();
}

void CoreCaptureHost::setTvVolume(int volume) {
    m_core.setTvVolume(volume);
}

bool CoreCaptureHost::enhancedAudio() const {
    return m_core.options().enhancedAudio();
}

bool CoreCaptureHost::osdChannelNames() const {
    return m_core.options().osdChannelNames();
}

bool CoreCaptureHost::showLogoOption() const {
    return m_core.options().showLogo();
}

ImageLevels CoreCaptureHost::storedImageLevels() const {
    const Settings &s = m_core.settings();
    return {s.brightness, s.contrast, s.hue, s.saturation};
}

QString CoreCaptureHost::channelTablePath() const {
    return m_core.services().paths.programFile(QStringLiteral("channels.xml"));
}

QString CoreCaptureHost::startupChannelName() const {
    return m_core.startUp().channelName();
}

BroadcastSettings CoreCaptureHost::broadcastSettings() const {
    return broadcastSettingsOf(m_core.settings());
}

QString CoreCaptureHost::chatPort() const {
    return m_core.settings().chatPort;
}

bool CoreCaptureHost::broadcastDeinterlace() const {
    return m_core.settings().broadcastDeinterlace;
}

QString CoreCaptureHost::tvAudioInputName() const {
    return m_core.settings().tvAudioInputName;
}

// The card modes, the sound card line and the TV broadcast, with what they reach in the core.
void createCaptureSessions(PlayerCore &core, bool simulated) {
    SoundMixer::Hooks mixerHooks;
    mixerHooks.tvVolume = [&core] { return core.m_tvVolume; };
    mixerHooks.setTvVolume = [&core](int volume) { core.setTvVolume(volume); };
    mixerHooks.enhancedAudioMode = [&core] { return core.m_options.enhancedAudio(); };
    mixerHooks.log = [&core](const QString &line) { core.m_log.add(line); };
    mixerHooks.message = [&core](const QString &text) {
        core.m_services.dialogs->showMessage(text, DialogService::Icon::None, core.m_dialogOwner);
    };
    std::unique_ptr<AudioMixer> device;
    if (simulated)
        device = std::make_unique<SimulatedMixer>();
    else
        device = makeAlsaMixer();
    core.m_mixer = std::make_unique<SoundMixer>(std::move(device), &core.m_settings.tvVolume,
                                                core.m_services.anotherInstanceRunning,
                                                std::move(mixerHooks), &core);
    QObject::connect(
        core.m_mixer.get(), &SoundMixer::muteCheckedChanged, &core,
        [&core](bool checked) { core.m_commands.setChecked(QStringLiteral("Mute1"), checked); });

    core.m_captureHost = std::make_unique<CoreCaptureHost>(core);
    core.m_devices = std::make_unique<CaptureDeviceChoice>(
        core.m_settings, *core.m_filters.VideoFilter, *core.m_filters.AudioFilter,
        core.m_services.registry, simulated, &core);
    QObject::connect(core.m_devices.get(), &CaptureDeviceChoice::videoDevicesPresent, &core,
                     [&core](bool have) {
                         for (const char *id : {"Capture1", "Radio1", "Broadcast1"})
                             core.m_commands.setEnabled(QString::fromLatin1(id), have);
                     });
    DialogService &dialogs = *core.m_services.dialogs;
    core.m_tv = std::make_unique<TvSession>(
        TvSession::Parts{*core.m_captureHost, core.m_source, *core.m_graph, core.m_filters,
                         core.m_settings, core.m_log, dialogs, core.m_services.registry,
                         *core.m_devices, *core.m_mixer},
        &core);
    core.m_fm = std::make_unique<FmSession>(
        FmSession::Parts{*core.m_captureHost, core.m_source, *core.m_graph, core.m_filters,
                         core.m_settings, core.m_log, dialogs, *core.m_services.registry,
                         *core.m_devices, *core.m_mixer, *core.m_tv},
        &core);
    core.m_tvBroadcast = std::make_unique<TvBroadcastSession>(
        TvBroadcastSession::Parts{*core.m_captureHost, core.m_source, *core.m_graph, core.m_filters,
                                  core.m_settings, core.m_log, dialogs, *core.m_devices,
                                  *core.m_mixer, *core.m_tv, *core.m_broadcaster},
        &core);
    core.m_cleanup->setHandler(SourceMode::Tv, core.m_tv->makeModeHandler());
    core.m_cleanup->setHandler(SourceMode::Fm, core.m_fm->makeModeHandler());
    core.m_cleanup->setHandler(SourceMode::BcastPrev, core.m_tvBroadcast->makeModeHandler());
    core.m_cleanup->setHandler(SourceMode::BcastNoPrev, core.m_tvBroadcast->makeModeHandler());

    // Every layout change hides the FM bar; the list then belongs to the channels again.
    FmRadio &fm = core.m_fm->radio();
    QObject::connect(&core, &PlayerCore::layoutRequested, &fm, &FmRadio::hideBar);
    QObject::connect(&core, &PlayerCore::fileControlsRequested, &fm, &FmRadio::hideBar);

    // The TV broadcast reaches the chat server, the channels and the mixer as TV mode does.
    TvBroadcastPorts ports;
    ports.restartChatServer = [&core](int port) { return core.m_chat->start(port); };
    ports.clearChatUsers = [&core] { core.m_chat->server().clearUsers(); };
    ports.channelTableStored = [&core] {
        return core.m_tv->channels().channelCountAtStartup() != -1;
    };
    ports.CanaleREG = [&core] { core.m_tv->channels().CanaleREG(); };
    ports.DataFill = [&core] { core.m_tv->channels().DataFill(); };
    ports.AudioLoad = [&core] { core.m_mixer->AudioLoad(); };
    core.m_tvBroadcast->setPorts(std::move(ports));
    core.m_tvBroadcast->setChatServer(core.m_chat->server());
}

BroadcastSettings broadcastSettingsOf(const Settings &s) {
    BroadcastSettings b;
    b.codec = s.broadcastCodec;
    b.audioKbps = s.broadcastAudioKbps;
    b.videoKbps = s.broadcastVideoKbps;
    b.inputWidth = s.broadcastInputWidth;
    b.inputHeight = s.broadcastInputHeight;
    b.outputWidth = s.broadcastOutputWidth;
    b.outputHeight = s.broadcastOutputHeight;
    b.fps = s.broadcastFps;
    b.preview = s.broadcastPreview;
    b.saveCopy = s.broadcastSaveCopy;
    b.copyFile = s.broadcastLocalFile;
    b.port = s.broadcastPort;
    b.maxUsers = s.maxUsers;
    b.relay = s.relay;
    return b;
}

void loadSoundSettings(const Settings &settings, SoundMixer &mixer, FmRadio &fm) {
    MixerSettings stored;
    stored.destination = settings.mixerDestination;
    stored.line = settings.mixerLine;
    stored.mixer = settings.mixerDevice;
    stored.volume = settings.mixerVolume;
    stored.muteSelect = settings.mixerMuteSelect;
    stored.defaultLevel1 = settings.bassTrebleDefault1;
    stored.defaultLevel2 = settings.bassTrebleDefault2;
    stored.tvLevel1 = settings.bassTrebleTv1;
    stored.tvLevel2 = settings.bassTrebleTv2;
    stored.enableBassTreble = settings.enableBassTreble;
    stored.tvAudioInputName = settings.tvAudioInputName;
    mixer.load(stored);
    fm.setLastStation(settings.lastFmStation);
}

void collectSoundSettings(Settings &settings, const SoundMixer &mixer, const FmRadio &fm,
                          bool fmMode) {
    const MixerSettings s = mixer.stored();
    settings.mixerDestination = s.destination;
    settings.mixerLine = s.line;
    settings.mixerDevice = s.mixer;
    settings.mixerVolume = s.volume;
    settings.mixerMuteSelect = s.muteSelect;
    settings.bassTrebleDefault1 = s.defaultLevel1;
    settings.bassTrebleDefault2 = s.defaultLevel2;
    settings.bassTrebleTv1 = s.tvLevel1;
    settings.bassTrebleTv2 = s.tvLevel2;
    settings.enableBassTreble = s.enableBassTreble;
    settings.tvAudioInputName = s.tvAudioInputName;
    const bool stationShown = fm.running() && fm.selected() >= 0;
    settings.fmSliderChannelIndex = fm.running() ? fm.selected() : -1;
    settings.lastFmStation = fmMode && stationShown ? fm.selected() : fm.lastStation();
}

} // namespace zuv
