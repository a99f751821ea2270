#pragma once

#include <QString>

#include <functional>

namespace zuv {

// What the TV broadcast asks of the chat server and the channel list, which live in their own
// units. A hook left empty is skipped (its unit is not there).
struct TvBroadcastPorts {
    // Stops the chat server if it listens, then listens on `port`; the reason when it cannot,
    // empty on success.
    std::function<QString(quint16 port)> restartChatServer;
    // Empties the list of connected chat users (the playlist panel during a TV broadcast).
    std::function<void()> clearChatUsers;
    // A stored channel table exists.
    std::function<bool()> channelTableStored;
    // Reads the stored channel table into the tuner's auto-tune values.
    std::function<void()> CanaleREG;
    // Fills the channel list from the table.
    std::function<void()> DataFill;
    // Loads the mixer's TV input settings.
    std::function<void()> AudioLoad;
};

} // namespace zuv
