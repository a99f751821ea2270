// The broadcast server on loopback, fed with the packets of a Windows Media clip: viewers that
// stall beside viewers that keep up, requests past the size limit, and where each viewer's stream
// starts.
#include "broadcast/asfstream.h"
#include "broadcast/mmshserver.h"
#include "support/clips.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zuv {
namespace {

// The clip as the server gets a stream: its header, then its packets.
struct AsfClip {
    QByteArray header;
    QList<QByteArray> packets;
    int videoStream = 0;
};

AsfClip loadClip() {
    AsfClip clip;
    QFile file(test::clip(test::ClipKind::AsfWmv));
    if (!file.open(QIODevice::ReadOnly))
        return clip;
    const QByteArray bytes = file.readAll();
    asf::StreamSplitter splitter;
    splitter.append(bytes);
    QByteArray piece;
    QString error;
    if (splitter.next(&piece, &error) != asf::StreamSplitter::Result::Header)
        return clip;
    clip.header = piece;
    // The data object says how many packets there are; an index follows them.
    const quint64 headerSize = qFromLittleEndian<quint64>(bytes.constData() + 16);
    const quint64 dataSize = qFromLittleEndian<quint64>(bytes.constData() + headerSize + 16);
    const quint64 count = (dataSize - asf::kDataObjectStart) / splitter.info().packetSize;
    while (quint64(clip.packets.size()) < count &&
           splitter.next(&piece, &error) == asf::StreamSplitter::Result::Packet)
        clip.packets.append(piece);
    clip.videoStream = splitter.info().videoStream;
    return clip;
}

// The clip's packets over and over, one each `interval_ms` (or by hand).
struct Feed {
    Feed(MmshServer &to, const AsfClip &from) : server(to), clip(from) {
        QObject::connect(&timer, &QTimer::timeout, [this] { next(); });
    }
    void next() { server.addPacket(clip.packets.at(fed++ % clip.packets.size())); }
    MmshServer &server;
    const AsfClip &clip;
    QTimer timer;
    int fed = 0;
};

QByteArray playRequest(const QByteArray &extraHeaders = {}) {
    return "GET / HTTP/1.0\r\nAccept: */*\r\nUser-Agent: NSPlayer/7.10.0.3059\r\n"
           "Pragma: xPlayStrm=1\r\n" +
           extraHeaders + "\r\n";
}

// A viewer that reads all it gets: the response head, and each $D chunk's location and payload
// as it arrives.
struct Reader {
    explicit Reader(quint16 port, const QByteArray &request = playRequest()) {
        clock.start();
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { read(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.write(request);
    }
    void read() {
        const qint64 now = clock.elapsed();
        if (!locations.isEmpty())
            largestGap_ms = std::max(largestGap_ms, now - lastArrival_ms);
        lastArrival_ms = now;
        buffer += socket.readAll();
        if (head.isEmpty()) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            head = buffer.left(end);
            buffer.remove(0, end + 4);
        }
        while (buffer.size() >= 4 && buffer.at(0) == '$') {
            const quint16 length = qFromLittleEndian<quint16>(buffer.constData() + 2);
            if (buffer.size() < 4 + length)
                break;
            types += buffer.at(1);
            if (buffer.at(1) == 'D' && length >= 8) {
                locations.append(qFromLittleEndian<quint32>(buffer.constData() + 4));
                if (firstPayload.isEmpty())
                    firstPayload = buffer.mid(12, length - 8);
            }
            buffer.remove(0, 4 + length);
        }
    }
    bool closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }
    // The locations follow each other without a gap or a repeat.
    bool consecutive() const {
        for (qsizetype i = 1; i < locations.size(); ++i)
            if (locations.at(i) != locations.at(i - 1) + 1)
                return false;
        return true;
    }

    QTcpSocket socket;
    QElapsedTimer clock;
    QByteArray buffer;
    QByteArray head;
    QByteArray types; // chunk types in order
    QList<quint32> locations;
    QByteArray firstPayload;
    qint64 lastArrival_ms = 0;
    qint64 largestGap_ms = 0;
};

// A viewer that asks to play and never reads, with the kernel's default buffers.
int stalledViewer(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const QByteArray request = playRequest();
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::send(fd, request.constData(), size_t(request.size()), 0) != request.size()) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

class MmshServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        clip = loadClip();
        ASSERT_FALSE(clip.packets.isEmpty());
        ASSERT_NE(clip.videoStream, 0);
        QObject::connect(&server, &MmshServer::logLine,
                         [this](const QString &line) { log << line; });
        QString error;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0, &error)) << error.toStdString();
        ASSERT_TRUE(server.setHeader(clip.header, &error)) << error.toStdString();
    }
    quint16 port() const { return server.port(); }
    bool viewers(int count, int timeout_ms = 5000) {
        return QTest::qWaitFor([&] { return server.ConnectedClientCount() == count; }, timeout_ms);
    }

    AsfClip clip;
    MmshServer server;
    QStringList log;
};

// A viewer that stops reading loses its slot within seconds, while the maximum of others get
// every packet in real time and the slot goes to the next viewer.
TEST_F(MmshServerTest, AStalledViewerIsDroppedWhileTheOthersKeepUp) {
    constexpr int kOthers = 32;
    constexpr int kInterval_ms = 40; // 80 kB/s, a 650 kbit/s broadcast's pace
    server.setMaxUsers(kOthers + 1);
    Feed feed(server, clip);
    feed.timer.start(kInterval_ms);
    std::vector<std::unique_ptr<Reader>> others;
    for (int i = 0; i < kOthers; ++i)
        others.push_back(std::make_unique<Reader>(port()));
    ASSERT_TRUE(viewers(kOthers));

    const int stalled = stalledViewer(port());
    ASSERT_GE(stalled, 0);
    ASSERT_TRUE(viewers(kOthers + 1));
    QElapsedTimer sinceStalled;
    sinceStalled.start();
    Reader refused(port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.closed(); }, 5000));
    EXPECT_TRUE(refused.head.startsWith("HTTP/1.0 503")) << refused.head.toStdString();
    EXPECT_TRUE(refused.buffer.contains("maximum of 33 viewers"));

    EXPECT_TRUE(viewers(kOthers, 10000));
    EXPECT_LT(sinceStalled.elapsed(), 10000);
    EXPECT_TRUE(log.contains(QStringLiteral("broadcast: viewer dropped, too slow")));
    Reader next(port());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !next.locations.isEmpty(); }, 5000));
    ::close(stalled);

    feed.timer.stop();
    const quint32 latest = quint32(feed.fed - 1);
    const auto allHaveTheLatest = [&] {
        for (const auto &other : others)
            if (other->locations.isEmpty() || other->locations.last() != latest)
                return false;
        return true;
    };
    EXPECT_TRUE(QTest::qWaitFor(allHaveTheLatest, 5000));
    for (const auto &other : others) {
        EXPECT_TRUE(other->consecutive());
        EXPECT_LT(other->largestGap_ms, 2000);
    }
}

// The size limit holds for the request line and the headers together, however they arrive.
TEST_F(MmshServerTest, RequestSizeLimitCoversTheWholeRequest) {
    constexpr int kLimit = 16 * 1024;
    const auto padded = [](int total) {
        const QByteArray base = playRequest("X-Padding: \r\n");
        return playRequest("X-Padding: " + QByteArray(total - base.size(), 'p') + "\r\n");
    };
    const struct {
        const char *name;
        QByteArray request;
        const char *status;
    } cases[] = {
        {"17 KB request line", "GET /" + QByteArray(17000, 'a') + " HTTP/1.0\r\n\r\n", "400"},
        {"18 KB of headers", playRequest("X-Padding: " + QByteArray(18000, 'b') + "\r\n"), "400"},
        {"one byte past the limit", padded(kLimit + 1), "400"},
        {"at the limit", padded(kLimit), "200"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Reader viewer(port(), c.request);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !viewer.head.isEmpty() || viewer.closed(); }, 5000));
        EXPECT_TRUE(viewer.head.startsWith("HTTP/1.0 " + QByteArray(c.status)))
            << viewer.head.toStdString();
    }
}

// Whenever a viewer joins, the first packet it gets begins a key frame: the latest one when the
// server still has the packets since, else the next one.
TEST_F(MmshServerTest, EveryViewerStartsAtAKeyFrame) {
    int firstKey = -1;
    int secondKey = -1;
    for (int i = 0; i < clip.packets.size(); ++i) {
        if (!asf::startsKeyFrame(clip.packets.at(i), clip.videoStream))
            continue;
        (firstKey < 0 ? firstKey : secondKey) = i;
        if (secondKey >= 0)
            break;
    }
    ASSERT_EQ(firstKey, 0);
    ASSERT_GT(secondKey, 3); // more packets in the first group of pictures than are kept below
    const struct {
        const char *name;
        int before;      // packets sent before the viewer joins
        int backlog;     // packets the server keeps since a key frame
        int firstPacket; // the viewer's first
    } cases[] = {
        {"before the first packet", 0, 8192, 0},
        {"inside a group of pictures", secondKey - 1, 8192, 0},
        {"after more packets than are kept", secondKey - 1, 2, secondKey},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MmshServer::Limits limits;
        limits.maxBacklogPackets = c.backlog;
        server.setLimits(limits);
        QString error;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0, &error));
        ASSERT_TRUE(server.setHeader(clip.header, &error));
        Feed feed(server, clip);
        for (int i = 0; i < c.before; ++i)
            feed.next();
        Reader viewer(port());
        ASSERT_TRUE(viewers(1));
        while (feed.fed < clip.packets.size())
            feed.next();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return viewer.locations.size() >= clip.packets.size() - c.firstPacket; }, 5000));
        EXPECT_EQ(viewer.locations.first(), quint32(c.firstPacket));
        EXPECT_TRUE(viewer.consecutive());
        EXPECT_TRUE(asf::startsKeyFrame(viewer.firstPayload, clip.videoStream));
    }
}

} // namespace
} // namespace zuv
