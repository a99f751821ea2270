#pragma once

#include "model/modehandler.h"

namespace zuv {

class PlayerCore;

// What leaving and preparing a mode reaches in the core: its settings, options, panels and the
// chosen devices.
class CoreModeHost final : public ModeHost {
public:
    explicit CoreModeHost(PlayerCore &core) : m_core(core) {}

    void TVComponents(bool tv) override;
    void noteFileVolume() override;
    void restoreDefaultBassTreble() override;
    void clearStatusPanel(int panel) override;
    bool applyDeinterlaceChecked() const override;
    void bindChosenAudioRenderer() override;

private:
    PlayerCore &m_core;
};

} // namespace zuv
