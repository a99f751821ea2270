#pragma once

#include "chat/chatserver.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

#include <memory>

namespace zuv::test {

// The player as the chat server sees it: a channel list whose changes are recorded.
class FakeChatPlayer final : public ChatServerHost {
public:
    QStringList channels;
    QStringList stations;
    bool fm = false;
    int selected = -1;
    QList<int> changes;
    QString fmSelected;
    QString status;
    bool remoteChange = true;
    bool callvote = false;
    QString password = QStringLiteral("secret");

    QStringList channelListNames() const override { return fm ? stations : channels; }
    QStringList tvChannelNames() const override { return fm ? QStringList() : channels; }
    bool fmRadioRunning() const override { return fm; }
    int selectedChannel() const override { return selected; }
    void ChangeChannel(int index) override {
        changes.append(index);
        selected = index;
        status = channels.value(index);
    }
    bool selectFmStation(const QString &name) override {
        if (!stations.contains(name))
            return false;
        fmSelected = name;
        return true;
    }
    QString statusText() const override { return status; }
    bool remoteChannelChange() const override { return remoteChange; }
    void setRemoteChannelChange(bool allowed) override { remoteChange = allowed; }
    bool callvoteMode() const override { return callvote; }
    QString remoteControlPassword() const override { return password; }
};

// A raw chat connection on loopback that collects everything the server sends it.
class ChatPeer {
public:
    // From another loopback address (127.0.0.2, ...) when `from` is given: the server counts
    // connections and password failures by address.
    explicit ChatPeer(quint16 port, const QHostAddress &from = {});
    ChatPeer(const ChatPeer &) = delete;
    ChatPeer &operator=(const ChatPeer &) = delete;

    bool connected() const;
    quint16 localPort() const { return m_socket->localPort(); }
    QTcpSocket &socket() { return *m_socket; }
    // Everything received so far, emptied by take().
    const QByteArray &received() const { return m_received; }
    QByteArray take();
    // Writes one message and waits until it is on the wire.
    bool write(const QByteArray &message);
    // Waits until `expected` has arrived (the received bytes end with it, or equal it).
    bool waitFor(const QByteArray &expected, int timeout_ms = 5000);
    bool waitForClosed(int timeout_ms = 5000);

private:
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_received;
};

} // namespace zuv::test
