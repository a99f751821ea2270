#pragma once

#include "chat/chatserver.h"

#include <QString>
#include <QTimer>

namespace zuv {

class PlayerCore;

// The chat server as the player runs it: the protocol on the player's channel list, status text
// and remote-control options, and the channel-step guard it shares with the mouse wheel.
class PlayerChat final : public ChatServerHost {
public:
    explicit PlayerChat(PlayerCore &core);
    ~PlayerChat() override;

    ChatServer &server() { return m_server; }

    // (Re)starts listening on the chat port for a TV broadcast; empty on success, else the
    // message to show.
    QString start(int port);

    // ChatServerHost
    QStringList channelListNames() const override;
    QStringList tvChannelNames() const override;
    bool fmRadioRunning() const override;
    int selectedChannel() const override;
    void ChangeChannel(int index) override;
    bool selectFmStation(const QString &name) override;
    QString statusText() const override;
    bool remoteChannelChange() const override;
    void setRemoteChannelChange(bool allowed) override;
    bool callvoteMode() const override;
    QString remoteControlPassword() const override;

private:
    PlayerCore &m_core;
    ChatServer m_server;
};

} // namespace zuv
