#pragma once

#include "broadcast/tvbroadcastsession.h"

namespace zuv {

class FmRadio;
class PlayerCore;
class SoundMixer;
struct Settings;

// The core as the card modes and the TV broadcast see it.
class CoreCaptureHost final : public TvBroadcastHost {
public:
    explicit CoreCaptureHost(PlayerCore &core) : m_core(core) {}

    QWidget *dialogOwner() const override;
    void setItemVisible(const QString &id, bool visible) override;
    QString statusPanel(int panel) const override;
    void setStatusPanel(int panel, const QString &text) override;
    bool filterCleanup(SourceMode target) override;
    void suspendFilePlayback() override;
    void enterTvLayout() override;
    void leaveTvLayout() override;
    void showLogo() override;
    int tvVolume() const override;
    void setTvVolume(int volume) override;
    bool enhancedAudio() const override;
    bool osdChannelNames() const override;
    bool showLogoOption() const override;
    ImageLevels storedImageLevels() const override;
    QString channelTablePath() const override;
    QString startupChannelName() const override;
    BroadcastSettings broadcastSettings() const override;
    QString chatPort() const override;
    bool broadcastDeinterlace() const override;
    QString tvAudioInputName() const override;

private:
    PlayerCore &m_core;
};

// Makes the sound card line, the capture device choice and the card and broadcast sessions of
// `core`, and ties them to its commands, layout and chat server.
void createCaptureSessions(PlayerCore &core, bool simulated);
// The broadcast options as the broadcasts read them.
BroadcastSettings broadcastSettingsOf(const Settings &settings);
// The sound card line's and the FM radio's stored values: into the units after the settings were
// read, back into the settings before they are written (`fmShown`: FM mode runs).
void loadSoundSettings(const Settings &settings, SoundMixer &mixer, FmRadio &fm);
void collectSoundSettings(Settings &settings, const SoundMixer &mixer, const FmRadio &fm,
                          bool fmMode);

} // namespace zuv
