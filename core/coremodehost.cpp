#include "core/coremodehost.h"

#include "capture/soundmixer.h"
#include "core/playercore.h"

namespace zuv {

void CoreModeHost::TVComponents(bool tv) {
    emit m_core.tvComponentsRequested(tv);
}

void CoreModeHost::noteFileVolume() {
    m_core.settings().fileVolume = m_core.fileVolume();
}

void CoreModeHost::restoreDefaultBassTreble() {
    m_core.mixer().RestoreDefaultBassTreble();
}

void CoreModeHost::clearStatusPanel(int panel) {
    m_core.setStatusPanel(panel, QString());
}

bool CoreModeHost::applyDeinterlaceChecked() const {
    return m_core.options().applyDeinterlace();
}

void CoreModeHost::bindChosenAudioRenderer() {
    m_core.playback().renderers->bindChosen();
}

} // namespace zuv
