#include "chat/chatserver.h"

#include "support/chatpeer.h"
#include "support/residentsize.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace zuv {
namespace {

using test::ChatPeer;

qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

QByteArray randomMessage(QRandomGenerator &random) {
    static const QByteArray words[] = {"USER!", "CVTY!", "CVTN!", "CVOT!", "UP!",   "DOWN!",
                                       "BCAST", "LOCK!", "UNLK!", "CHAN!", "CCON!", "DISC!"};
    const auto pick = [&](int n) { return static_cast<int>(random.bounded(n)); };
    switch (pick(10)) {
    case 0: // a read far past the bound
        return QByteArray(100 * 1024 + pick(64 * 1024), 'A' + static_cast<char>(pick(26)));
    case 1:
    case 2: { // random bytes
        QByteArray bytes(1 + pick(300), Qt::Uninitialized);
        for (char &b : bytes)
            b = static_cast<char>(pick(256));
        return bytes;
    }
    case 3: // half a command word
        return words[pick(12)].left(1 + pick(4));
    default: { // a command with a random argument
        QByteArray message = words[pick(12)];
        QByteArray argument(pick(40), Qt::Uninitialized);
        for (char &b : argument)
            b = static_cast<char>(32 + pick(200));
        if (pick(4) == 0)
            argument = pick(2) ? QByteArray("One") : QByteArray("Two");
        return message + argument;
    }
    }
}

// Many connections and random traffic on loopback: the server keeps its bounds and still
// answers a newcomer correctly.
TEST(ChatServerLoad, ManyConnectionsAndRandomMessages) {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 2600 && files.rlim_max >= 2600) {
        files.rlim_cur = 2600;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur < 2600)
        GTEST_SKIP() << "needs 2600 open files";

    test::FakeChatPlayer player;
    player.channels = {QStringLiteral("One"), QStringLiteral("Two")};
    player.password = QStringLiteral("k3y-only-the-test-knows");
    QTimer guard;
    guard.setSingleShot(true);
    guard.setInterval(5);
    ChatServer server(player, guard);
    ChatServer::Timings timings;
    timings.vote_ms = 100;
    timings.earlyVoteEnd_ms = 5;
    timings.relaySend_ms = 0;
    server.setTimings(timings);
    // Everything comes from one address here, as fast as the test can send it.
    ChatServer::Limits limits;
    limits.maxConnectionsPerAddress = limits.maxConnections;
    limits.messagesPerSecond = 0;
    server.setLimits(limits);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const QDeadlineTimer deadline(120'000);
    const qint64 residentBefore = residentKiB();

    // 1000 connections: the cap holds, the rest are closed at once.
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < 1000; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, server.port());
        sockets.push_back(std::move(socket));
        if (i % 50 == 49)
            QTest::qWait(1);
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            int open = 0;
            for (const auto &s : sockets)
                open += s->state() != QAbstractSocket::UnconnectedState;
            return open == limits.maxConnections &&
                   server.connectionCount() == limits.maxConnections;
        },
        30'000));
    sockets.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 0; }, 30'000));

    // 10 000 random messages from 24 clients; a client that is cut comes back.
    QRandomGenerator random(20261215);
    std::vector<std::unique_ptr<QTcpSocket>> clients(24);
    const auto ensure = [&](std::unique_ptr<QTcpSocket> &client) {
        if (client && client->state() == QAbstractSocket::ConnectedState)
            return true;
        client = std::make_unique<QTcpSocket>();
        QTcpSocket *raw = client.get();
        QObject::connect(raw, &QTcpSocket::readyRead, raw, [raw] { raw->readAll(); });
        raw->connectToHost(QHostAddress::LocalHost, server.port());
        return raw->waitForConnected(5000);
    };
    int sent = 0;
    while (sent < 10'000 && !deadline.hasExpired()) {
        std::unique_ptr<QTcpSocket> &client = clients[random.bounded(24u)];
        if (!ensure(client))
            continue;
        client->write(randomMessage(random));
        ++sent;
        if (sent % 20 == 0)
            QTest::qWait(1);
        EXPECT_LE(server.connectionCount(), limits.maxConnections);
        EXPECT_LE(server.queuedBytes(), limits.maxQueuedBytes);
    }
    EXPECT_EQ(sent, 10'000);
    clients.clear();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return server.connectionCount() == 0 && server.pendingWork() == 0 &&
                   !server.voteRunning();
        },
        30'000));
    EXPECT_EQ(server.queuedBytes(), 0);
    // The traffic reached the server, and the oversized reads were cut.
    EXPECT_GT(server.messagesRead(), 1000u);
    EXPECT_GT(server.connectionsCut(), 0u);
    EXPECT_LE(server.users().size(), limits.maxUsers);
    for (const QString &name : server.users())
        EXPECT_LE(name.size(), limits.maxNicknameLength);

    // A newcomer after the next broadcast's reset gets the right answers (from another address:
    // the random guesses have made this one's wait for a password answer long).
    server.clearUsers();
    player.remoteChange = true;
    ChatPeer fresh(server.port(), QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(fresh.connected());
    for (const auto &[message, reply] : std::initializer_list<std::pair<QByteArray, QByteArray>>{
             {"CCON!Fresh", "CCON!Fresh\r\n"},
             {"BCAST", "USER!\r\navailable channnels: One, Two\r\n"},
             {"CHAN!Two", "USER!Channel set to Two"},
             {"LOCK!guess", "USER!incorrect password!"},
             {"USER!still here", "USER!still here"}}) {
        ASSERT_TRUE(fresh.write(message));
        EXPECT_TRUE(fresh.waitFor(reply)) << message.toStdString();
        EXPECT_EQ(fresh.take(), reply);
    }
    // Bounded: what is left is the allocator's, not one copy per message.
    if (test::kResidentSizeIsBounded) {
        EXPECT_LT(residentKiB() - residentBefore, 256 * 1024);
    }
}

// A raw connection from a given loopback address that reads and drops what it gets.
std::unique_ptr<QTcpSocket> connectFrom(const QString &from, quint16 port) {
    auto socket = std::make_unique<QTcpSocket>();
    QTcpSocket *raw = socket.get();
    QObject::connect(raw, &QTcpSocket::readyRead, raw, [raw] { raw->readAll(); });
    raw->bind(QHostAddress(from));
    raw->connectToHost(QHostAddress::LocalHost, port);
    return socket;
}

// Connects `count` more from `from`, a batch at a time so that none waits for a retried SYN.
void connectMany(std::vector<std::unique_ptr<QTcpSocket>> &sockets, const QString &from, int count,
                 quint16 port) {
    while (count > 0) {
        const std::size_t first = sockets.size();
        for (int i = 0; i < std::min(count, 32); ++i)
            sockets.push_back(connectFrom(from, port));
        count -= 32;
        (void)QTest::qWaitFor(
            [&] {
                return std::all_of(sockets.begin() + static_cast<std::ptrdiff_t>(first),
                                   sockets.end(), [](const auto &s) {
                                       return s->state() == QAbstractSocket::ConnectedState ||
                                              s->state() == QAbstractSocket::UnconnectedState;
                                   });
            },
            5000);
    }
}

int openCount(const std::vector<std::unique_ptr<QTcpSocket>> &sockets) {
    int open = 0;
    for (const auto &s : sockets)
        open += s->state() == QAbstractSocket::ConnectedState;
    return open;
}

// Asks for the channel list and waits for the answer among whatever else arrives; the time it
// took, or -1.
qint64 askChannels(ChatPeer &viewer, const QByteArray &reply) {
    viewer.take();
    QElapsedTimer clock;
    clock.start();
    if (!viewer.write("BCAST") ||
        !QTest::qWaitFor([&] { return viewer.received().contains(reply); }, 10'000))
        return -1;
    return clock.elapsed();
}

struct LoadFixture {
    LoadFixture() {
        player.channels = {QStringLiteral("One"), QStringLiteral("Two")};
        guard.setSingleShot(true);
    }
    test::FakeChatPlayer player;
    QTimer guard;
    const QByteArray reply = "USER!\r\navailable channnels: One, Two\r\n";
};

// Sixty connections, each from its own address, send chat lines ten times faster than allowed
// and come back when cut; a viewer's questions are answered within a second all the while.
TEST(ChatServerLoad, AViewerIsAnsweredWithinASecondWhileSixtyConnectionsFlood) {
    LoadFixture f;
    ChatServer server(f.player, f.guard);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    std::vector<std::unique_ptr<QTcpSocket>> flooders(60);
    const auto floodAddress = [](std::size_t i) { return QStringLiteral("127.0.1.%1").arg(i + 1); };
    for (std::size_t i = 0; i < flooders.size(); ++i)
        flooders[i] = connectFrom(floodAddress(i), server.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 60; }, 10'000));
    QTimer flood;
    flood.setInterval(20);
    QObject::connect(&flood, &QTimer::timeout, &flood, [&] {
        for (std::size_t i = 0; i < flooders.size(); ++i) {
            QTcpSocket &socket = *flooders[i];
            if (socket.state() == QAbstractSocket::ConnectedState)
                socket.write("USER!spam spam spam");
            else if (socket.state() == QAbstractSocket::UnconnectedState)
                flooders[i] = connectFrom(floodAddress(i), server.port());
        }
    });
    flood.start();

    ChatPeer viewer(server.port(), QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(viewer.connected());
    ASSERT_TRUE(viewer.write("CCON!Viewer"));
    qint64 worst = 0;
    int answered = 0;
    const QDeadlineTimer end(3000);
    while (!end.hasExpired()) {
        const qint64 took = askChannels(viewer, f.reply);
        ASSERT_GE(took, 0) << "no answer";
        worst = std::max(worst, took);
        ++answered;
        QTest::qWait(250);
    }
    flood.stop();
    EXPECT_LT(worst, 1000);
    EXPECT_GE(answered, 4);
    EXPECT_GT(server.connectionsCut(), 0u); // the flooders were slowed, then cut
    // The viewer's own chat line waits for one turn among the senders, not behind their lines.
    ASSERT_TRUE(viewer.write("USER!still here"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return viewer.received().contains("USER!still here"); }, 15'000));
}

// 256 connections that never join: the server cuts them after the time-out, and holds only a
// few from one address meanwhile; a viewer is answered within a second.
TEST(ChatServerLoad, IdleConnectionsDoNotLockViewersOut) {
    LoadFixture f;
    ChatServer server(f.player, f.guard);
    ChatServer::Timings timings;
    timings.announce_ms = 2000;
    server.setTimings(timings);
    const ChatServer::Limits limits;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    // From 32 addresses they fill every place, until the time-out.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int address = 1; address <= 32; ++address)
        connectMany(idle, QStringLiteral("127.0.3.%1").arg(address),
                    limits.maxConnectionsPerAddress, server.port());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.connectionCount() == limits.maxConnections; }, 10'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 0; }, 10'000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return openCount(idle) == 0; }, 5000));
    idle.clear();
    ChatPeer viewer(server.port(), QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(viewer.connected());
    ASSERT_TRUE(viewer.write("CCON!Viewer"));
    const qint64 first = askChannels(viewer, f.reply);
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 1000);

    // From one address all 256 at once: a few stay, the rest are closed at once.
    connectMany(idle, QStringLiteral("127.0.0.1"), 256, server.port());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return server.connectionCount() == 1 + limits.maxConnectionsPerAddress &&
                   openCount(idle) == limits.maxConnectionsPerAddress;
        },
        10'000))
        << server.connectionCount();
    ChatPeer second(server.port(), QHostAddress(QStringLiteral("127.0.0.3")));
    ASSERT_TRUE(second.connected());
    const qint64 took = askChannels(second, f.reply);
    EXPECT_GE(took, 0);
    EXPECT_LT(took, 1000);
    // The viewer that joined outlives the time-out; the one that only asked is cut at its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return openCount(idle) == 0; }, 10'000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !second.connected(); }, 10'000));
    EXPECT_TRUE(viewer.connected());
}

// The descriptors run out just as a viewer connects; once they are back the server takes it
// and answers within a second.
TEST(ChatServerLoad, AcceptsAgainOnceTheDescriptorsComeBack) {
#ifdef ZUV_SANITIZE
    // The sanitizer runtime opens a pipe to check memory on a virtual call; with no descriptor
    // left it reports every object as broken.
    GTEST_SKIP() << "needs free descriptors for the sanitizer runtime";
#endif
    LoadFixture f;
    ChatServer server(f.player, f.guard);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    // A low limit makes running out cheap.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = 0;
    for (const QString &name :
         QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
        highest = std::max(highest, name.toInt());
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_max, static_cast<rlim_t>(highest) + 64);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        fillers.push_back(fd);
    const int why = errno;
    const auto giveBack = [&] {
        for (const int fd : fillers)
            ::close(fd);
        fillers.clear();
        setrlimit(RLIMIT_NOFILE, &saved);
    };
    ASSERT_EQ(why, EMFILE);
    ASSERT_FALSE(fillers.empty());
    ::close(fillers.back()); // one left, for the viewer's own end
    fillers.pop_back();

    ChatPeer viewer(server.port());
    const bool connected = viewer.connected();
    QTest::qWait(600); // the server tries, and fails, to take it
    const int takenMeanwhile = server.connectionCount();
    giveBack();
    ASSERT_TRUE(connected);
    EXPECT_EQ(takenMeanwhile, 0);

    const qint64 took = askChannels(viewer, f.reply);
    EXPECT_GE(took, 0);
    EXPECT_LT(took, 1000);
    ChatPeer later(server.port());
    ASSERT_TRUE(later.connected());
    const qint64 laterTook = askChannels(later, f.reply);
    EXPECT_GE(laterTook, 0);
    EXPECT_LT(laterTook, 1000);
}

} // namespace
} // namespace zuv
