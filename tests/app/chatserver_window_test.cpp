#include "support/app_fixture.h"
#include "support/chatpeer.h"

#include "chat/chatserver.h"
#include "core/playercore.h"
#include "model/program.h"

#include <QListWidget>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace zuv::test {
namespace {

QStringList rows(const QListWidget *list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

// The player's own chat server: its port, its users in the playlist panel, and a remote lock
// that reaches the settings written at exit.
TEST(PlayerChat, PortUsersAndRemoteLockInThePlayer) {
    AppFixture app;
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    app.showAndSettle();
    PlayerCore &core = form->core();

    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    EXPECT_EQ(core.tvBroadcast().startChatServer(taken.serverPort()),
              QStringLiteral("Port already in use by another ZUV Player broadcasting server..."));
    taken.close();
    ASSERT_TRUE(core.tvBroadcast().startChatServer(0).size() > 0); // no port to listen on
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    ASSERT_EQ(core.tvBroadcast().startChatServer(port), QString());

    ChatPeer peer(port);
    ASSERT_TRUE(peer.connected());
    // One message per read of the server.
    const auto say = [&](const QByteArray &message) {
        const quint64 before = core.tvBroadcast().chatServer().messagesRead();
        return peer.write(message) &&
               waitFor([&] { return core.tvBroadcast().chatServer().messagesRead() > before; });
    };
    const auto *list = form->findChild<QListWidget *>(QStringLiteral("ListBox1"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(say("CCON!Ann"));
    ASSERT_TRUE(peer.waitFor("CCON!Ann\r\n"));
    ChatPeer bob(port);
    ASSERT_TRUE(bob.connected());
    ASSERT_TRUE(bob.write("CCON!Bob"));
    ASSERT_TRUE(peer.waitFor("CCON!Ann\r\nBob\r\n"));
    EXPECT_EQ(rows(list), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
    ASSERT_TRUE(say("DISC!Ann"));
    ASSERT_TRUE(peer.waitFor("DISC!Ann"));
    EXPECT_EQ(rows(list), QStringList{QStringLiteral("Bob")});

    core.settings().remotePassword = QStringLiteral("pass word");
    core.settings().remoteChannelChange = false;
    ASSERT_TRUE(say("UNLK!pass word"));
    ASSERT_TRUE(peer.waitFor("USER!remote channel change has been enabled!"));
    EXPECT_TRUE(core.settings().remoteChannelChange);
    // Without channels in the list there is nothing to step to.
    ASSERT_TRUE(say("UP!"));
    ASSERT_TRUE(say("BCAST"));
    ASSERT_TRUE(peer.waitFor("USER!remote channel change has been enabled!"
                             "USER!\r\navailable channnels: \r\n"));

    app.close();
    app.reopenRegistry();
    const auto stored =
        ReadRegValue(*app.registry, Hive::CurrentUser,
                     settingsKeyPath() + QStringLiteral("\\VALUE79"), RegType::Dword);
    ASSERT_TRUE(stored);
    EXPECT_EQ(decodeRegDword(*stored), 1u);
}

} // namespace
} // namespace zuv::test
