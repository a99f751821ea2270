// A viewer's chat client changes the channel of a live TV broadcast from the simulated card.
#include "support/app_fixture.h"
#include "support/chatpeer.h"
#include "support/loopback.h"

#include "broadcast/broadcaster.h"
#include "capture/capturedevice.h"
#include "capture/channeltuner.h"
#include "capture/channelunit.h"
#include "core/playercore.h"
#include "core/settings.h"
#include "platform/filtergraph.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::test;

namespace {

TEST(ChatBroadcast, ViewerChangesTheBroadcastsChannelByName) {
    AppFixture app;
    PlayerCore core(app.services, {QStringLiteral("--simulated-devices")});
    core.captureDevices().enumerateCaptureDevices();
    core.captureDevices().OnSelectDevice(0);
    core.captureDevices().OnSelectDevice2(0);
    core.settings().broadcastPort = QString::number(freePort());
    const quint16 chatPort = freePort();
    core.settings().chatPort = QString::number(chatPort);
    core.settings().remoteChannelChange = true;
    core.broadcaster().setListenAddress(QHostAddress::LocalHost);
    // Two stations of the simulated card, named in Channel Setup.
    ChannelUnit &channels = core.channels();
    channels.setSetupEntries(
        {QStringLiteral("ZUV One | 175.25"), QStringLiteral("ZUV Two | 224.25")});
    ASSERT_TRUE(channels.CanaleREG());
    channels.readChannelsKey();

    core.tvBroadcast().Broadcast1Click();
    ASSERT_TRUE(waitFor(
        [&] {
            return core.source().playState() == PlayState::Playing &&
                   core.graph().state() == GraphState::Running;
        },
        20000))
        << app.dialogs.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(channels.names(),
              (QStringList{QStringLiteral("ZUV One"), QStringLiteral("ZUV Two")}));

    ChatPeer viewer(chatPort);
    ASSERT_TRUE(viewer.connected());
    ASSERT_TRUE(viewer.write("BCAST"));
    EXPECT_TRUE(viewer.waitFor("USER!\r\navailable channnels: ZUV One, ZUV Two\r\n"))
        << viewer.received().toStdString();
    viewer.take();

    ASSERT_TRUE(viewer.write("CHAN!ZUV Two"));
    EXPECT_TRUE(viewer.waitFor("USER!Channel set to ZUV Two")) << viewer.received().toStdString();
    EXPECT_EQ(channels.selectedIndex(), 1);
    EXPECT_EQ(core.statusPanel(0), QStringLiteral("ZUV Two"));
    // The broadcast runs on, and the channel is the one noted for the next start.
    EXPECT_EQ(core.source().mode(), SourceMode::BcastPrev);
    EXPECT_EQ(core.graph().state(), GraphState::Running);
    EXPECT_EQ(core.tv().lastTvChannel(), 1);
    // The card itself is tuned to the station (a second handle sees the same card).
    QString error;
    std::optional<CaptureDeviceInterfaces> card =
        core.captureDevices().openChosenVideoDevice(&error);
    ASSERT_TRUE(card && card->tuner) << error.toStdString();
    EXPECT_EQ(card->tuner->tuner().frequency_hz(), std::optional<qint64>(224250000));

    // A locked server refuses the next change and keeps the channel.
    core.settings().remotePassword = QStringLiteral("pw");
    ASSERT_TRUE(viewer.write("LOCK!pw"));
    EXPECT_TRUE(viewer.waitFor("USER!remote channel change has been disabled!"));
    ASSERT_TRUE(viewer.write("CHAN!ZUV One"));
    EXPECT_TRUE(viewer.waitFor("USER!Remote channel changing has been denied from the server"));
    EXPECT_EQ(channels.selectedIndex(), 1);
    EXPECT_FALSE(core.settings().remoteChannelChange);

    ASSERT_TRUE(core.FilterCleanup(SourceMode::None));
}

} // namespace
