#include "chat/chatserver.h"

#include "support/chatpeer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <sys/resource.h>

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
    const ChatServer::Limits limits;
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
    int cuts = 0;
    QObject::connect(&server, &ChatServer::logLine, &server, [&](const QString &line) {
        cuts += line.startsWith(QStringLiteral("chat connection cut"));
    });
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
    EXPECT_GT(cuts, 0);
    EXPECT_LE(server.users().size(), limits.maxUsers);
    for (const QString &name : server.users())
        EXPECT_LE(name.size(), limits.maxNicknameLength);

    // A newcomer after the next broadcast's reset gets the right answers.
    server.clearUsers();
    player.remoteChange = true;
    ChatPeer fresh(server.port());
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
    EXPECT_LT(residentKiB() - residentBefore, 256 * 1024);
}

} // namespace
} // namespace zuv
