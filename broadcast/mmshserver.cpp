#include "broadcast/mmshserver.h"

#include "platform/descriptors.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zuv {

namespace {

QByteArray le16(quint16 value) {
    QByteArray out(2, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

QByteArray le32(quint32 value) {
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

// $H and $D: location, incarnation, flags and the packet's length before the packet itself.
QByteArray dataChunk(char type, quint32 location, const QByteArray &payload) {
    const QByteArray body =
        le32(location) + QByteArray(2, '\0') + le16(quint16(8 + payload.size())) + payload;
    return QByteArray("$") + type + le16(quint16(body.size())) + body;
}

QByteArray endChunk() {
    return QByteArray("$E") + le16(4) + le32(0);
}

const QByteArray kServerHeader = "Server: ZUV Player\r\n";

// Viewers' sockets write straight to the kernel: a buffered socket would hold every send for a
// turn of the event loop and a write notifier, per viewer. What the kernel does not take is still
// kept and sent as the viewer reads.
class UnbufferedServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState,
                                         QIODevice::ReadWrite | QIODevice::Unbuffered)) {
            qWarning("broadcast: a viewer's connection cannot be taken: %s",
                     qPrintable(socket->errorString()));
            delete socket;
            ::close(int(descriptor));
            return;
        }
        addPendingConnection(socket);
    }
};

} // namespace

struct MmshServer::Client {
    QTcpSocket *socket = nullptr;
    QByteArray request;
    enum class State { Reading, Waiting, Streaming, Closing } state = State::Reading;
    bool framed = false; // a Windows Media player
    bool play = false;
    bool awaitingKeyFrame = false; // streaming, but nothing sent since the header
    bool shut = false;             // our end is shut; waiting for the client to close its own
    QTimer *requestTimer = nullptr;
    qint64 written = 0;
    // Where each write ended in the byte stream and when it was made, from the oldest write not
    // yet taken by the viewer on.
    QList<QPair<qint64, qint64>> writes;
};

MmshServer::MmshServer(QObject *parent) : QObject(parent) {
    m_server = new UnbufferedServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &MmshServer::onConnection);
    keepAccepting(*m_server, 250,
                  [](const QString &line) { qWarning("broadcast server: %s", qPrintable(line)); });
    m_sendTimer = new QTimer(this);
    m_sendTimer->setSingleShot(true);
    connect(m_sendTimer, &QTimer::timeout, this, &MmshServer::sendPending);
    m_lagTimer = new QTimer(this);
    connect(m_lagTimer, &QTimer::timeout, this, &MmshServer::checkLag);
    setLimits(m_limits);
    m_clock.start();
}

void MmshServer::setLimits(const Limits &limits) {
    m_limits = limits;
    m_lagTimer->setInterval(std::max(50, m_limits.maxLag_ms / 8));
}

MmshServer::~MmshServer() {
    close();
}

bool MmshServer::listen(const QHostAddress &address, quint16 port, QString *error) {
    close();
    m_header.clear();
    m_info = {};
    m_backlog.clear();
    m_backlogFirst = m_nextLocation = 0;
    m_backlogValid = false;
    m_ended = false;
    if (m_server->listen(address, port)) {
        m_lagTimer->start();
        return true;
    }
    if (error)
        *error = m_server->errorString();
    return false;
}

void MmshServer::close() {
    const bool serving = m_server->isListening();
    m_server->close();
    m_lagTimer->stop();
    if (serving && !m_ended) {
        sendPending();
        // Viewers hear that the broadcast has ended: what the kernel takes now still reaches them
        // after the socket is closed. A failed write forgets its client at once.
        const QList<Client *> clients = m_clients;
        for (Client *client : clients) {
            if (!m_clients.contains(client))
                continue;
            if (client->state == Client::State::Streaming && client->framed)
                client->socket->write(endChunk());
            client->socket->flush();
        }
    }
    m_sendTimer->stop();
    m_pending.clear();
    m_pendingFirstKey = -1;
    // Aborting a socket can forget its client at once, through its disconnected signal.
    const QList<Client *> clients = m_clients;
    for (Client *client : clients) {
        QTcpSocket *socket = client->socket;
        socket->abort();
        forget(socket);
    }
}

bool MmshServer::isListening() const {
    return m_server->isListening();
}

quint16 MmshServer::port() const {
    return m_server->serverPort();
}

int MmshServer::ConnectedClientCount() const {
    int count = 0;
    for (const Client *client : m_clients)
        count += client->state == Client::State::Streaming;
    return count;
}

MmshServer::Client *MmshServer::find(QTcpSocket *socket) const {
    for (Client *client : m_clients)
        if (client->socket == socket)
            return client;
    return nullptr;
}

void MmshServer::forget(QTcpSocket *socket) {
    Client *client = find(socket);
    if (!client)
        return;
    const bool counted = client->state == Client::State::Streaming;
    m_clients.removeOne(client);
    delete client;
    socket->disconnect(this);
    socket->deleteLater();
    if (counted)
        emit clientCountChanged(ConnectedClientCount());
}

void MmshServer::onConnection() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // A small kernel buffer keeps the unsent data where the queue bound sees it.
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption,
                                m_limits.socketSendBuffer);
        auto *client = new Client;
        client->socket = socket;
        client->requestTimer = new QTimer(socket);
        client->requestTimer->setSingleShot(true);
        m_clients.append(client);
        connect(client->requestTimer, &QTimer::timeout, this, [this, socket] {
            Client *c = find(socket);
            if (c && c->state == Client::State::Reading) {
                drop(c, QStringLiteral("no request in time"));
            } else if (c && c->shut) {
                socket->abort();
                forget(socket);
            }
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (Client *c = find(socket))
                onReadyRead(c);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
            if (Client *c = find(socket); c && c->state != Client::State::Closing)
                forget(socket);
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            if (Client *c = find(socket))
                finishIfSent(c);
        });
        client->requestTimer->start(m_limits.requestTimeout_ms);
    }
}

void MmshServer::onReadyRead(Client *client) {
    const QByteArray bytes = client->socket->readAll();
    if (client->state != Client::State::Reading)
        return; // nothing a client sends later changes its stream
    client->request.append(bytes);
    const qsizetype end = client->request.indexOf("\r\n\r\n");
    if ((end < 0 ? client->request.size() : end + 4) > m_limits.maxRequestHead) {
        refuse(client, 400, "Bad Request", QStringLiteral("The request is too long."));
        emit logLine(QStringLiteral("broadcast: a viewer's request is too long"));
        return;
    }
    if (end < 0)
        return;
    client->requestTimer->stop();
    handleRequest(client);
}

std::optional<ViewerRequest> parseViewerRequest(const QByteArray &head) {
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || requestLine.at(0) != "GET" ||
        !requestLine.at(2).startsWith("HTTP/1."))
        return std::nullopt;
    ViewerRequest request;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1);
        if (name == "user-agent" && value.contains("NSPlayer"))
            request.framed = true;
        if (name == "pragma" && value.contains("xPlayStrm=1"))
            request.play = true;
    }
    if (!request.framed)
        request.play = true; // a plain HTTP client wants the stream itself
    return request;
}

void MmshServer::handleRequest(Client *client) {
    const std::optional<ViewerRequest> request =
        parseViewerRequest(client->request.left(client->request.indexOf("\r\n\r\n")));
    if (!request) {
        refuse(client, 400, "Bad Request",
               QStringLiteral("This is a Windows Media broadcast; ask for it with GET."));
        emit logLine(QStringLiteral("broadcast: a viewer sent no http request"));
        return;
    }
    client->framed = request->framed;
    client->play = request->play;
    if (m_ended) {
        refuse(client, 503, "Service Unavailable", QStringLiteral("The broadcast has ended."));
        return;
    }
    if (ConnectedClientCount() >= m_maxUsers) {
        refuse(client, 503, "Service Unavailable",
               QStringLiteral("The broadcast has reached its maximum of %1 viewers; try again "
                              "later.")
                   .arg(m_maxUsers));
        emit logLine(QStringLiteral("broadcast: viewer refused, maximum users reached"));
        return;
    }
    if (m_header.isEmpty()) {
        client->state = Client::State::Waiting;
        return;
    }
    startStreaming(client);
}

void MmshServer::startStreaming(Client *client) {
    QByteArray head = "HTTP/1.0 200 OK\r\n" + kServerHeader;
    if (client->framed && !client->play)
        head += "Content-Type: application/vnd.ms.wms-hdr.asfv1\r\n";
    else if (client->framed)
        head += "Content-Type: application/x-mms-framed\r\n";
    else
        head += "Content-Type: video/x-ms-asf\r\n";
    head += "Cache-Control: no-cache\r\nPragma: no-cache\r\n";
    if (client->framed)
        head += "Pragma: features=\"broadcast\"\r\n";
    head += "Connection: close\r\n\r\n";

    // The others get what is still pending first: it is in the backlog this viewer starts with.
    sendPending();
    QByteArray out = head;
    out += client->framed ? dataChunk('H', 0, m_header) : m_header;
    if (!client->play) {
        client->state = Client::State::Closing;
        send(client, out);
        return;
    }
    client->state = Client::State::Streaming;
    // A viewer's pictures start at a key frame: the latest one, or the next to come.
    client->awaitingKeyFrame = !m_backlogValid;
    if (m_backlogValid)
        out += backlogFor(client);
    emit clientCountChanged(ConnectedClientCount());
    emit logLine(QStringLiteral("broadcast: viewer connected"));
    send(client, out);
}

QByteArray MmshServer::backlogFor(const Client *client) const {
    QByteArray out;
    for (qsizetype i = 0; i < m_backlog.size(); ++i)
        out += packetFor(client, m_backlog.at(i), m_backlogFirst + quint32(i));
    return out;
}

QByteArray MmshServer::packetFor(const Client *client, const QByteArray &packet,
                                 quint32 location) const {
    return client->framed ? dataChunk('D', location, packet) : packet;
}

// The bound is on what the viewer left unread since the last send: what is sent now may be a
// batch of packets or a whole backlog, which a viewer that keeps up takes at once.
void MmshServer::send(Client *client, const QByteArray &bytes) {
    if (client->socket->bytesToWrite() > m_limits.maxQueuedBytes) {
        drop(client, QStringLiteral("too slow"));
        return;
    }
    if (client->socket->write(bytes) < 0) {
        drop(client, client->socket->errorString());
        return;
    }
    client->written += bytes.size();
    client->writes.append({client->written, m_clock.elapsed()});
    finishIfSent(client);
}

void MmshServer::finishIfSent(Client *client) {
    if (client->state != Client::State::Closing || client->shut ||
        client->socket->bytesToWrite() > 0)
        return;
    // Shutting our end sends what is left and the end; closing the socket while the client still
    // sends could reset the connection before the answer arrives.
    client->shut = true;
    ::shutdown(int(client->socket->socketDescriptor()), SHUT_WR);
    client->requestTimer->start(m_limits.closingGrace_ms);
}

// How long the oldest data the viewer has not yet taken (still queued here or unacknowledged by
// its end) has been waiting.
qint64 MmshServer::lag_ms(Client *client) const {
    int unacknowledged = 0;
    if (::ioctl(int(client->socket->socketDescriptor()), SIOCOUTQ, &unacknowledged) != 0)
        unacknowledged = 0;
    const qint64 taken = client->written - client->socket->bytesToWrite() - unacknowledged;
    while (!client->writes.isEmpty() && client->writes.first().first <= taken)
        client->writes.removeFirst();
    return client->writes.isEmpty() ? 0 : m_clock.elapsed() - client->writes.first().second;
}

void MmshServer::checkLag() {
    const QList<Client *> clients = m_clients;
    for (Client *client : clients) {
        if ((client->state == Client::State::Streaming ||
             client->state == Client::State::Closing) &&
            lag_ms(client) > m_limits.maxLag_ms)
            drop(client, QStringLiteral("too slow"));
    }
}

void MmshServer::refuse(Client *client, int status, const QByteArray &reason, const QString &text) {
    client->requestTimer->stop();
    client->state = Client::State::Closing;
    const QByteArray body = text.toUtf8() + "\r\n";
    send(client, "HTTP/1.0 " + QByteArray::number(status) + ' ' + reason + "\r\n" + kServerHeader +
                     "Content-Type: text/plain; charset=utf-8\r\n" + "Content-Length: " +
                     QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

void MmshServer::drop(Client *client, const QString &why) {
    emit logLine(QStringLiteral("broadcast: viewer dropped, ") + why);
    QTcpSocket *socket = client->socket;
    socket->abort();
    forget(socket);
}

bool MmshServer::setHeader(const QByteArray &header, QString *error) {
    const std::optional<asf::HeaderInfo> info = asf::parseHeader(header, error);
    if (!info)
        return false;
    m_header = header;
    m_info = *info;
    // Starting one viewer sends what is pending to the others, which can drop one of them.
    const QList<Client *> clients = m_clients;
    for (Client *client : clients)
        if (m_clients.contains(client) && client->state == Client::State::Waiting)
            startStreaming(client);
    return true;
}

void MmshServer::addPacket(const QByteArray &packet) {
    if (m_header.isEmpty() || m_ended)
        return;
    const quint32 location = m_nextLocation++;
    if (m_pending.isEmpty())
        m_pendingFirst = location;
    if (asf::startsKeyFrame(packet, m_info.videoStream)) {
        if (m_pendingFirstKey < 0)
            m_pendingFirstKey = m_pending.size();
        m_backlog.clear();
        m_backlogFirst = location;
        m_backlogValid = true;
    }
    if (m_backlogValid) {
        m_backlog.append(packet);
        if (m_backlog.size() > m_limits.maxBacklogPackets) {
            // No key frame for too long: late viewers wait for the next one.
            m_backlog.clear();
            m_backlogValid = false;
        }
    }
    m_pending.append(packet);
    if (!m_sendTimer->isActive())
        m_sendTimer->start(m_limits.sendInterval_ms);
}

void MmshServer::sendPending() {
    m_sendTimer->stop();
    if (m_pending.isEmpty())
        return;
    // Built once for all the viewers of each kind.
    QByteArray framed;
    QByteArray plain;
    QByteArray framedFromKey;
    QByteArray plainFromKey;
    const QList<Client *> clients = m_clients;
    for (Client *client : clients) {
        if (!m_clients.contains(client) || client->state != Client::State::Streaming)
            continue;
        const qsizetype from = client->awaitingKeyFrame ? m_pendingFirstKey : 0;
        if (from < 0)
            continue; // no key frame yet
        client->awaitingKeyFrame = false;
        QByteArray &bytes = from > 0 ? (client->framed ? framedFromKey : plainFromKey)
                                     : (client->framed ? framed : plain);
        if (bytes.isEmpty())
            for (qsizetype i = from; i < m_pending.size(); ++i)
                bytes += packetFor(client, m_pending.at(i), m_pendingFirst + quint32(i));
        send(client, bytes);
    }
    m_pending.clear();
    m_pendingFirstKey = -1;
}

void MmshServer::endStream() {
    sendPending();
    m_ended = true;
    const QList<Client *> clients = m_clients;
    for (Client *client : clients) {
        if (client->state == Client::State::Waiting || client->state == Client::State::Reading) {
            refuse(client, 503, "Service Unavailable", QStringLiteral("The broadcast has ended."));
            continue;
        }
        if (client->state != Client::State::Streaming)
            continue;
        client->state = Client::State::Closing;
        if (client->framed)
            send(client, endChunk());
        else
            finishIfSent(client);
    }
    emit clientCountChanged(ConnectedClientCount());
}

} // namespace zuv
