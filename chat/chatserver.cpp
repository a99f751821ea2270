#include "chat/chatserver.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <sodium.h>

#include <algorithm>

namespace zuv {

namespace {

constexpr qsizetype kCommandLength = 5;

QByteArray latin1(const QString &text) {
    return text.toLatin1();
}

QByteArray user(const QString &text) {
    return QByteArrayLiteral("USER!") + latin1(text);
}

const QString kDenied = QStringLiteral("Remote channel changing has been denied from the server");
const QString kUseCallvote = QStringLiteral("use callvote to change to a specific channel");

} // namespace

ChatServer::ChatServer(ChatServerHost &host, QTimer &channelStepGuard, QObject *parent)
    : QObject(parent), m_host(host), m_stepGuard(channelStepGuard) {
    m_stepTimer.setSingleShot(true);
    connect(&m_stepTimer, &QTimer::timeout, this, &ChatServer::pump);
    m_voteTimer.setObjectName(QStringLiteral("Timer9"));
    m_voteTimer.setSingleShot(true);
    m_voteTimer.setInterval(m_timings.vote_ms);
    // The expiry waits its turn behind effects and messages that came before it.
    connect(&m_voteTimer, &QTimer::timeout, this, [this] {
        m_inbox.push_back({0, {}, m_voteId});
        pump();
    });
}

ChatServer::~ChatServer() {
    for (const Connection &connection : std::as_const(m_connections))
        connection.socket->disconnect(this);
    m_connections.clear();
}

void ChatServer::setTimings(const Timings &timings) {
    m_timings = timings;
    m_voteTimer.setInterval(timings.vote_ms);
}

bool ChatServer::listen(const QHostAddress &address, quint16 port, QString *error) {
    close();
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &ChatServer::onNewConnection);
    if (m_server->listen(address, port)) {
        emit logLine(
            QStringLiteral("chat server listening on port %1").arg(m_server->serverPort()));
        return true;
    }
    if (error)
        *error = m_server->errorString();
    emit logLine(QStringLiteral("chat server cannot listen: %1").arg(m_server->errorString()));
    delete m_server;
    m_server = nullptr;
    return false;
}

void ChatServer::close() {
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    // A restarted server starts without the old broadcast's viewers.
    const QList<Connection> connections = m_connections;
    for (const Connection &connection : connections)
        connection.socket->abort();
    for (const Connection &connection : connections)
        onDisconnected(connection.socket);
}

bool ChatServer::isListening() const {
    return m_server && m_server->isListening();
}

quint16 ChatServer::port() const {
    return m_server ? m_server->serverPort() : 0;
}

void ChatServer::clearUsers() {
    m_users.clear();
    emit usersCleared();
}

// --- Connections ---------------------------------------------------------------------------

ChatServer::Connection *ChatServer::find(const QTcpSocket *socket) {
    for (Connection &connection : m_connections)
        if (connection.socket == socket)
            return &connection;
    return nullptr;
}

void ChatServer::onNewConnection() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_connections.size() >= m_limits.maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Qt then never holds more than one message past the bound, so an oversized one shows.
        socket->setReadBufferSize(m_limits.maxMessageBytes + 1);
        socket->setParent(this);
        m_connections.append({socket, m_nextConnectionId++, 0});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // A connection's errors are swallowed: it closes, and nobody is told.
        connect(socket, &QTcpSocket::disconnected, this,
                [this, socket] { onDisconnected(socket); });
    }
}

void ChatServer::onDisconnected(QTcpSocket *socket) {
    const auto at = std::find_if(m_connections.begin(), m_connections.end(),
                                 [socket](const Connection &c) { return c.socket == socket; });
    if (at == m_connections.end())
        return;
    m_connections.erase(at);
    socket->disconnect(this);
    socket->deleteLater();
}

void ChatServer::cut(QTcpSocket *socket, const QString &why) {
    Connection *connection = find(socket);
    if (!connection)
        return;
    emit logLine(QStringLiteral("chat connection cut: %1").arg(why));
    // What it queued goes with it.
    const quint64 id = connection->id;
    for (auto it = m_inbox.begin(); it != m_inbox.end();) {
        if (it->from == id) {
            m_queuedBytes -= it->message.size();
            it = m_inbox.erase(it);
        } else {
            ++it;
        }
    }
    socket->abort(); // emits disconnected, which forgets it
    onDisconnected(socket);
}

void ChatServer::onReadyRead(QTcpSocket *socket) {
    Connection *connection = find(socket);
    if (!connection)
        return;
    if (socket->bytesAvailable() > m_limits.maxMessageBytes) {
        cut(socket, QStringLiteral("message too long"));
        return;
    }
    QByteArray message = socket->readAll();
    if (message.isEmpty())
        return;
    if (connection->queued >= m_limits.maxQueuedPerConnection ||
        m_queuedBytes + message.size() > m_limits.maxQueuedBytes) {
        cut(socket, QStringLiteral("too many messages waiting"));
        return;
    }
    ++m_messagesRead;
    ++connection->queued;
    m_queuedBytes += message.size();
    m_inbox.push_back({connection->id, std::move(message), 0});
    pump();
}

// --- The work queue ------------------------------------------------------------------------

void ChatServer::pump() {
    if (m_pumping)
        return;
    m_pumping = true;
    while (!m_stepTimer.isActive()) {
        if (!m_steps.empty()) {
            Step &next = m_steps.front();
            if (next.delay_ms > 0 && !next.waited) {
                next.waited = true;
                m_stepTimer.start(next.delay_ms);
                break;
            }
            const std::function<void()> run = std::move(next.run);
            m_steps.pop_front();
            run();
            continue;
        }
        if (m_inbox.empty())
            break;
        const Incoming incoming = std::move(m_inbox.front());
        m_inbox.pop_front();
        if (incoming.from == 0) {
            if (m_voting && incoming.vote == m_voteId)
                endVote();
            continue;
        }
        m_queuedBytes -= incoming.message.size();
        for (Connection &connection : m_connections)
            if (connection.id == incoming.from)
                --connection.queued;
        handle(incoming.message);
    }
    m_pumping = false;
}

QList<QPointer<QTcpSocket>> ChatServer::snapshot(Order order) const {
    QList<QPointer<QTcpSocket>> sockets;
    sockets.reserve(m_connections.size());
    for (const Connection &connection : m_connections)
        sockets.append(connection.socket);
    if (order == Order::NewestFirst)
        std::reverse(sockets.begin(), sockets.end());
    return sockets;
}

void ChatServer::send(QTcpSocket *socket, const QByteArray &bytes) {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (socket->bytesToWrite() + bytes.size() > m_limits.maxUnsentBytes) {
        cut(socket, QStringLiteral("not reading"));
        return;
    }
    if (socket->write(bytes) != bytes.size()) {
        cut(socket, QStringLiteral("write failed"));
        return;
    }
    emit sent(socket->peerPort(), bytes);
}

void ChatServer::sendAll(const QByteArray &bytes, Order order) {
    for (const QPointer<QTcpSocket> &socket : snapshot(order))
        send(socket, bytes);
}

// --- Commands ------------------------------------------------------------------------------

ChatCommand parseChatMessage(const QByteArray &message) {
    using Kind = ChatCommand::Kind;
    if (message == "UP!")
        return {Kind::Up, {}};
    static const std::pair<const char *, Kind> kCommands[] = {
        {"USER!", Kind::Relay},    {"CVTY!", Kind::VoteYes}, {"CVTN!", Kind::VoteNo},
        {"CVOT!", Kind::CallVote}, {"DOWN!", Kind::Down},    {"BCAST", Kind::ListChannels},
        {"LOCK!", Kind::Lock},     {"UNLK!", Kind::Unlock},  {"CHAN!", Kind::SetChannel},
        {"CCON!", Kind::Join},     {"DISC!", Kind::Leave},
    };
    const QByteArray command = message.left(kCommandLength);
    for (const auto &[name, kind] : kCommands)
        if (command == name)
            return {kind, message.mid(kCommandLength)};
    return {};
}

void ChatServer::handle(const QByteArray &message) {
    using Kind = ChatCommand::Kind;
    const ChatCommand parsed = parseChatMessage(message);
    const QString argument = QString::fromLatin1(parsed.argument);
    switch (parsed.kind) {
    case Kind::Ignored:
        break;
    case Kind::Relay:
        relay(message);
        break;
    case Kind::VoteYes:
        castVote(true);
        break;
    case Kind::VoteNo:
        castVote(false);
        break;
    case Kind::CallVote:
        callVote(argument);
        break;
    case Kind::Up:
        step(true);
        break;
    case Kind::Down:
        step(false);
        break;
    case Kind::ListChannels:
        sendAll(user(QStringLiteral("\r\navailable channnels: ") +
                     m_host.channelListNames().join(QStringLiteral(", ")) + QStringLiteral("\r\n")),
                Order::NewestFirst);
        break;
    case Kind::Lock:
        lock(parsed.argument, false);
        break;
    case Kind::Unlock:
        lock(parsed.argument, true);
        break;
    case Kind::SetChannel:
        setChannel(argument);
        break;
    case Kind::Join:
        connectUser(argument);
        break;
    case Kind::Leave:
        disconnectUser(argument);
        break;
    }
}

void ChatServer::relay(const QByteArray &message) {
    // Each send waits its turn; a connection gone by then is skipped.
    for (const QPointer<QTcpSocket> &socket : snapshot(Order::NewestFirst))
        m_steps.push_back(
            {m_timings.relaySend_ms, [this, socket, message] { send(socket, message); }});
}

void ChatServer::castVote(bool yes) {
    if (!m_voting)
        return;
    (yes ? m_yes : m_no) += 1;
    m_cast += 1;
    sendAll(user(yes ? QStringLiteral("vote cast: yes") : QStringLiteral("vote cast: no")),
            Order::NewestFirst);
    if (m_cast != m_users.size())
        return;
    // A vote that ended some other way before the wait is over stays ended.
    const quint64 vote = m_voteId;
    m_steps.push_back({m_timings.earlyVoteEnd_ms, [this, vote] {
                           if (m_voting && m_voteId == vote)
                               endVote();
                       }});
}

void ChatServer::callVote(const QString &name) {
    if (m_voting) {
        sendAll(user(QStringLiteral("vote is already in progress")), Order::NewestFirst);
        return;
    }
    if (!m_host.remoteChannelChange()) {
        sendAll(user(kDenied), Order::NewestFirst);
        return;
    }
    const QStringList channels = m_host.tvChannelNames();
    if (!channels.contains(name)) {
        sendAll(user(QStringLiteral("No such channel ") + name), Order::NewestFirst);
        return;
    }
    for (const QString &channel : channels) {
        if (channel != name)
            continue;
        sendAll(user(QStringLiteral("calling vote for ") + name), Order::NewestFirst);
        m_yes = 1; // the caller's own vote
        m_no = 0;
        m_cast = 1;
        m_voteChannel = name;
        m_voting = true;
        ++m_voteId;
        m_voteTimer.start();
        if (m_connections.size() == 1)
            endVote();
    }
}

void ChatServer::endVote() {
    m_voteTimer.stop();
    m_voting = false;
    m_no += static_cast<qint32>(m_users.size()) - m_cast;
    if (m_yes > m_no) {
        const QStringList channels = m_host.tvChannelNames();
        for (qsizetype i = 0; i < channels.size(); ++i) {
            if (channels.at(i) != m_voteChannel)
                continue;
            m_host.ChangeChannel(static_cast<int>(i));
            sendAll(user(QStringLiteral("Channel set to ") + m_voteChannel), Order::OldestFirst);
        }
    } else {
        sendAll(user(QStringLiteral("Vote failed for ") + m_voteChannel), Order::OldestFirst);
    }
    m_yes = 0;
    m_no = 0;
    m_cast = 0;
}

bool ChatServer::remoteChangeRefused() {
    if (m_host.callvoteMode()) {
        sendAll(user(kUseCallvote), Order::NewestFirst);
        return true;
    }
    if (!m_host.remoteChannelChange()) {
        sendAll(user(kDenied), Order::NewestFirst);
        return true;
    }
    return false;
}

void ChatServer::step(bool up) {
    if (remoteChangeRefused())
        return;
    // Stepping walks the TV channels; while FM radio runs there are none to walk.
    const qsizetype count = m_host.tvChannelNames().size();
    if (count == 0 || m_stepGuard.isActive())
        return;
    m_stepGuard.start();
    int index = m_host.selectedChannel();
    if (index < -1 || index >= count)
        index = -1;
    if (up) {
        index = index + 1 >= count ? 0 : index + 1;
    } else {
        if (index < 0)
            index = 0;
        index = index == 0 ? static_cast<int>(count - 1) : index - 1;
    }
    m_host.ChangeChannel(index);
    sendAll(user(QStringLiteral("Channel set to ") + m_host.statusText()), Order::NewestFirst);
}

void ChatServer::setChannel(const QString &name) {
    if (remoteChangeRefused())
        return;
    bool found = false;
    if (m_host.fmRadioRunning()) {
        found = m_host.selectFmStation(name);
    } else {
        const QStringList channels = m_host.tvChannelNames();
        for (qsizetype i = 0; i < channels.size(); ++i) {
            if (channels.at(i) == name) {
                m_host.ChangeChannel(static_cast<int>(i));
                found = true;
            }
        }
    }
    sendAll(user((found ? QStringLiteral("Channel set to ") : QStringLiteral("No such channel ")) +
                 name),
            Order::NewestFirst);
}

bool ChatServer::passwordMatches(const QByteArray &given) const {
    // Equal-length digests compared in constant time: neither the content nor the length of
    // the password shows in the answer's timing.
    const QByteArray expected = m_host.remoteControlPassword().toUtf8();
    const QByteArray offered = QString::fromLatin1(given).toUtf8();
    unsigned char a[crypto_generichash_BYTES];
    unsigned char b[crypto_generichash_BYTES];
    crypto_generichash(a, sizeof a, reinterpret_cast<const unsigned char *>(expected.constData()),
                       static_cast<unsigned long long>(expected.size()), nullptr, 0);
    crypto_generichash(b, sizeof b, reinterpret_cast<const unsigned char *>(offered.constData()),
                       static_cast<unsigned long long>(offered.size()), nullptr, 0);
    return sodium_memcmp(a, b, sizeof a) == 0;
}

void ChatServer::lock(const QByteArray &password, bool enable) {
    if (!passwordMatches(password)) {
        sendAll(user(QStringLiteral("incorrect password!")), Order::NewestFirst);
        return;
    }
    m_host.setRemoteChannelChange(enable);
    sendAll(user(enable ? QStringLiteral("remote channel change has been enabled!")
                        : QStringLiteral("remote channel change has been disabled!")),
            Order::NewestFirst);
}

void ChatServer::connectUser(const QString &nickname) {
    // Names stay until the next broadcast, so the list is bounded against a client that keeps
    // announcing itself.
    if (m_users.size() >= m_limits.maxUsers || nickname.size() > m_limits.maxNicknameLength) {
        emit logLine(QStringLiteral("chat user refused"));
        return;
    }
    m_users.append(nickname);
    emit userAdded(nickname);
    QByteArray notice = QByteArrayLiteral("CCON!");
    for (const QString &name : std::as_const(m_users))
        notice += latin1(name) + "\r\n";
    sendAll(notice, Order::OldestFirst);
}

void ChatServer::disconnectUser(const QString &nickname) {
    const qsizetype index = m_users.indexOf(nickname);
    if (index < 0)
        return;
    sendAll(QByteArrayLiteral("DISC!") + latin1(nickname), Order::OldestFirst);
    m_users.removeAt(index);
    emit userRemoved(static_cast<int>(index));
}

} // namespace zuv
