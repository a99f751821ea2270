#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace zuv {

// What the chat server needs of the player: the channel list, the channel change, the status
// text and the remote-control options.
class ChatServerHost {
public:
    virtual ~ChatServerHost() = default;
    // The channel list's entries in list order: the TV channel names, or the station names while
    // FM radio runs.
    virtual QStringList channelListNames() const = 0;
    // The names of the list's TV channel records in list order; empty while FM radio runs.
    virtual QStringList tvChannelNames() const = 0;
    virtual bool fmRadioRunning() const = 0;
    // The channel list's selected index; -1 when none is selected.
    virtual int selectedChannel() const = 0;
    // Tunes the channel at that index of the list, as the channel menu does.
    virtual void ChangeChannel(int index) = 0;
    // Selects the station of that name in the channel list, which tunes it; false when there is
    // none.
    virtual bool selectFmStation(const QString &name) = 0;
    // The first status panel's text (the channel name after a change).
    virtual QString statusText() const = 0;
    virtual bool remoteChannelChange() const = 0;
    virtual void setRemoteChannelChange(bool allowed) = 0;
    virtual bool callvoteMode() const = 0;
    virtual QString remoteControlPassword() const = 0;
};

// One message as the server reads it: "UP!" alone, or a command of five characters followed by
// its argument (Latin-1). Anything else is ignored.
struct ChatCommand {
    enum class Kind {
        Ignored,
        Relay,        // USER!: a chat line, sent on as it came
        VoteYes,      // CVTY!
        VoteNo,       // CVTN!
        CallVote,     // CVOT!channel
        Up,           // UP!
        Down,         // DOWN!
        ListChannels, // BCAST
        Lock,         // LOCK!password
        Unlock,       // UNLK!password
        SetChannel,   // CHAN!channel
        Join,         // CCON!nickname
        Leave,        // DISC!nickname
    };
    Kind kind = Kind::Ignored;
    QByteArray argument;
};
ChatCommand parseChatMessage(const QByteArray &message);

// A nickname goes into every viewer's list, one a line: it may not break the lines or the
// notices.
bool acceptableNickname(const QString &nickname, int maxLength);
// A chat line is sent on as it came, and the viewers' clients split what they read where a
// notice word begins: one may hold no notice word but its own leading "USER!".
bool acceptableChatLine(const QByteArray &message);

// The remote chat control server: a plain TCP text server on the UI thread. One read of a
// connection is one message, its first five characters the command. Replies go to every
// connection at once; only a relayed chat line is paced, one connection per wait, and several
// lines are relayed side by side, so that no sender holds up the others. Each connection's
// messages are handled in its own arrival order, at most a few a second.
class ChatServer : public QObject {
    Q_OBJECT
public:
    struct Timings {
        int vote_ms = 30000;         // Timer9
        int earlyVoteEnd_ms = 1000;  // after the last listed user voted
        int relaySend_ms = 50;       // before each send of a chat line
        int announce_ms = 30000;     // a connection that has not joined with CCON! by then is cut
        int acceptRetry_ms = 250;    // accepting again after the descriptors ran out
        int passwordDelay_ms = 1000; // after the free wrong passwords, doubling with each more
        int maxPasswordDelay_ms = 300000;
    };
    // Bounds that keep a hostile or broken client from taking the program's memory or time.
    struct Limits {
        qint64 maxMessageBytes = 64 * 1024; // a longer read cuts the connection
        int maxConnections = 256;           // further connections are closed at once
        int maxConnectionsPerAddress = 8;   // an IPv4 address, or an IPv6 /64
        int maxQueuedPerConnection = 32;    // waiting for their turn; one more cuts the sender
        qint64 maxQueuedBytes = 4 * 1024 * 1024;
        qint64 maxUnsentBytes = 1024 * 1024; // a connection that does not read is cut
        double messagesPerSecond = 5;        // per connection, after a burst; 0: no limit
        int messageBurst = 10;
        // Chat lines relayed at a time; further ones wait in their sender's turn.
        int maxRelays = 128;
        int maxUsers = 1024;
        int maxNicknameLength = 32;
        int freePasswordTries = 3; // wrong passwords from one address before answers are delayed
    };

    ChatServer(ChatServerHost &host, QTimer &channelStepGuard, QObject *parent = nullptr);
    ~ChatServer() override;

    void setTimings(const Timings &timings);
    void setLimits(const Limits &limits) { m_limits = limits; }

    // Closes a previous server and its connections first. False with *error when the port is
    // taken.
    bool listen(const QHostAddress &address, quint16 port, QString *error = nullptr);
    // Stops listening and closes every connection.
    void close();
    bool isListening() const;
    quint16 port() const;

    int connectionCount() const { return static_cast<int>(m_connections.size()); }
    const QStringList &users() const { return m_users; }
    void clearUsers();
    bool voteRunning() const { return m_voting; }
    QTimer &Timer9() { return m_voteTimer; }
    // Work not yet done: messages waiting for their turn and chat lines being relayed.
    int pendingWork() const;
    qint64 queuedBytes() const { return m_queuedBytes; }
    // Messages taken from connections so far.
    quint64 messagesRead() const { return m_messagesRead; }
    // Connections the server cut for overstepping a bound, so far.
    quint64 connectionsCut() const { return m_connectionsCut; }

    // The key that connection and password bounds count by: an IPv4 address (also when mapped
    // into IPv6), or the /64 network of an IPv6 address.
    static QString addressKey(const QHostAddress &address);

signals:
    void userAdded(const QString &name);
    void userRemoved(int index);
    void usersCleared();
    void logLine(const QString &line);
    // Each send as it leaves, named by the connection's remote port.
    void sent(quint16 peerPort, const QByteArray &bytes);

private:
    using Clock = std::chrono::steady_clock;
    enum class Order { NewestFirst, OldestFirst };
    struct Connection {
        QTcpSocket *socket = nullptr;
        quint64 id = 0;
        QString address;
        std::deque<QByteArray> inbox; // read, not yet handled
        qint64 queuedBytes = 0;
        double tokens = 0;
        Clock::time_point refilled;
        QTimer *announceTimer = nullptr;
    };
    struct Relay {
        quint64 id = 0;
        quint64 from = 0;
        QByteArray bytes;
        QList<QPointer<QTcpSocket>> targets; // newest first
        qsizetype next = 0;
        QTimer *timer = nullptr;
    };
    struct UserEntry {
        quint64 connection = 0;
        QString address;
    };
    struct PasswordGuard {
        int failures = 0;
        Clock::time_point last;
        Clock::time_point blockedUntil;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void onDisconnected(QTcpSocket *socket);
    void cut(QTcpSocket *socket, const QString &why);
    Connection *find(const QTcpSocket *socket);
    Connection *findId(quint64 id);
    void log(const QString &line);

    void dispatch();
    // How long until the connection's next message may be handled; nullopt: until a relay ends.
    std::optional<Clock::duration> turnWait(Connection &connection, Clock::time_point now);
    void handle(Connection &from, const QByteArray &message);
    void sendAll(const QByteArray &bytes, Order order);
    void send(QTcpSocket *socket, const QByteArray &bytes);
    QList<QPointer<QTcpSocket>> snapshot(Order order) const;

    void relay(const Connection &from, const QByteArray &message);
    void relayStep(quint64 relay);
    void endRelay(std::list<Relay>::iterator relay);
    void castVote(bool yes);
    void callVote(const QString &name);
    void endVote();
    void step(bool up);
    void setChannel(const QString &name);
    void lock(const Connection &from, const QByteArray &password, bool enable);
    void connectUser(Connection &from, const QString &nickname);
    void disconnectUser(const QString &nickname);
    void removeUser(qsizetype index);
    bool remoteChangeRefused();
    bool passwordMatches(const QByteArray &given) const;
    PasswordGuard &passwordGuard(const QString &address, Clock::time_point now);

    ChatServerHost &m_host;
    QTimer &m_stepGuard;
    QTcpServer *m_server = nullptr;
    Timings m_timings;
    Limits m_limits;
    std::vector<std::unique_ptr<Connection>> m_connections; // oldest first
    quint64 m_nextConnectionId = 1;
    QStringList m_users;
    QList<UserEntry> m_userEntries; // beside m_users: who announced each name

    std::list<Relay> m_relays;
    quint64 m_nextRelayId = 1;
    QTimer m_dispatchTimer;
    bool m_dispatching = false;
    bool m_dispatchAgain = false;
    quint64 m_lastServed = 0; // round robin among senders
    qint64 m_queuedBytes = 0;
    quint64 m_messagesRead = 0;
    quint64 m_connectionsCut = 0;
    QHash<QString, PasswordGuard> m_passwordGuards;

    // The debug log keeps every line, so a flood of refusals must not reach it line by line.
    Clock::time_point m_logWindow;
    int m_logLines = 0;
    int m_logLeftOut = 0;

    QTimer m_voteTimer;
    QTimer m_earlyVoteEnd;
    bool m_voting = false;
    qint32 m_yes = 0;
    qint32 m_no = 0;
    qint32 m_cast = 0;
    QString m_voteChannel;
};

} // namespace zuv
