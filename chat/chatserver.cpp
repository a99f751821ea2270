#include "chat/chatserver.h"

#include "platform/descriptors.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <sodium.h>

#include <algorithm>
#include <cmath>

namespace zuv {

namespace {

using namespace std::chrono_literals;

constexpr qsizetype kCommandLength = 5;
// What a wrong password from an address leaves behind is forgotten after this long.
constexpr auto kPasswordMemory = 15min;
constexpr int kMaxPasswordGuards = 4096;
constexpr auto kLogWindow = 10s;
constexpr int kLogLinesPerWindow = 20;

QByteArray latin1(const QString &text) {
    return text.toLatin1();
}

QByteArray user(const QString &text) {
    return QByteArrayLiteral("USER!") + latin1(text);
}

const QString kDenied = QStringLiteral("Remote channel changing has been denied from the server");
const QString kUseCallvote = QStringLiteral("use callvote to change to a specific channel");

bool isPasswordCommand(const QByteArray &message) {
    return message.startsWith("LOCK!") || message.startsWith("UNLK!");
}

} // namespace

ChatServer::ChatServer(ChatServerHost &host, QTimer &channelStepGuard, QObject *parent)
    : QObject(parent), m_host(host), m_stepGuard(channelStepGuard) {
    m_dispatchTimer.setSingleShot(true);
    connect(&m_dispatchTimer, &QTimer::timeout, this, &ChatServer::dispatch);
    m_voteTimer.setObjectName(QStringLiteral("Timer9"));
    m_voteTimer.setSingleShot(true);
    m_voteTimer.setInterval(m_timings.vote_ms);
    connect(&m_voteTimer, &QTimer::timeout, this, [this] {
        if (m_voting)
            endVote();
    });
    m_earlyVoteEnd.setSingleShot(true);
    m_earlyVoteEnd.setInterval(m_timings.earlyVoteEnd_ms);
    connect(&m_earlyVoteEnd, &QTimer::timeout, this, [this] {
        if (m_voting)
            endVote();
    });
}

ChatServer::~ChatServer() {
    for (const auto &connection : m_connections)
        connection->socket->disconnect(this);
    m_connections.clear();
}

void ChatServer::setTimings(const Timings &timings) {
    m_timings = timings;
    m_voteTimer.setInterval(timings.vote_ms);
    m_earlyVoteEnd.setInterval(timings.earlyVoteEnd_ms);
}

bool ChatServer::listen(const QHostAddress &address, quint16 port, QString *error) {
    close();
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &ChatServer::onNewConnection);
    // Viewers who connect during a burst of others wait in the kernel rather than being dropped.
    m_server->setListenBacklogSize(std::max(50, m_limits.maxConnections));
    keepAccepting(*m_server, m_timings.acceptRetry_ms,
                  [this](const QString &line) { log(QStringLiteral("chat server ") + line); });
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
    for (Relay &relay : m_relays) {
        relay.timer->stop();
        relay.timer->deleteLater();
    }
    m_relays.clear();
    // A restarted server starts without the old broadcast's viewers, and what they sent goes
    // with them.
    for (const auto &connection : m_connections) {
        connection->inbox.clear();
        connection->queuedBytes = 0;
    }
    m_queuedBytes = 0;
    std::vector<QTcpSocket *> sockets;
    for (const auto &connection : m_connections)
        sockets.push_back(connection->socket);
    for (QTcpSocket *socket : sockets)
        socket->abort();
    for (QTcpSocket *socket : sockets)
        onDisconnected(socket);
    m_dispatchTimer.stop();
}

bool ChatServer::isListening() const {
    return m_server && m_server->isListening();
}

quint16 ChatServer::port() const {
    return m_server ? m_server->serverPort() : 0;
}

void ChatServer::clearUsers() {
    m_users.clear();
    m_userEntries.clear();
    emit usersCleared();
}

int ChatServer::pendingWork() const {
    qsizetype waiting = 0;
    for (const auto &connection : m_connections)
        waiting += static_cast<qsizetype>(connection->inbox.size());
    return static_cast<int>(waiting + static_cast<qsizetype>(m_relays.size()));
}

QString ChatServer::addressKey(const QHostAddress &address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    // One IPv6 subscriber holds a whole /64.
    Q_IPV6ADDR network = address.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        network[i] = 0;
    return QHostAddress(network).toString() + QStringLiteral("/64");
}

void ChatServer::log(const QString &line) {
    const Clock::time_point now = Clock::now();
    if (now - m_logWindow >= kLogWindow) {
        if (m_logLeftOut > 0)
            emit logLine(QStringLiteral("chat server: %1 more lines left out").arg(m_logLeftOut));
        m_logWindow = now;
        m_logLines = 0;
        m_logLeftOut = 0;
    }
    if (m_logLines >= kLogLinesPerWindow) {
        ++m_logLeftOut;
        return;
    }
    ++m_logLines;
    emit logLine(line);
}

// --- Connections ---------------------------------------------------------------------------

ChatServer::Connection *ChatServer::find(const QTcpSocket *socket) {
    for (const auto &connection : m_connections)
        if (connection->socket == socket)
            return connection.get();
    return nullptr;
}

ChatServer::Connection *ChatServer::findId(quint64 id) {
    for (const auto &connection : m_connections)
        if (connection->id == id)
            return connection.get();
    return nullptr;
}

void ChatServer::onNewConnection() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        const QString address = addressKey(socket->peerAddress());
        const auto fromThere =
            std::count_if(m_connections.begin(), m_connections.end(),
                          [&address](const auto &c) { return c->address == address; });
        const bool full = static_cast<int>(m_connections.size()) >= m_limits.maxConnections;
        if (full || fromThere >= m_limits.maxConnectionsPerAddress) {
            log(full ? QStringLiteral("chat connection refused: %1 open").arg(m_connections.size())
                     : QStringLiteral("chat connection refused: %1 has %2 open")
                           .arg(address)
                           .arg(fromThere));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Qt then never holds more than one message past the bound, so an oversized one shows.
        socket->setReadBufferSize(m_limits.maxMessageBytes + 1);
        socket->setParent(this);
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connection->id = m_nextConnectionId++;
        connection->address = address;
        connection->tokens = m_limits.messageBurst;
        connection->refilled = Clock::now();
        // A viewer's client joins at once; a connection that never does only takes a place.
        if (m_timings.announce_ms > 0) {
            connection->announceTimer = new QTimer(socket);
            connection->announceTimer->setSingleShot(true);
            connect(connection->announceTimer, &QTimer::timeout, this,
                    [this, socket] { cut(socket, QStringLiteral("did not join in time")); });
            connection->announceTimer->start(m_timings.announce_ms);
        }
        m_connections.push_back(std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // A connection's errors are swallowed: it closes, and nobody is told.
        connect(socket, &QTcpSocket::disconnected, this,
                [this, socket] { onDisconnected(socket); });
    }
}

void ChatServer::onDisconnected(QTcpSocket *socket) {
    const auto at = std::find_if(m_connections.begin(), m_connections.end(),
                                 [socket](const auto &c) { return c->socket == socket; });
    if (at == m_connections.end())
        return;
    const std::unique_ptr<Connection> gone = std::move(*at);
    m_connections.erase(at);
    if (gone->announceTimer)
        gone->announceTimer->stop();
    socket->disconnect(this);
    socket->deleteLater();
    // A client says goodbye and closes: its leave still counts, though what else waited for its
    // turn goes.
    m_queuedBytes -= gone->queuedBytes;
    for (const QByteArray &message : gone->inbox) {
        if (message.startsWith("DISC!"))
            disconnectUser(QString::fromLatin1(message.mid(kCommandLength)));
    }
}

void ChatServer::cut(QTcpSocket *socket, const QString &why) {
    Connection *connection = find(socket);
    if (!connection)
        return;
    ++m_connectionsCut;
    log(QStringLiteral("chat connection cut: %1 (%2)").arg(why, connection->address));
    // What it sent goes with it.
    m_queuedBytes -= connection->queuedBytes;
    connection->queuedBytes = 0;
    connection->inbox.clear();
    const quint64 id = connection->id;
    for (auto it = m_relays.begin(); it != m_relays.end();) {
        if (it->from == id) {
            it->timer->stop();
            it->timer->deleteLater(); // this may be its own timer's turn
            it = m_relays.erase(it);
        } else {
            ++it;
        }
    }
    socket->abort(); // emits disconnected, which forgets it
    onDisconnected(socket);
    // Its relays' places are free.
    m_dispatchTimer.start(0);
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
    if (static_cast<int>(connection->inbox.size()) >= m_limits.maxQueuedPerConnection) {
        cut(socket, QStringLiteral("sending too fast"));
        return;
    }
    // Past the bound on all waiting messages the connection holding the most goes, which is
    // not a viewer who sends a line now and then.
    while (m_queuedBytes + message.size() > m_limits.maxQueuedBytes) {
        Connection *most = connection;
        for (const auto &other : m_connections)
            if (other->queuedBytes > most->queuedBytes)
                most = other.get();
        if (most == connection || most->queuedBytes < message.size()) {
            cut(socket, QStringLiteral("too many messages waiting"));
            return;
        }
        cut(most->socket, QStringLiteral("too many messages waiting"));
    }
    ++m_messagesRead;
    m_queuedBytes += message.size();
    connection->queuedBytes += message.size();
    connection->inbox.push_back(std::move(message));
    dispatch();
}

// --- Turns ---------------------------------------------------------------------------------

std::optional<ChatServer::Clock::duration> ChatServer::turnWait(Connection &connection,
                                                                Clock::time_point now) {
    if (m_limits.messagesPerSecond > 0) {
        const double seconds = std::chrono::duration<double>(now - connection.refilled).count();
        connection.tokens = std::min<double>(
            m_limits.messageBurst, connection.tokens + seconds * m_limits.messagesPerSecond);
        connection.refilled = now;
        if (connection.tokens < 1)
            return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                (1 - connection.tokens) / m_limits.messagesPerSecond));
    }
    const QByteArray &next = connection.inbox.front();
    if (isPasswordCommand(next)) {
        const auto guard = m_passwordGuards.constFind(connection.address);
        if (guard != m_passwordGuards.cend() && guard->blockedUntil > now)
            return guard->blockedUntil - now;
    }
    if (next.startsWith("USER!") && static_cast<int>(m_relays.size()) >= m_limits.maxRelays)
        return std::nullopt;
    return Clock::duration::zero();
}

void ChatServer::dispatch() {
    if (m_dispatching) {
        m_dispatchAgain = true;
        return;
    }
    m_dispatching = true;
    Clock::duration soonest = Clock::duration::max();
    bool served = true;
    while (served || m_dispatchAgain) {
        served = false;
        m_dispatchAgain = false;
        soonest = Clock::duration::max();
        // Round robin: each pass gives every ready sender one turn, starting after the one
        // served last.
        std::vector<quint64> order;
        for (const auto &connection : m_connections)
            if (!connection->inbox.empty())
                order.push_back(connection->id);
        std::stable_partition(order.begin(), order.end(),
                              [this](quint64 id) { return id > m_lastServed; });
        for (const quint64 id : order) {
            Connection *connection = findId(id);
            if (!connection || connection->inbox.empty())
                continue;
            const std::optional<Clock::duration> wait = turnWait(*connection, Clock::now());
            if (!wait)
                continue; // until a relay ends
            if (*wait > Clock::duration::zero()) {
                soonest = std::min(soonest, *wait);
                continue;
            }
            const QByteArray message = std::move(connection->inbox.front());
            connection->inbox.pop_front();
            m_queuedBytes -= message.size();
            connection->queuedBytes -= message.size();
            if (m_limits.messagesPerSecond > 0)
                connection->tokens -= 1;
            m_lastServed = id;
            served = true;
            handle(*connection, message); // may cut it
        }
    }
    m_dispatching = false;
    if (soonest != Clock::duration::max())
        m_dispatchTimer.start(static_cast<int>(
            std::max<qint64>(1, std::chrono::ceil<std::chrono::milliseconds>(soonest).count())));
}

QList<QPointer<QTcpSocket>> ChatServer::snapshot(Order order) const {
    QList<QPointer<QTcpSocket>> sockets;
    sockets.reserve(static_cast<qsizetype>(m_connections.size()));
    for (const auto &connection : m_connections)
        sockets.append(connection->socket);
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

void ChatServer::handle(Connection &from, const QByteArray &message) {
    using Kind = ChatCommand::Kind;
    const ChatCommand parsed = parseChatMessage(message);
    const QString argument = QString::fromLatin1(parsed.argument);
    switch (parsed.kind) {
    case Kind::Ignored:
        break;
    case Kind::Relay:
        if (acceptableChatLine(message))
            relay(from, message);
        else
            log(QStringLiteral("chat line refused from %1: it holds a notice word")
                    .arg(from.address));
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
        lock(from, parsed.argument, false);
        break;
    case Kind::Unlock:
        lock(from, parsed.argument, true);
        break;
    case Kind::SetChannel:
        setChannel(argument);
        break;
    case Kind::Join:
        connectUser(from, argument);
        break;
    case Kind::Leave:
        disconnectUser(argument);
        break;
    }
}

// A chat line goes to one connection per wait, newest first; other lines go out beside it.
void ChatServer::relay(const Connection &from, const QByteArray &message) {
    Relay &relay = m_relays.emplace_back();
    relay.id = m_nextRelayId++;
    relay.from = from.id;
    relay.bytes = message;
    relay.targets = snapshot(Order::NewestFirst);
    relay.timer = new QTimer(this);
    relay.timer->setInterval(m_timings.relaySend_ms);
    connect(relay.timer, &QTimer::timeout, this, [this, id = relay.id] { relayStep(id); });
    relay.timer->start();
}

void ChatServer::relayStep(quint64 id) {
    const auto byId = [this, id] {
        return std::find_if(m_relays.begin(), m_relays.end(),
                            [id](const Relay &r) { return r.id == id; });
    };
    auto relay = byId();
    if (relay == m_relays.end())
        return;
    // A connection gone by its turn is skipped without a wait.
    while (relay->next < relay->targets.size()) {
        const QPointer<QTcpSocket> target = relay->targets.at(relay->next++);
        if (!target || target->state() != QAbstractSocket::ConnectedState)
            continue;
        const QByteArray bytes = relay->bytes;
        send(target, bytes); // may cut the sender, and its relays with it
        relay = byId();
        if (relay == m_relays.end())
            return;
        break;
    }
    if (relay->next >= relay->targets.size())
        endRelay(relay);
}

void ChatServer::endRelay(std::list<Relay>::iterator relay) {
    relay->timer->stop();
    relay->timer->deleteLater();
    m_relays.erase(relay);
    dispatch();
}

void ChatServer::castVote(bool yes) {
    if (!m_voting)
        return;
    (yes ? m_yes : m_no) += 1;
    m_cast += 1;
    sendAll(user(yes ? QStringLiteral("vote cast: yes") : QStringLiteral("vote cast: no")),
            Order::NewestFirst);
    // The end follows a wait, during which the server goes on answering.
    if (m_cast == m_users.size() && !m_earlyVoteEnd.isActive())
        m_earlyVoteEnd.start();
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
        m_voteTimer.start();
        if (m_connections.size() == 1)
            endVote();
    }
}

void ChatServer::endVote() {
    m_voteTimer.stop();
    m_earlyVoteEnd.stop();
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

ChatServer::PasswordGuard &ChatServer::passwordGuard(const QString &address,
                                                     Clock::time_point now) {
    const auto found = m_passwordGuards.find(address);
    if (found != m_passwordGuards.end()) {
        if (now - found->last > kPasswordMemory)
            *found = {};
        return *found;
    }
    if (m_passwordGuards.size() >= kMaxPasswordGuards) {
        m_passwordGuards.removeIf(
            [now](const auto &entry) { return now - entry.value().last > kPasswordMemory; });
        while (m_passwordGuards.size() >= kMaxPasswordGuards) {
            auto oldest = m_passwordGuards.begin();
            for (auto it = m_passwordGuards.begin(); it != m_passwordGuards.end(); ++it)
                if (it->last < oldest->last)
                    oldest = it;
            m_passwordGuards.erase(oldest);
        }
    }
    return m_passwordGuards[address];
}

// The answer to a wrong password is the same as ever, but after a few from one address the next
// attempt from there waits its turn, longer after each further failure.
void ChatServer::lock(const Connection &from, const QByteArray &password, bool enable) {
    // Without a password set, nobody may lock or unlock from the chat.
    const bool right = !m_host.remoteControlPassword().isEmpty() && passwordMatches(password);
    if (!right) {
        const Clock::time_point now = Clock::now();
        PasswordGuard &guard = passwordGuard(from.address, now);
        guard.failures += 1;
        guard.last = now;
        QString line = QStringLiteral("wrong remote-control password from %1 (%2 in a row)")
                           .arg(from.address)
                           .arg(guard.failures);
        if (guard.failures >= m_limits.freePasswordTries) {
            const int doublings = std::min(guard.failures - m_limits.freePasswordTries, 30);
            const qint64 delay_ms =
                std::min<qint64>(m_timings.maxPasswordDelay_ms,
                                 static_cast<qint64>(m_timings.passwordDelay_ms) << doublings);
            guard.blockedUntil = now + std::chrono::milliseconds(delay_ms);
            line += QStringLiteral(", the next waits %1 ms").arg(delay_ms);
        }
        log(line);
        sendAll(user(QStringLiteral("incorrect password!")), Order::NewestFirst);
        return;
    }
    m_passwordGuards.remove(from.address);
    m_host.setRemoteChannelChange(enable);
    sendAll(user(enable ? QStringLiteral("remote channel change has been enabled!")
                        : QStringLiteral("remote channel change has been disabled!")),
            Order::NewestFirst);
}

bool acceptableNickname(const QString &nickname, int maxLength) {
    if (nickname.size() > maxLength)
        return false;
    for (const QChar c : nickname)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    for (const QLatin1StringView word :
         {QLatin1StringView("USER!"), QLatin1StringView("CCON!"), QLatin1StringView("DISC!")})
        if (nickname.contains(word))
            return false;
    return true;
}

bool acceptableChatLine(const QByteArray &message) {
    for (const char *word : {"USER!", "CCON!", "DISC!"})
        if (message.indexOf(word, 1) >= 0)
            return false;
    return true;
}

void ChatServer::removeUser(qsizetype index) {
    m_users.removeAt(index);
    m_userEntries.removeAt(index);
    emit userRemoved(static_cast<int>(index));
}

void ChatServer::connectUser(Connection &from, const QString &nickname) {
    if (!acceptableNickname(nickname, m_limits.maxNicknameLength)) {
        log(QStringLiteral("chat nickname refused from %1").arg(from.address));
        return;
    }
    const auto ownedBy = [this](const auto &test) {
        for (qsizetype i = 0; i < m_userEntries.size(); ++i)
            if (test(m_userEntries.at(i)))
                return i;
        return qsizetype(-1);
    };
    // One name per connection: announcing again replaces the name.
    const qsizetype own = ownedBy([&from](const UserEntry &e) { return e.connection == from.id; });
    if (own >= 0) {
        removeUser(own);
    } else {
        // Names of closed connections stay in the list; an address holds no more of them than
        // it may have connections open, so reconnecting replaces its oldest.
        const auto held =
            std::count_if(m_userEntries.cbegin(), m_userEntries.cend(),
                          [&from](const UserEntry &e) { return e.address == from.address; });
        if (held >= m_limits.maxConnectionsPerAddress) {
            const qsizetype stale = ownedBy([this, &from](const UserEntry &e) {
                return e.address == from.address && !findId(e.connection);
            });
            if (stale < 0) {
                log(QStringLiteral("chat user refused: %1 has %2 names")
                        .arg(from.address)
                        .arg(held));
                return;
            }
            removeUser(stale);
        }
    }
    // Names stay until the next broadcast, so the list is bounded.
    if (m_users.size() >= m_limits.maxUsers) {
        log(QStringLiteral("chat user refused: the list is full"));
        return;
    }
    m_users.append(nickname);
    m_userEntries.append({from.id, from.address});
    if (from.announceTimer)
        from.announceTimer->stop();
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
    removeUser(index);
}

} // namespace zuv
