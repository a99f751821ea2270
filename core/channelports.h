#pragma once

#include "core/keyboard.h"

namespace zuv {

class PlayerCore;

// The main channel list as the keys and the wheel see it: the TV channels, or the FM stations
// while the FM tuning bar shows.
class CoreChannelList final : public ChannelListPort {
public:
    explicit CoreChannelList(PlayerCore &core) : m_core(core) {}

    int channelCount() const override;
    QString channelName(int index) const override;
    int selectedChannel() const override;
    void changeChannel(int index) override;
    QList<ChannelNumberRecord> channelTable() const override;
    // The list holds the FM stations.
    bool fm() const;

private:
    PlayerCore &m_core;
};

} // namespace zuv
