#include "support/app_fixture.h"
#include "support/chatpeer.h"
#include "support/clips.h"

#include "app/secondarywindows.h"
#include "app/videodisplay.h"
#include "capture/channelunit.h"
#include "chat/chatserver.h"
#include "core/playercore.h"
#include "model/program.h"
#include "platform/videorenderer.h"

#include <QListWidget>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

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

// Outside TV and the TV broadcasts a channel change notes the channel (list, status text) but
// leaves the picture of what plays: a viewer's change after the broadcast ended, while a file
// plays, and an arrow key's step while a hand-built (custom) graph plays a file.
TEST(ChannelPicture, ViewersAndKeysOutsideTheCardLeaveTheFilesPicture) {
    AppFixture app;
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    SecondaryWindows::create(form);
    app.showAndSettle();
    PlayerCore &core = form->core();
    ChannelUnit &channels = core.channels();
    channels.setSetupEntries({u"Washed | 175.25"_s, u"Plain | 224.25"_s});
    ASSERT_TRUE(channels.CanaleREG());
    ChannelRecord washed;
    washed.channel_name = u"Washed"_s;
    washed.channel_brightness = 9000;
    channels.table().NewTable();
    channels.table().records() = {washed};
    core.settings().remoteChannelChange = true;
    const QString file = clip(ClipKind::VideoWithAudio);
    ASSERT_TRUE(playFileAndWait(form, file));
    const VideoRenderer &picture = form->display().overlayRenderer();
    const ColorControl before = picture.colorControl();

    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    ASSERT_EQ(core.tvBroadcast().startChatServer(port), QString());
    ChatPeer viewer(port);
    ASSERT_TRUE(viewer.connected());
    ASSERT_TRUE(viewer.write("CCON!Ann"));
    ASSERT_TRUE(viewer.waitFor("CCON!Ann\r\n"));
    ASSERT_TRUE(viewer.write("CHAN!Washed"));
    EXPECT_TRUE(viewer.waitFor("USER!Channel set to Washed")) << viewer.received().toStdString();
    EXPECT_EQ(channels.selectedIndex(), 0);
    EXPECT_EQ(core.statusPanel(0), u"Washed"_s);
    EXPECT_EQ(picture.colorControl(), before);
    ASSERT_TRUE(viewer.write("UP!"));
    EXPECT_TRUE(viewer.waitFor("USER!Channel set to Plain")) << viewer.received().toStdString();
    EXPECT_EQ(channels.selectedIndex(), 1);
    EXPECT_EQ(core.source().mode(), SourceMode::Normal);

    bool opened = false;
    core.playback().file->PlayFile2(file, [&](bool playing) { opened = playing; });
    ASSERT_TRUE(waitFor([&] { return opened; }, 20000));
    ASSERT_EQ(core.source().mode(), SourceMode::Custom);
    QTest::keyClick(form, Qt::Key_Right);
    EXPECT_EQ(channels.selectedIndex(), 0);
    EXPECT_EQ(picture.colorControl(), before);
}

} // namespace
} // namespace zuv::test
