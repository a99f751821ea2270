#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace zuv::test {

// A Windows Media HTTP streaming server on 127.0.0.1 (a free port) that serves one ASF file in
// the chunk framing, written independently of the client: a describe request gets the header
// in two $H packets, a play request (Pragma xPlayStrm=1) the header again, then one $D per ASF
// data packet with its trailing padding left out, then $E. Other behaviours misbehave on
// purpose.
class MmshFixtureServer : public QObject {
    Q_OBJECT
public:
    enum class Behaviour {
        Stream,
        NotHttp,       // answers bytes that are no HTTP at all
        GarbageBody,   // a proper HTTP head, then bytes that are not framed
        CloseInHeader, // closes in the middle of the first $H packet
        Stall,         // reads the request and never answers
        NotFound,      // 404
        HoldAfterData, // play: the header and every packet, then waits instead of ending
    };

    // `asf` is a whole ASF file with fixed packets of `packetSize` bytes.
    MmshFixtureServer(QByteArray asf, quint32 packetSize, QObject *parent = nullptr);
    ~MmshFixtureServer() override;

    bool listen();
    quint16 port() const { return m_port; }
    QString url(const QString &scheme) const; // e.g. "mmsh://127.0.0.1:PORT/live"

    void setBehaviour(Behaviour behaviour) { m_behaviour = behaviour; }
    // A broadcast: the header has the broadcast flag and the answers say features="broadcast";
    // otherwise the file is offered as a seekable one.
    void setBroadcast(bool broadcast) { m_broadcast = broadcast; }
    // Closes every connection and stops listening, as a server that went away; listen(port())
    // brings it back on the same port.
    void goAway();
    bool listen(quint16 port);
    // Closes the streams held open (HoldAfterData), as a broadcast that ends.
    void closeHeld();
    // For HoldAfterData: sends garbage on the held streams.
    void sendGarbageToHeld();

    // Request heads in arrival order.
    const QList<QByteArray> &requests() const { return m_requests; }
    int packetCount() const { return int(m_packets.size()); }

private:
    void onConnection();
    void onRequest(QTcpSocket *socket, const QByteArray &head);
    QByteArray httpHead(int status) const;
    QByteArray headerChunks() const;
    QByteArray dataChunk(int index) const;

    QTcpServer *m_server = nullptr;
    Behaviour m_behaviour = Behaviour::Stream;
    bool m_broadcast = false;
    quint16 m_port = 0;
    QByteArray m_header;         // header object + start of the data object
    QList<QByteArray> m_packets; // whole packets
    QList<QTcpSocket *> m_held;
    QList<QByteArray> m_requests;
};

} // namespace zuv::test
