/*
 * Speaks the chat protocol over one TCP socket, with five-byte words such as USER! marking what a
 * notice is. Outgoing messages pass through queue() into m_outbox, and sendNext() writes them one
 * at a time with m_gap between them. Incoming reads are split into notices, and handle() turns
 * these into signals and into the user and channel lists. A disconnect empties the outbox and the
 * user list.
 */
#include "remotechat/chatclient.h"

#include <QTcpSocket>

namespace zuv {

namespace {

// Matched byte for byte, the triple n included; a USER! notice that doesn't start exactly so is
// passed on as chat.
const QByteArray kChannelsPrefix = QByteArrayLiteral("\r\navailable channnels: ");
constexpr qsizetype kWordLength = 5;
constexpr qint64 kMaxRead = 1024 * 1024;

bool isNoticeWordAt(const QByteArray &read, qsizetype at) {
    const QByteArray word = read.mid(at, kWordLength);
    return word == "USER!" || word == "CCON!" || word == "DISC!";
}

} // namespace

// On connecting, the nickname goes out at once because the gap timer is idle, and the channel
// request follows one gap later.
ChatClient::ChatClient(QObject *parent) : QObject(parent), m_socket(new QTcpSocket(this)) {
    m_gap.setSingleShot(true);
    m_gap.setInterval(150);
    connect(&m_gap, &QTimer::timeout, this, &ChatClient::sendNext);
    m_socket->setReadBufferSize(kMaxRead);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        // Turns off Nagle's algorithm, which could hold a short message back and join it to the
        // next.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        emit connectedChanged(true);
        queue("CCON!" + m_nickname.toLatin1());
        requestChannels();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        m_outbox.clear();
        m_gap.stop();
        m_closing = false;
        m_users.clear();
        emit usersChanged(m_users);
        emit connectedChanged(false);
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        // A close by the server is reported through disconnected, so it isn't a problem as well.
        if (m_socket->error() != QAbstractSocket::RemoteHostClosedError)
            emit problem(m_socket->errorString());
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &ChatClient::onReadyRead);
}

ChatClient::~ChatClient() {
    // The socket is a child, deleted after this class's own members are gone; cutting the
    // connections first keeps a late signal from reaching them.
    m_socket->disconnect(this);
}

void ChatClient::connectToServer(const QString &host, quint16 port, const QString &nickname) {
    m_socket->abort();
    m_outbox.clear();
    m_gap.stop();
    m_closing = false;
    m_nickname = nickname;
    m_socket->connectToHost(host, port);
}

void ChatClient::disconnectFromServer() {
    if (!isConnected()) {
        m_socket->abort();
        return;
    }
    // Set before queueing, because with an idle gap queue() sends the goodbye within this call and
    // sendNext() must already know to close. Messages still waiting go out first.
    m_closing = true;
    queue("DISC!" + m_nickname.toLatin1());
}

bool ChatClient::isConnected() const {
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void ChatClient::sendChat(const QString &text) {
    queue("USER!" + (m_nickname + QStringLiteral(": ") + text).toLatin1());
}

void ChatClient::requestChannels() {
    queue("BCAST");
}

void ChatClient::nextChannel() {
    queue("UP!");
}

void ChatClient::previousChannel() {
    queue("DOWN!");
}

void ChatClient::changeChannel(const QString &name) {
    queue("CHAN!" + name.toLatin1());
}

void ChatClient::callVote(const QString &name) {
    queue("CVOT!" + name.toLatin1());
}

void ChatClient::vote(bool yes) {
    queue(yes ? QByteArrayLiteral("CVTY!") : QByteArrayLiteral("CVTN!"));
}

void ChatClient::lock(const QString &password) {
    queue("LOCK!" + password.toLatin1());
}

void ChatClient::unlock(const QString &password) {
    queue("UNLK!" + password.toLatin1());
}

// Messages are dropped, not kept, while there is no connection. Three queued together leave at
// about 0, 150 and 300 ms with the default gap.
void ChatClient::queue(const QByteArray &message) {
    if (!isConnected())
        return;
    m_outbox.push_back(message);
    if (!m_gap.isActive())
        sendNext();
}

void ChatClient::sendNext() {
    if (m_outbox.empty() || !isConnected())
        return;
    const QByteArray message = m_outbox.front();
    m_outbox.pop_front();
    m_socket->write(message);
    m_socket->flush();
    if (m_closing && m_outbox.empty()) {
        m_socket->disconnectFromHost(); // after what is written has gone
        return;
    }
    // Restarted even when the outbox is now empty, so a message queued right after this one still
    // waits its turn.
    m_gap.start();
}

// The search starts at 1 because byte 0 belongs to the first notice whatever it is. "USER!Ann:
// hiDISC!Bob" has a word at 12 and gives "USER!Ann: hi" and "DISC!Bob". An empty read gives an
// empty list.
QList<QByteArray> ChatClient::splitNotices(const QByteArray &read) {
    QList<QByteArray> notices;
    qsizetype start = 0;
    for (qsizetype at = 1; at + kWordLength <= read.size(); ++at) {
        if (isNoticeWordAt(read, at)) {
            notices.append(read.mid(start, at - start));
            start = at;
        }
    }
    if (start < read.size())
        notices.append(read.mid(start));
    return notices;
}

void ChatClient::onReadyRead() {
    const QByteArray read = m_socket->readAll();
    for (const QByteArray &notice : splitNotices(read))
        handle(notice);
}

void ChatClient::handle(const QByteArray &notice) {
    const QByteArray word = notice.left(kWordLength);
    const QByteArray rest = notice.mid(kWordLength);
    if (word == "USER!") {
        if (rest.startsWith(kChannelsPrefix)) {
            QByteArray names = rest.mid(kChannelsPrefix.size());
            if (names.endsWith("\r\n"))
                names.chop(2);
            m_channels.clear();
            // Splitting an empty string would give a list with one empty name.
            if (!names.isEmpty())
                m_channels = QString::fromLatin1(names).split(QStringLiteral(", "));
            emit channelsChanged(m_channels);
            return;
        }
        emit chatLine(QString::fromLatin1(rest));
    } else if (word == "CCON!") {
        m_users.clear();
        // This notice replaces the whole user list. "Ann\r\nBob\r\n" splits into "Ann\r", "Bob\r"
        // and an empty piece, which leaves Ann and Bob.
        for (const QByteArray &name : rest.split('\n')) {
            const QByteArray trimmed = name.endsWith('\r') ? name.chopped(1) : name;
            if (!trimmed.isEmpty())
                m_users.append(QString::fromLatin1(trimmed));
        }
        emit usersChanged(m_users);
    } else if (word == "DISC!") {
        const QString name = QString::fromLatin1(rest);
        m_users.removeOne(name);
        emit usersChanged(m_users);
        emit chatLine(name + QStringLiteral(" has left"));
    }
}

} // namespace zuv
