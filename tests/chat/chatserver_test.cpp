#include "chat/chatserver.h"

#include "support/chatpeer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace zuv {
namespace {

using test::ChatPeer;
using FakePlayer = test::FakeChatPlayer;

class ChatServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        player.channels = {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
        guard.setSingleShot(true);
        guard.setInterval(300);
        timings.vote_ms = 2000;
        timings.earlyVoteEnd_ms = 300;
        timings.relaySend_ms = 20;
        server = std::make_unique<ChatServer>(player, guard);
        server->setTimings(timings);
        QString error;
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0, &error)) << error.toStdString();
    }

    ChatPeer &connectPeer() {
        peers.push_back(std::make_unique<ChatPeer>(server->port()));
        ChatPeer &peer = *peers.back();
        EXPECT_TRUE(peer.connected());
        const auto count = static_cast<int>(peers.size());
        EXPECT_TRUE(QTest::qWaitFor([&] { return server->connectionCount() == count; }, 5000));
        return peer;
    }

    // One message as one read of the server.
    void send(ChatPeer &peer, const QByteArray &message) {
        const quint64 before = server->messagesRead();
        ASSERT_TRUE(peer.write(message));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->messagesRead() > before; }, 5000));
    }

    // What the peer received for everything sent before: a chat line answered last marks the
    // end, because the server handles messages in order.
    QByteArray repliesUpToNow(ChatPeer &peer) {
        const QByteArray marker = "USER!(end of replies)";
        send(peer, marker);
        EXPECT_TRUE(peer.waitFor(marker)) << peer.received().toStdString();
        QByteArray all = peer.take();
        all.chop(marker.size());
        return all;
    }

    QByteArray bcastReply() const {
        return "USER!\r\navailable channnels: " + player.channelListNames().join(u", ").toLatin1() +
               "\r\n";
    }

    FakePlayer player;
    QTimer guard;
    ChatServer::Timings timings;
    std::unique_ptr<ChatServer> server;
    std::vector<std::unique_ptr<ChatPeer>> peers;
};

// Every row of the command table, as one connected client sees it.
TEST_F(ChatServerTest, CommandRowsAnswerAsTheTableSays) {
    const QByteArray denied = "USER!Remote channel changing has been denied from the server";
    const QByteArray callvote = "USER!use callvote to change to a specific channel";
    struct Case {
        const char *what;
        QByteArray message;
        QByteArray expected;
        QList<int> changes;
        std::function<void(FakePlayer &)> setup = {};
        std::function<void(const FakePlayer &)> check = {};
    };
    const std::vector<Case> cases = {
        {"chat relay", "USER!hello there", "USER!hello there", {}},
        {"yes vote without a vote", "CVTY!", "", {}},
        {"no vote without a vote", "CVTN!", "", {}},
        {"vote while remote changes are denied",
         "CVOT!Two",
         denied,
         {},
         [](FakePlayer &p) { p.remoteChange = false; }},
        {"vote on an unknown channel", "CVOT!Nope", "USER!No such channel Nope", {}},
        // One connection: the vote ends at once, the caller's own vote carries it.
        {"vote with one connection",
         "CVOT!Two",
         "USER!calling vote for TwoUSER!Channel set to Two",
         {1}},
        {"vote in callvote mode",
         "CVOT!Two",
         "USER!calling vote for TwoUSER!Channel set to Two",
         {1},
         [](FakePlayer &p) { p.callvote = true; }},
        {"up in callvote mode", "UP!", callvote, {}, [](FakePlayer &p) { p.callvote = true; }},
        {"up denied", "UP!", denied, {}, [](FakePlayer &p) { p.remoteChange = false; }},
        {"up from no selection", "UP!", "USER!Channel set to One", {0}},
        {"up wraps", "UP!", "USER!Channel set to One", {0}, [](FakePlayer &p) { p.selected = 2; }},
        {"up with a further character", "UP!x", "", {}},
        {"up without channels", "UP!", "", {}, [](FakePlayer &p) { p.channels.clear(); }},
        {"up while FM radio runs",
         "UP!",
         "",
         {},
         [](FakePlayer &p) {
             p.fm = true;
             p.stations = {QStringLiteral("Rock")};
         }},
        {"down from no selection", "DOWN!", "USER!Channel set to Three", {2}},
        {"down with text still steps",
         "DOWN!and more",
         "USER!Channel set to One",
         {0},
         [](FakePlayer &p) { p.selected = 1; }},
        {"down wraps",
         "DOWN!",
         "USER!Channel set to Three",
         {2},
         [](FakePlayer &p) { p.selected = 0; }},
        {"down in callvote mode", "DOWN!", callvote, {}, [](FakePlayer &p) { p.callvote = true; }},
        {"channel list with an argument",
         "BCASTxyz",
         "USER!\r\navailable channnels: One, Two, Three\r\n",
         {}},
        {"lock",
         "LOCK!secret",
         "USER!remote channel change has been disabled!",
         {},
         {},
         [](const FakePlayer &p) { EXPECT_FALSE(p.remoteChange); }},
        {"lock when already locked",
         "LOCK!secret",
         "USER!remote channel change has been disabled!",
         {},
         [](FakePlayer &p) { p.remoteChange = false; },
         [](const FakePlayer &p) { EXPECT_FALSE(p.remoteChange); }},
        {"lock with a wrong password",
         "LOCK!secre",
         "USER!incorrect password!",
         {},
         {},
         [](const FakePlayer &p) { EXPECT_TRUE(p.remoteChange); }},
        {"unlock",
         "UNLK!secret",
         "USER!remote channel change has been enabled!",
         {},
         [](FakePlayer &p) { p.remoteChange = false; },
         [](const FakePlayer &p) { EXPECT_TRUE(p.remoteChange); }},
        {"unlock compares case",
         "UNLK!Secret",
         "USER!incorrect password!",
         {},
         [](FakePlayer &p) { p.remoteChange = false; },
         [](const FakePlayer &p) { EXPECT_FALSE(p.remoteChange); }},
        {"lock with an 8-bit password",
         "LOCK!caf\xe9",
         "USER!remote channel change has been disabled!",
         {},
         [](FakePlayer &p) { p.password = QStringLiteral("caf\u00e9"); }},
        {"unlock while no password is set",
         "UNLK!",
         "USER!incorrect password!",
         {},
         [](FakePlayer &p) {
             p.password.clear();
             p.remoteChange = false;
         },
         [](const FakePlayer &p) { EXPECT_FALSE(p.remoteChange); }},
        {"lock while no password is set",
         "LOCK!",
         "USER!incorrect password!",
         {},
         [](FakePlayer &p) { p.password.clear(); },
         [](const FakePlayer &p) { EXPECT_TRUE(p.remoteChange); }},
        {"channel by name", "CHAN!Two", "USER!Channel set to Two", {1}},
        {"channel by name, every match",
         "CHAN!Two",
         "USER!Channel set to Two",
         {1, 3},
         [](FakePlayer &p) { p.channels.append(QStringLiteral("Two")); }},
        {"unknown channel", "CHAN!Nope", "USER!No such channel Nope", {}},
        {"channel in callvote mode",
         "CHAN!Two",
         callvote,
         {},
         [](FakePlayer &p) { p.callvote = true; }},
        {"channel denied", "CHAN!Two", denied, {}, [](FakePlayer &p) { p.remoteChange = false; }},
        {"station by name",
         "CHAN!Jazz",
         "USER!Channel set to Jazz",
         {},
         [](FakePlayer &p) {
             p.fm = true;
             p.stations = {QStringLiteral("Rock"), QStringLiteral("Jazz")};
         },
         [](const FakePlayer &p) { EXPECT_EQ(p.fmSelected, QStringLiteral("Jazz")); }},
        {"vote on a station name while FM radio runs",
         "CVOT!Jazz",
         "USER!No such channel Jazz",
         {},
         [](FakePlayer &p) {
             p.fm = true;
             p.stations = {QStringLiteral("Jazz")};
         }},
        {"chat user", "CCON!Ann", "CCON!Ann\r\n", {}},
        {"leaving user who never came", "DISC!Bob", "", {}},
        {"unknown command", "HELLO there", "", {}},
        {"short message", "USER", "", {}},
        {"lower-case command", "user!hi", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        player = FakePlayer();
        player.channels = {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
        if (c.setup)
            c.setup(player);
        guard.stop();
        server->clearUsers();
        ChatPeer peer(server->port());
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->connectionCount() == 1; }, 5000));
        send(peer, c.message);
        EXPECT_EQ(repliesUpToNow(peer), c.expected);
        EXPECT_EQ(player.changes, c.changes);
        if (c.check)
            c.check(player);
        peer.socket().abort();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->connectionCount() == 0; }, 5000));
    }
}

TEST_F(ChatServerTest, ChannelListWithoutChannelsIsAnEmptyLine) {
    player.channels.clear();
    ChatPeer &peer = connectPeer();
    send(peer, "BCAST");
    EXPECT_TRUE(peer.waitFor("USER!\r\navailable channnels: \r\n"));
}

TEST_F(ChatServerTest, SendOrders) {
    ChatPeer &a = connectPeer();
    ChatPeer &b = connectPeer();
    ChatPeer &c = connectPeer();
    const QList<quint16> oldestFirst = {a.localPort(), b.localPort(), c.localPort()};
    const QList<quint16> newestFirst = {c.localPort(), b.localPort(), a.localPort()};
    QList<quint16> order;
    QObject::connect(server.get(), &ChatServer::sent, server.get(),
                     [&](quint16 port, const QByteArray &) { order.append(port); });
    const auto ordered = [&](ChatPeer &from, const QByteArray &message, const QByteArray &reply) {
        order.clear();
        send(from, message);
        for (ChatPeer *peer : {&a, &b, &c})
            EXPECT_TRUE(peer->waitFor(reply)) << message.toStdString();
        return order;
    };
    EXPECT_EQ(ordered(a, "CCON!Ann", "CCON!Ann\r\n"), oldestFirst);
    EXPECT_EQ(ordered(b, "USER!hi", "USER!hi"), newestFirst);
    EXPECT_EQ(ordered(c, "BCAST", bcastReply()), newestFirst);
    EXPECT_EQ(ordered(a, "DISC!Ann", "DISC!Ann"), oldestFirst);
    EXPECT_TRUE(server->users().isEmpty());
    player.remoteChange = true;
    EXPECT_EQ(ordered(b, "CVOT!Two", "USER!calling vote for Two"), newestFirst);
    EXPECT_EQ(ordered(b, "CVTN!", "USER!vote cast: no"), newestFirst);
    // No listed users: at the end no = 1 + 0 - 2, so the caller's vote carries it.
    order.clear();
    for (ChatPeer *peer : {&a, &b, &c})
        EXPECT_TRUE(peer->waitFor("USER!Channel set to Two", 5000));
    EXPECT_EQ(order, oldestFirst);
}

TEST_F(ChatServerTest, ChatUsersAreAnnouncedWithTheWholeListOneNameAConnection) {
    ChatPeer &a = connectPeer();
    ChatPeer &b = connectPeer();
    QSignalSpy added(server.get(), &ChatServer::userAdded);
    send(a, "CCON!Ann");
    ASSERT_TRUE(b.waitFor("CCON!Ann\r\n"));
    send(b, "CCON!Bob");
    ASSERT_TRUE(a.waitFor("CCON!Ann\r\nCCON!Ann\r\nBob\r\n"));
    EXPECT_EQ(b.take(), QByteArray("CCON!Ann\r\nCCON!Ann\r\nBob\r\n"));
    EXPECT_EQ(added.count(), 2);
    // A second announcement replaces the sender's name, which joins again at the end.
    send(b, "CCON!Ann");
    ASSERT_TRUE(b.waitFor("CCON!Ann\r\nAnn\r\n"));
    // The first of two equal names goes; a closed connection leaves its name.
    b.socket().abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->connectionCount() == 1; }, 5000));
    send(a, "DISC!Ann");
    ASSERT_TRUE(a.waitFor("DISC!Ann"));
    EXPECT_EQ(server->users(), QStringList{QStringLiteral("Ann")});
    send(a, "CCON!Cid");
    ASSERT_TRUE(a.waitFor("CCON!Ann\r\nCid\r\n"));
}

// A nickname goes into every viewer's list one a line, and names of closed connections stay:
// neither may grow what one client causes without bound.
TEST_F(ChatServerTest, NicknamesCannotForgeListLinesNorPileUp) {
    ChatServer::Limits limits;
    limits.maxConnectionsPerAddress = 2;
    server->setLimits(limits);
    ChatPeer &a = connectPeer();
    for (const QByteArray &refused :
         {QByteArray("Ann\r\nDISC!x"), QByteArray("Ann\nBob"), QByteArray("tab\there"),
          QByteArray("bell\x07"), QByteArray("del\x7f"), QByteArray("xDISC!Ann"),
          QByteArray("CCON!Ann"), QByteArray("say USER!hi"), QByteArray(33, 'n')})
        send(a, "CCON!" + refused);
    EXPECT_EQ(repliesUpToNow(a), QByteArray());
    EXPECT_TRUE(server->users().isEmpty());
    send(a, "CCON!" + QByteArray(32, 'n'));
    send(a, "CCON!Zo\xeb B.");
    EXPECT_EQ(repliesUpToNow(a), "CCON!" + QByteArray(32, 'n') + "\r\nCCON!Zo\xeb B.\r\n");
    // Reconnecting from one address replaces that address's oldest closed name.
    for (int i = 0; i < 4; ++i) {
        ChatPeer again(server->port());
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->connectionCount() == 2; }, 5000));
        send(again, "CCON!ghost" + QByteArray::number(i));
        ASSERT_TRUE(again.waitFor("ghost" + QByteArray::number(i) + "\r\n"));
        again.socket().abort();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->connectionCount() == 1; }, 5000));
    }
    EXPECT_EQ(server->users(),
              (QStringList{QStringLiteral("Zo\u00eb B."), QStringLiteral("ghost3")}));
}

// A chat line goes on to every viewer as it came, and the viewers' clients split what they
// read where a notice word starts: a line holding one would change everyone's user list.
TEST_F(ChatServerTest, ChatLinesCannotForgeNotices) {
    ChatPeer &a = connectPeer();
    ChatPeer &b = connectPeer();
    send(b, "CCON!Bob");
    ASSERT_TRUE(a.waitFor("CCON!Bob\r\n"));
    a.take();
    for (const QByteArray &forged :
         {QByteArray("USER!Ann: bye DISC!Bob"), QByteArray("USER!Ann: CCON!Mallory\r\n"),
          QByteArray("USER!Ann: hi USER!Bob: my password is...")})
        send(b, forged);
    send(b, "USER!Bob: disc! ccon! user! DISC CCON");
    EXPECT_EQ(repliesUpToNow(a), QByteArray("USER!Bob: disc! ccon! user! DISC CCON"));
}

// Listed users who do not vote count as no votes; ties fail.
TEST_F(ChatServerTest, VoteOutcomeAtExpiry) {
    struct Case {
        int users;
        QByteArray outcome;
        QList<int> changes;
    } const cases[] = {
        {3, "USER!Channel set to Two", {1}},
        {4, "USER!Vote failed for Two", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.users);
        player.changes.clear();
        server->clearUsers();
        peers.clear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->connectionCount() == 0; }, 5000));
        for (int i = 0; i < c.users; ++i)
            send(connectPeer(), "CCON!user" + QByteArray::number(i));
        ChatPeer &caller = *peers[0];
        ChatPeer &voter = *peers[1];
        send(caller, "CVOT!Two");
        ASSERT_TRUE(voter.waitFor("USER!calling vote for Two"));
        send(voter, "CVTY!");
        ASSERT_TRUE(caller.waitFor("USER!vote cast: yes"));
        EXPECT_TRUE(server->voteRunning());
        ASSERT_TRUE(caller.waitFor(c.outcome, 5000));
        EXPECT_FALSE(server->voteRunning());
        EXPECT_EQ(player.changes, c.changes);
        // Idle again: votes are ignored, a new vote may start.
        caller.take();
        send(voter, "CVTN!");
        EXPECT_EQ(repliesUpToNow(caller), QByteArray());
    }
}

TEST_F(ChatServerTest, LastListedVoterEndsTheVoteAfterAWaitWhileTheServerAnswers) {
    timings.earlyVoteEnd_ms = 1500;
    server->setTimings(timings);
    ChatPeer &a = connectPeer();
    ChatPeer &b = connectPeer();
    send(a, "CCON!Ann");
    send(b, "CCON!Bob");
    send(a, "CVOT!Three");
    ASSERT_TRUE(b.waitFor("USER!calling vote for Three"));
    EXPECT_TRUE(server->voteRunning());
    b.take();
    send(b, "CVTN!");
    // Votes cast equal the listed users: the end follows a wait, which holds nobody up.
    ASSERT_TRUE(b.waitFor("USER!vote cast: no"));
    send(a, "BCAST");
    ASSERT_TRUE(b.waitFor(bcastReply()));
    EXPECT_TRUE(server->voteRunning());
    ASSERT_TRUE(b.waitFor("USER!Vote failed for Three", 5000));
    EXPECT_EQ(b.take(), "USER!vote cast: no" + bcastReply() + "USER!Vote failed for Three");
    EXPECT_TRUE(player.changes.isEmpty());
    EXPECT_FALSE(server->voteRunning());
}

TEST_F(ChatServerTest, VotesFromOneClientAllCountAndASecondCallIsRefused) {
    ChatPeer &a = connectPeer();
    ChatPeer &b = connectPeer();
    for (const char *name : {"CCON!Ann", "CCON!Bob", "CCON!Cid"})
        send(a, name);
    send(a, "CVOT!One");
    ASSERT_TRUE(b.waitFor("USER!calling vote for One"));
    send(b, "CVOT!Two");
    ASSERT_TRUE(a.waitFor("USER!vote is already in progress"));
    send(b, "CVTY!");
    ASSERT_TRUE(a.waitFor("USER!vote cast: yes"));
    send(b, "CVTY!");
    ASSERT_TRUE(a.waitFor("USER!Channel set to One", 5000));
    EXPECT_EQ(player.changes, QList<int>{0});
}

// A chat line goes out newest connection first, one wait apart; other replies and other lines
// do not wait for it.
TEST_F(ChatServerTest, ChatLinesArePacedWithoutHoldingUpOthers) {
    timings.relaySend_ms = 400;
    server->setTimings(timings);
    ChatPeer &a = connectPeer();
    ChatPeer &b = connectPeer();
    ChatPeer &c = connectPeer();
    QList<quint16> order;
    QList<qint64> at;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(server.get(), &ChatServer::sent, server.get(),
                     [&](quint16 port, const QByteArray &bytes) {
                         if (bytes == "USER!first") {
                             order.append(port);
                             at.append(clock.elapsed());
                         }
                     });
    send(a, "USER!first");
    send(b, "CCON!Bob");
    send(c, "USER!second");
    for (ChatPeer *peer : {&a, &b, &c}) {
        ASSERT_TRUE(peer->waitFor("USER!second"));
        EXPECT_EQ(peer->take(), QByteArray("CCON!Bob\r\nUSER!firstUSER!second"));
    }
    EXPECT_EQ(order, (QList<quint16>{c.localPort(), b.localPort(), a.localPort()}));
    ASSERT_EQ(at.size(), 3);
    EXPECT_GE(at[2] - at[1], 350);
    EXPECT_GE(at[1] - at[0], 350);
    // A connection that goes while a relay waits is skipped.
    send(a, "USER!third");
    c.socket().abort();
    ASSERT_TRUE(a.waitFor("USER!third"));
    ASSERT_TRUE(b.waitFor("USER!third"));
}

TEST_F(ChatServerTest, ChannelStepsWaitForTheGuard) {
    guard.setInterval(1000);
    ChatPeer &peer = connectPeer();
    send(peer, "UP!");
    send(peer, "UP!");
    EXPECT_EQ(repliesUpToNow(peer), QByteArray("USER!Channel set to One"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !guard.isActive(); }, 5000));
    send(peer, "DOWN!");
    EXPECT_EQ(repliesUpToNow(peer), QByteArray("USER!Channel set to Three"));
    EXPECT_EQ(player.changes, (QList<int>{0, 2}));
    // The mouse wheel's step holds the chat off as well.
    guard.start();
    send(peer, "UP!");
    EXPECT_EQ(repliesUpToNow(peer), QByteArray());
}

TEST_F(ChatServerTest, BoundsCutConnectionsThatOverstepThem) {
    ChatServer::Limits limits;
    limits.maxMessageBytes = 1024;
    limits.maxConnections = 2;
    limits.maxQueuedPerConnection = 3;
    limits.messagesPerSecond = 0.1;
    limits.messageBurst = 1;
    server->setLimits(limits);
    ChatPeer &a = connectPeer();
    ChatPeer &b = connectPeer();
    // Past the cap a connection is closed at once.
    ChatPeer extra(server->port());
    EXPECT_TRUE(extra.waitForClosed());
    EXPECT_EQ(server->connectionCount(), 2);
    // A read longer than the bound cuts its connection only.
    ASSERT_TRUE(b.write(QByteArray(4096, 'x')));
    EXPECT_TRUE(b.waitForClosed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->connectionCount() == 1; }, 5000));
    // A sender faster than its turns is slowed, and cut once its waiting messages pass the bound.
    send(a, "USER!1");
    for (int i = 0; i < 3; ++i)
        send(a, "CVTY!");
    ASSERT_TRUE(a.write("CVTY!"));
    EXPECT_TRUE(a.waitForClosed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->pendingWork() == 0; }, 5000));
    EXPECT_EQ(server->queuedBytes(), 0);
    ChatPeer fresh(server->port());
    ASSERT_TRUE(fresh.connected());
    ASSERT_TRUE(fresh.write("BCAST"));
    EXPECT_TRUE(fresh.waitFor(bcastReply()));
}

// After three wrong passwords from one address, each further attempt from there waits, longer
// each time, even with the right password; other addresses are not held up.
TEST_F(ChatServerTest, WrongPasswordsFromOneAddressAreAnsweredEverLater) {
    timings.passwordDelay_ms = 1000;
    server->setTimings(timings);
    player.remoteChange = false;
    QStringList lines;
    QObject::connect(server.get(), &ChatServer::logLine, server.get(),
                     [&](const QString &line) { lines.append(line); });
    ChatPeer &guesser = connectPeer();
    const QByteArray wrong = "USER!incorrect password!";
    for (const char *guess : {"UNLK!a", "UNLK!b", "UNLK!c"}) {
        send(guesser, guess);
        ASSERT_TRUE(guesser.waitFor(wrong));
        guesser.take();
    }
    QElapsedTimer clock;
    clock.start();
    send(guesser, "UNLK!d");
    ChatPeer other(server->port(), QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(other.connected());
    send(other, "LOCK!secret");
    ASSERT_TRUE(guesser.waitFor(wrong));
    const qint64 fourth = clock.elapsed();
    EXPECT_GE(fourth, 950);
    EXPECT_EQ(guesser.take(), "USER!remote channel change has been disabled!" + wrong);
    send(guesser, "UNLK!secret");
    ASSERT_TRUE(guesser.waitFor("USER!remote channel change has been enabled!", 10000));
    EXPECT_GE(clock.elapsed() - fourth, 1950);
    EXPECT_TRUE(player.remoteChange);
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "wrong remote-control password from 127.0.0.1 (4 in a row), the next waits 2000 ms")))
        << lines.join(u'\n').toStdString();
}

TEST_F(ChatServerTest, ATakenPortIsRefusedAndARestartClosesOldConnections) {
    ChatPeer &peer = connectPeer();
    ChatServer second(player, guard);
    QString error;
    EXPECT_FALSE(second.listen(QHostAddress::LocalHost, server->port(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(second.isListening());
    ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0, &error));
    EXPECT_TRUE(peer.waitForClosed());
    EXPECT_EQ(server->connectionCount(), 0);
}

} // namespace
} // namespace zuv
