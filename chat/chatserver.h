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

#include <deque>
#include <functional>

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

// The remote chat control server: a plain TCP text server on the UI thread. One read of a
// connection is one message, its first five characters the command. Replies go to every
// connection. Waits between sends never nest: a handler's delayed effects are queued and run
// from a timer, and messages that arrive meanwhile are handled after them, in arrival order.
class ChatServer : public QObject {
    Q_OBJECT
public:
    struct Timings {
        int vote_ms = 30000;        // Timer9
        int earlyVoteEnd_ms = 1000; // after the last listed user voted
        int relaySend_ms = 50;      // before each send of a chat line
    };
    // Bounds that keep a hostile or broken client from taking the program's memory or time.
    struct Limits {
        qint64 maxMessageBytes = 64 * 1024; // a longer read cuts the connection
        int maxConnections = 256;           // further connections are closed at once
        int maxQueuedPerConnection = 64;    // messages waiting behind delayed effects
        qint64 maxQueuedBytes = 4 * 1024 * 1024;
        qint64 maxUnsentBytes = 1024 * 1024; // a connection that does not read is cut
        int maxUsers = 1024;
        int maxNicknameLength = 256;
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
    // Work not yet done: delayed sends and vote ends, and messages waiting behind them.
    int pendingWork() const { return static_cast<int>(m_steps.size() + m_inbox.size()); }
    qint64 queuedBytes() const { return m_queuedBytes; }
    // Messages taken from connections so far.
    quint64 messagesRead() const { return m_messagesRead; }

signals:
    void userAdded(const QString &name);
    void userRemoved(int index);
    void usersCleared();
    void logLine(const QString &line);
    // Each send as it leaves, named by the connection's remote port.
    void sent(quint16 peerPort, const QByteArray &bytes);

private:
    enum class Order { NewestFirst, OldestFirst };
    struct Connection {
        QTcpSocket *socket = nullptr;
        quint64 id = 0;
        int queued = 0;
    };
    struct Incoming {
        quint64 from = 0; // 0: the vote timer
        QByteArray message;
        quint64 vote = 0;
    };
    struct Step {
        int delay_ms = 0;
        std::function<void()> run;
        bool waited = false;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void onDisconnected(QTcpSocket *socket);
    void cut(QTcpSocket *socket, const QString &why);
    Connection *find(const QTcpSocket *socket);

    void pump();
    void handle(const QByteArray &message);
    void sendAll(const QByteArray &bytes, Order order);
    void send(QTcpSocket *socket, const QByteArray &bytes);
    QList<QPointer<QTcpSocket>> snapshot(Order order) const;

    void relay(const QByteArray &message);
    void castVote(bool yes);
    void callVote(const QString &name);
    void endVote();
    void step(bool up);
    void setChannel(const QString &name);
    void lock(const QByteArray &password, bool enable);
    void connectUser(const QString &nickname);
    void disconnectUser(const QString &nickname);
    bool remoteChangeRefused();
    bool passwordMatches(const QByteArray &given) const;

    ChatServerHost &m_host;
    QTimer &m_stepGuard;
    QTcpServer *m_server = nullptr;
    Timings m_timings;
    Limits m_limits;
    QList<Connection> m_connections; // oldest first
    quint64 m_nextConnectionId = 1;
    QStringList m_users;

    std::deque<Step> m_steps;     // the running handler's delayed effects, in order
    std::deque<Incoming> m_inbox; // what arrived while they were pending
    QTimer m_stepTimer;
    bool m_pumping = false;
    qint64 m_queuedBytes = 0;
    quint64 m_messagesRead = 0;

    QTimer m_voteTimer;
    bool m_voting = false;
    quint64 m_voteId = 0;
    qint32 m_yes = 0;
    qint32 m_no = 0;
    qint32 m_cast = 0;
    QString m_voteChannel;
};

} // namespace zuv
