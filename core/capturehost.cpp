#include "core/capturehost.h"

#include "broadcast/broadcaster.h"
#include "capture/fmradio.h"
#include "capture/soundmixer.h"
#include "core/playercore.h"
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
    return m_core.startupChannelName();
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
