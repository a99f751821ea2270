#pragma once

#include "broadcast/asfstream.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QTcpServer;
class QTimer;
class QTcpSocket;

namespace zuv {

// What a viewer's request head (the bytes before its blank line) asks for; nullopt when it is
// not an HTTP GET. A Windows Media player (an "NSPlayer" user agent) plays only when it asks to
// (Pragma xPlayStrm=1); any other client wants the stream itself.
struct ViewerRequest {
    bool framed = false; // a Windows Media player
    bool play = false;
};
std::optional<ViewerRequest> parseViewerRequest(const QByteArray &head);

// The broadcast's network side: Windows Media HTTP streaming on the broadcast port, on the UI
// thread's event loop with non-blocking sockets. A Windows Media player (an "NSPlayer" user agent)
// asking to describe gets the ASF header in one $H packet; asking to play (Pragma xPlayStrm=1) it
// gets the header, then $D packets from the latest key frame on (or from the next one), then $E
// when the broadcast ends. Any other client gets the plain ASF stream over HTTP. Viewers past "max
// users" get a refusal in words; a viewer that falls a few seconds behind the stream, or whose
// unsent data passes the queue bound, is dropped, so a slow one holds up neither the encoder nor
// the others, nor a slot for long.
class MmshServer : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxQueuedBytes = 4 * 1024 * 1024;
        // A viewer that has not taken data this old is behind the stream for good.
        int maxLag_ms = 4000;
        int requestTimeout_ms = 10000;
        int maxRequestHead = 16 * 1024; // the request line and its headers
        // After its answer a client has this long to close its end.
        int closingGrace_ms = 2000;
        int maxBacklogPackets = 8192; // packets kept since the latest key frame
        int socketSendBuffer = 64 * 1024;
        // Packets go out to the viewers together at most this often: each write to a viewer costs
        // a system call and wakes its reader, and that per packet is most of what a viewer costs.
        int sendInterval_ms = 250;
    };

    explicit MmshServer(QObject *parent = nullptr);
    ~MmshServer() override;

    // Stops a previous broadcast first. False with *error when the port cannot be taken.
    bool listen(const QHostAddress &address, quint16 port, QString *error);
    void close();
    bool isListening() const;
    quint16 port() const;
    void setMaxUsers(int maxUsers) { m_maxUsers = maxUsers; }
    void setLimits(const Limits &limits);

    // The stream: its header once, then its packets, then its end. Closing ends the stream too
    // for the viewers that are keeping up.
    bool setHeader(const QByteArray &header, QString *error);
    void addPacket(const QByteArray &packet);
    void endStream();

    // Viewers receiving the stream now.
    int ConnectedClientCount() const;

signals:
    void logLine(const QString &line);
    void clientCountChanged(int count);

private:
    struct Client;
    void onConnection();
    void onReadyRead(Client *client);
    void handleRequest(Client *client);
    void startStreaming(Client *client);
    void send(Client *client, const QByteArray &bytes);
    void sendPending();
    QByteArray backlogFor(const Client *client) const;
    // Once a closing client's answer is all with the kernel: its end is shut and it gets a grace
    // period to close its own.
    void finishIfSent(Client *client);
    void checkLag();
    qint64 lag_ms(Client *client) const;
    void refuse(Client *client, int status, const QByteArray &reason, const QString &text);
    void drop(Client *client, const QString &why);
    void forget(QTcpSocket *socket);
    Client *find(QTcpSocket *socket) const;
    QByteArray packetFor(const Client *client, const QByteArray &packet, quint32 location) const;

    QTcpServer *m_server = nullptr;
    QList<Client *> m_clients;
    Limits m_limits;
    int m_maxUsers = 32;
    QByteArray m_header;
    asf::HeaderInfo m_info;
    QList<QByteArray> m_backlog; // from the latest key frame
    quint32 m_backlogFirst = 0;  // location of m_backlog's first packet
    quint32 m_nextLocation = 0;
    bool m_backlogValid = false;
    QList<QByteArray> m_pending; // added, not yet sent to the viewers
    quint32 m_pendingFirst = 0;
    qsizetype m_pendingFirstKey = -1; // the first of m_pending that begins a key frame
    QTimer *m_sendTimer = nullptr;
    QTimer *m_lagTimer = nullptr;
    QElapsedTimer m_clock;
    bool m_ended = false;
};

} // namespace zuv
