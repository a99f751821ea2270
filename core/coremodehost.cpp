#include "core/coremodehost.h"

#include "core/playercore.h"

namespace zuv {

void CoreModeHost::TVComponents(bool tv) {
    emit m_core.tvComponentsRequested(tv);
}

void CoreModeHost::noteFileVolume() {
    m_core.settings().fileVolume = m_core.fileVolume();
}

void CoreModeHost::noteLastTvChannel() {
    if (m_core.selectedChannel() >= 0)
        m_core.setLastTvChannel(m_core.selectedChannel());
}

void CoreModeHost::restoreDefaultBassTreble() {
    m_core.restoreDefaultBassTreble();
}

void CoreModeHost::restoreTvBassTreble() {
    m_core.restoreTvBassTreble();
}

void CoreModeHost::clearStatusPanel(int panel) {
    m_core.setStatusPanel(panel, QString());
}

bool CoreModeHost::applyDeinterlaceChecked() const {
    return m_core.options().applyDeinterlace();
}

int CoreModeHost::deinterlaceMode() const {
    return m_core.settings().deinterlaceMode;
}

bool CoreModeHost::broadcastDeinterlace() const {
    return m_core.settings().broadcastDeinterlace;
}

void CoreModeHost::bindChosenAudioRenderer() {
    m_core.playback().renderers->bindChosen();
}

void CoreModeHost::bindChosenAudioCaptureDevice() {
    m_core.bindChosenAudioCaptureDevice();
}

} // namespace zuv
