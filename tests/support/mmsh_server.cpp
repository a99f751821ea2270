#include "mmsh_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace zuv::test {

namespace {

constexpr int kDataObjectStart = 50;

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

// '$', the type, the length, then (for $H and $D) location, incarnation, flags, packet size.
QByteArray framed(char type, quint32 location, const QByteArray &payload) {
    const QByteArray body = le32(location) + QByteArray(1, '\0') + QByteArray(1, '\0') +
                            le16(quint16(8 + payload.size())) + payload;
    return QByteArray("$") + type + le16(quint16(body.size())) + body;
}

} // namespace

MmshFixtureServer::MmshFixtureServer(QByteArray asf, quint32 packetSize, QObject *parent)
    : QObject(parent) {
    // Header object size at 16; the data object follows it, its own size at 16 again.
    if (asf.size() >= 24) {
        const qint64 headerSize = qFromLittleEndian<qint64>(asf.constData() + 16);
        const qint64 dataStart = headerSize;
        if (dataStart + kDataObjectStart <= asf.size()) {
            m_header = asf.left(dataStart + kDataObjectStart);
            const qint64 dataSize = qFromLittleEndian<qint64>(asf.constData() + dataStart + 16);
            const qint64 count = (dataSize - kDataObjectStart) / packetSize;
            for (qint64 i = 0; i < count; ++i)
                m_packets.append(
                    asf.mid(dataStart + kDataObjectStart + i * packetSize, packetSize));
        }
    }
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &MmshFixtureServer::onConnection);
}

// The sockets go first, while their clean-up can still reach this object.
MmshFixtureServer::~MmshFixtureServer() {
    delete m_server;
}

bool MmshFixtureServer::listen() {
    return listen(0);
}

bool MmshFixtureServer::listen(quint16 port) {
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return false;
    m_port = m_server->serverPort();
    return true;
}

void MmshFixtureServer::goAway() {
    m_server->close();
    for (QTcpSocket *socket : m_server->findChildren<QTcpSocket *>())
        socket->abort();
}

void MmshFixtureServer::closeHeld() {
    for (QTcpSocket *socket : QList<QTcpSocket *>(m_held))
        socket->disconnectFromHost();
}

QString MmshFixtureServer::url(const QString &scheme) const {
    return QStringLiteral("%1://127.0.0.1:%2/live").arg(scheme).arg(port());
}

void MmshFixtureServer::onConnection() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto *received = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket, received] {
            m_held.removeAll(socket);
            delete received;
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
            const bool answered = received->contains("\r\n\r\n");
            received->append(socket->readAll());
            if (answered)
                return; // the client sends nothing more that matters
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end >= 0)
                onRequest(socket, received->left(end + 4));
        });
    }
}

QByteArray MmshFixtureServer::httpHead(int status) const {
    if (status == 404)
        return "HTTP/1.0 404 Not Found\r\nServer: Cougar/9.01.01.3814\r\n\r\n";
    return QByteArray("HTTP/1.0 200 OK\r\nServer: Cougar/9.01.01.3814\r\n"
                      "Content-Type: application/x-mms-framed\r\nPragma: no-cache\r\n") +
           (m_broadcast ? "Pragma: features=\"broadcast\"\r\n\r\n"
                        : "Pragma: features=\"seekable,stridable\"\r\n\r\n");
}

QByteArray MmshFixtureServer::headerChunks() const {
    QByteArray header = m_header;
    if (m_broadcast) {
        // The file properties' flags: bit 0 says broadcast.
        const qsizetype properties =
            header.indexOf(QByteArray::fromHex("a1dcab8c47a9cf118ee400c00c205365"));
        if (properties > 0 && properties + 92 <= header.size())
            header[properties + 88] = char(header.at(properties + 88) | 1);
    }
    // In two pieces, as a large header would come.
    const qsizetype half = header.size() / 2;
    return framed('H', 0, header.left(half)) + framed('H', 1, header.mid(half));
}

QByteArray MmshFixtureServer::dataChunk(int index) const {
    QByteArray packet = m_packets.at(index);
    while (packet.endsWith('\0'))
        packet.chop(1);
    return framed('D', quint32(index), packet);
}

void MmshFixtureServer::onRequest(QTcpSocket *socket, const QByteArray &head) {
    m_requests.append(head);
    const bool play = head.contains("xPlayStrm=1");
    QByteArray answer;
    bool close = true;
    switch (m_behaviour) {
    case Behaviour::Stream:
    case Behaviour::HoldAfterData:
        answer = httpHead(200) + headerChunks();
        if (play) {
            const bool hold = m_behaviour == Behaviour::HoldAfterData;
            for (int i = 0; i < m_packets.size(); ++i)
                answer += dataChunk(i);
            if (hold) {
                close = false;
                m_held.append(socket);
            } else {
                answer += QByteArray("$E") + le16(4) + le32(0);
            }
        }
        break;
    case Behaviour::NotHttp:
        answer = QByteArray(2000, 'x');
        break;
    case Behaviour::GarbageBody:
        answer = httpHead(200) + QByteArray("this is no framed stream at all\r\n").repeated(60);
        break;
    case Behaviour::CloseInHeader:
        answer = httpHead(200) + framed('H', 0, m_header).left(m_header.size() / 2);
        break;
    case Behaviour::Stall:
        return;
    case Behaviour::NotFound:
        answer = httpHead(404);
        break;
    }
    socket->write(answer);
    if (close)
        socket->disconnectFromHost();
}

void MmshFixtureServer::sendGarbageToHeld() {
    for (QTcpSocket *socket : std::as_const(m_held))
        socket->write(QByteArray(4096, 'g'));
}

} // namespace zuv::test
