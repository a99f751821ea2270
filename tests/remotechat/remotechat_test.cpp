#include "chat/chatserver.h"
#include "chat/remotechat.h"
#include "platform/registry.h"
#include "remotechat/chatclient.h"
#include "remotechat/clientsettings.h"

#include "support/chatpeer.h"
#include "support/recordingshell.h"
#include "support/xvfb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

namespace zuv {
namespace {

using test::ChatPeer;

TEST(ChatClientNotices, OneReadSplitsWhereANoticeWordBegins) {
    struct Case {
        QByteArray read;
        QList<QByteArray> notices;
    } const cases[] = {
        {"USER!hello", {"USER!hello"}},
        {"USER!calling vote for TwoUSER!Channel set to Two",
         {"USER!calling vote for Two", "USER!Channel set to Two"}},
        {"CCON!Ann\r\nBob\r\nDISC!AnnUSER!x", {"CCON!Ann\r\nBob\r\n", "DISC!Ann", "USER!x"}},
        {"USER!", {"USER!"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.read.toStdString());
        EXPECT_EQ(ChatClient::splitNotices(c.read), c.notices);
    }
}

// Installed, the client sits beside the executable, not in the program folder.
TEST(RemoteChatLauncherPlace, ProgramFolderFirstThenBesideTheExecutable) {
    QTemporaryDir programFolder;
    QTemporaryDir binFolder;
    const auto makeClient = [](const QString &folder) {
        QFile file(QDir(folder).filePath(QStringLiteral("zuvremotechat")));
        return file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n") > 0;
    };
    ASSERT_TRUE(makeClient(binFolder.path()));
    auto registry = RegistryStore::openInMemory();
    RecordingShell shell;
    RemoteChatLauncher launcher(*registry, shell, programFolder.path(), binFolder.path());
    ASSERT_TRUE(launcher.launch(QStringLiteral("mms://10.0.0.7:2032")));
    ASSERT_EQ(shell.calls().size(), 1);
    EXPECT_EQ(shell.calls()[0].target,
              QDir(binFolder.path()).filePath(QStringLiteral("zuvremotechat")));
    EXPECT_EQ(ReadRegText(*registry, Hive::CurrentUser,
                          QStringLiteral("Software\\Marlowen\\ZUVRemote\\VALUE2")),
              QStringLiteral("10.0.0.7"));
    ASSERT_TRUE(makeClient(programFolder.path()));
    EXPECT_EQ(launcher.programPath(),
              QDir(programFolder.path()).filePath(QStringLiteral("zuvremotechat")));
}

class ChatClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        player.channels = {QStringLiteral("News"), QStringLiteral("Sport, Live"),
                           QStringLiteral("Music")};
        guard.setSingleShot(true);
        guard.setInterval(500);
        ChatServer::Timings timings;
        timings.vote_ms = 3000;
        timings.earlyVoteEnd_ms = 100;
        timings.relaySend_ms = 5;
        server.setTimings(timings);
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }

    test::FakeChatPlayer player;
    QTimer guard;
    ChatServer server{player, guard};
};

TEST_F(ChatClientTest, TwoViewersChatListAndChangeChannels) {
    ChatClient ann;
    ChatClient bob;
    ann.setSendGap(30);
    bob.setSendGap(30);
    QStringList annLines;
    QStringList bobLines;
    QObject::connect(&ann, &ChatClient::chatLine, &ann,
                     [&](const QString &l) { annLines.append(l); });
    QObject::connect(&bob, &ChatClient::chatLine, &bob,
                     [&](const QString &l) { bobLines.append(l); });
    ann.connectToServer(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("Ann"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ann.users() == QStringList{QStringLiteral("Ann")}; }, 5000));
    bob.connectToServer(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("Bob"));
    const QStringList both = {QStringLiteral("Ann"), QStringLiteral("Bob")};
    ASSERT_TRUE(QTest::qWaitFor([&] { return ann.users() == both && bob.users() == both; }, 5000));
    // The list from the server, names with a comma and a blank cut where the server joins them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bob.channels().size() == 4; }, 5000));
    EXPECT_EQ(bob.channels(), (QStringList{QStringLiteral("News"), QStringLiteral("Sport"),
                                           QStringLiteral("Live"), QStringLiteral("Music")}));
    EXPECT_TRUE(bobLines.isEmpty()); // the channel lists are no chat lines

    ann.sendChat(QStringLiteral("hello"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return bobLines.contains(QStringLiteral("Ann: hello")); }, 5000));
    bob.changeChannel(QStringLiteral("Music"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return annLines.contains(QStringLiteral("Channel set to Music")); }, 5000));
    EXPECT_EQ(player.changes, QList<int>{2});
    ann.lock(QStringLiteral("secret"));
    ann.nextChannel();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return bobLines.contains(
                QStringLiteral("Remote channel changing has been denied from the server"));
        },
        5000));
    EXPECT_TRUE(bobLines.contains(QStringLiteral("remote channel change has been disabled!")));
    ann.unlock(QStringLiteral("secret"));
    ann.callVote(QStringLiteral("News"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return bobLines.contains(QStringLiteral("calling vote for News")); }, 5000));
    bob.vote(true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return annLines.contains(QStringLiteral("Channel set to News")); }, 5000));
    EXPECT_EQ(player.changes, (QList<int>{2, 0}));

    QSignalSpy gone(&bob, &ChatClient::connectedChanged);
    bob.disconnectFromServer();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ann.users() == QStringList{QStringLiteral("Ann")}; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gone.isEmpty(); }, 5000));
    EXPECT_FALSE(bob.isConnected());
    EXPECT_EQ(server.users(), QStringList{QStringLiteral("Ann")});
}

// The program as a viewer starts it: server and start flag from its key, the nickname typed
// last; a line typed into it reaches another viewer, and closing it says goodbye.
TEST_F(ChatClientTest, ProgramJoinsFromItsKeyAndItsLineReachesAnotherViewer) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is needed";
    test::XvfbServer x;
    ASSERT_TRUE(x.isRunning());
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config/zuvplayer"))));
    {
        auto registry =
            RegistryStore::open(home.filePath(QStringLiteral("config/zuvplayer/registry.sqlite")));
        ASSERT_TRUE(registry.store);
        ChatWindow::Start start;
        start.host = QStringLiteral("127.0.0.1");
        start.port = server.port();
        start.nickname = QStringLiteral("Viewer");
        ASSERT_TRUE(writeClientSettings(*registry.store, start));
        ASSERT_TRUE(WriteRegNumber(*registry.store, Hive::CurrentUser,
                                   QStringLiteral("Software\\Marlowen\\ZUVRemote\\VALUE4"), 1));
    }
    ChatPeer other(server.port());
    ASSERT_TRUE(other.write("CCON!Other"));
    ASSERT_TRUE(other.waitFor("CCON!Other\r\n"));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(ZUV_REMOTECHAT_EXE), {});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(other.waitFor("CCON!Other\r\nViewer\r\n", 20000)) << other.received().toStdString();
    EXPECT_EQ(server.users(), (QStringList{QStringLiteral("Other"), QStringLiteral("Viewer")}));

    const auto xdotool = [&](const QStringList &arguments) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), arguments);
        return QTest::qWaitFor([&] { return tool.state() == QProcess::NotRunning; }, 10000) &&
               tool.exitCode() == 0;
    };
    ASSERT_TRUE(xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                         QStringLiteral("--name"), QStringLiteral("ZUV Remote Chat"),
                         QStringLiteral("windowfocus"), QStringLiteral("--sync")}));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                         QStringLiteral("hi from linux")}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    EXPECT_TRUE(other.waitFor("USER!Viewer: hi from linux", 10000))
        << other.received().toStdString();

    program.terminate(); // SIGTERM closes the window as the user would
    EXPECT_TRUE(other.waitFor("DISC!Viewer", 10000)) << other.received().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(server.users(), QStringList{QStringLiteral("Other")});
}

} // namespace
} // namespace zuv
