#include "support/app_fixture.h"
#include "support/xvfb.h"

#include "app/secondarywindows.h"
#include "app/videodisplay.h"
#include "capture/channeltuner.h"
#include "capture/channelunit.h"
#include "capture/simulatedcard.h"
#include "core/commandtable.h"
#include "core/playercore.h"
#include "model/program.h"
#include "model/sourcemode.h"
#include "platform/registry.h"
#include "platform/videorenderer.h"
#include "support/clips.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#ifdef ZUV_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// The dialog's buttons carry the same names as Xlib's mouse buttons.
#undef Button1
#undef Button2
#undef Button3
#undef FocusIn
#endif

using namespace zuv;
using namespace zuv::test;
using namespace Qt::StringLiterals;

#ifdef ZUV_HAVE_X11
namespace {

// How many of a widget's on-screen pixels, sampled every other one, are near `rgb`.
int pixelsNear(QWidget *widget, unsigned r, unsigned g, unsigned b) {
    Display *display = XOpenDisplay(qgetenv("DISPLAY").constData());
    if (!display)
        return 0;
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    XImage *image =
        XGetImage(display, DefaultRootWindow(display), at.x(), at.y(), unsigned(widget->width()),
                  unsigned(widget->height()), AllPlanes, ZPixmap);
    int count = 0;
    if (image) {
        for (int y = 0; y < widget->height(); y += 2)
            for (int x = 0; x < widget->width(); x += 2) {
                const unsigned long p = XGetPixel(image, x, y);
                const auto near = [](unsigned long a, unsigned c) {
                    return (a > c ? a - c : c - a) < 40;
                };
                count += near((p >> 16) & 0xff, r) && near((p >> 8) & 0xff, g) && near(p & 0xff, b);
            }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return count;
}

bool runOnXvfb(const char *filter) {
    XvfbServer x;
    if (!x.isRunning())
        return false;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ZUV_XVFB_CHILD"_s, u"1"_s);
    env.insert(u"DISPLAY"_s, x.display());
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.remove(u"ZUVPLAYER_VIDEO_SINK"_s);
    env.remove(u"ZUVPLAYER_SIMULATED_FAULTS"_s);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter="_s + QString::fromLatin1(filter)});
    return child.waitForFinished(180000) && child.exitStatus() == QProcess::NormalExit &&
           child.exitCode() == 0;
}

} // namespace

// A user scans in Channel Setup, names the station found and presses OK; the next start with
// "/t NAME" shows that station.
TEST(TvChannels, ScanNameAndStartOnTheNamedChannel) {
    if (!qEnvironmentVariableIsSet("ZUV_XVFB_CHILD")) {
        EXPECT_TRUE(runOnXvfb("TvChannels.ScanNameAndStartOnTheNamedChannel"));
        return;
    }
    AppFixture app;
    {
        TForm1 *form = app.start({u"--simulated-devices"_s});
        ASSERT_TRUE(form);
        SecondaryWindows::create(form);
        app.showAndSettle();
        PlayerCore &core = form->core();
        core.captureDevices().OnSelectDevice(0);
        core.settings().useDriverDefaults = false;
        form->ui.SpeedButton16->click();
        ASSERT_TRUE(
            waitFor([&] { return core.source().playState() == PlayState::Playing; }, 15000));
        ASSERT_TRUE(core.commands().run(u"ChannelSetup1"_s));
        auto *setup = form->findChild<TForm9 *>();
        ASSERT_TRUE(setup && setup->isVisible());
        setup->Edit1->setText(u"220"_s);
        setup->Edit2->setText(u"230"_s);
        setup->Button6->click();
        ChannelUnit &channels = core.channels();
        ASSERT_TRUE(waitFor([&] { return !channels.scanning(); }, 20000));
        ASSERT_EQ(channels.setupEntries(), QStringList{u"ChannelFound 224.25 | 224.25"_s});
        setup->ListBox1->setCurrentRow(0);
        setup->ListBox1Click();
        EXPECT_EQ(setup->FrequencyEdit->text(), u"224.25"_s);
        setup->NameEdit->setText(u"ZUV Two"_s);
        setup->Button1->click();
        setup->Button2->click(); // OK
        EXPECT_FALSE(setup->isVisible());
        ASSERT_EQ(form->ui.ListBox2->count(), 1);
        EXPECT_EQ(form->ui.ListBox2->item(0)->text(), u"ZUV Two"_s);
        app.close();
    }
    app.reopenRegistry();
    // The close took this run's tuning values away and left the scratch channel.
    const AutoTuneTable table(app.registry.get());
    EXPECT_FALSE(table.frequency_hz(0, 1));
    EXPECT_TRUE(table.frequency_hz(0, 199));
    EXPECT_EQ(
        ReadRegText(*app.registry, Hive::CurrentUser, settingsSubKeyPath(u"Channels"_s) + u"\\1"_s),
        u"ZUV Two | 224.25"_s);

    TForm1 *form = app.start({u"--simulated-devices"_s, u"/t"_s, u"ZUV"_s, u"Two"_s});
    ASSERT_TRUE(form);
    app.showAndSettle();
    PlayerCore &core = form->core();
    // The station's own picture: full red and green checkers (the first station's bars are at
    // 75 %).
    QWidget *video = form->ui.DSVideoWindowEx1;
    EXPECT_TRUE(waitFor(
        [&] {
            return video->isVisible() && pixelsNear(video, 255, 0, 0) > 500 &&
                   pixelsNear(video, 0, 255, 0) > 500;
        },
        15000))
        << "the named station's picture does not show: mode "
        << sourceModeText(core.source().mode()).toStdString() << ", channel "
        << core.channels().selectedIndex() << ", red " << pixelsNear(video, 255, 0, 0) << ", green "
        << pixelsNear(video, 0, 255, 0) << ", visible " << video->isVisible();
    EXPECT_EQ(core.channels().selectedIndex(), 0);
    EXPECT_EQ(core.statusPanel(0), u"ZUV Two"_s);
    app.close();
}
// The Channel Setup tunes what it scans and what is clicked in it; once it closes, the picture
// is the channel the main list highlights again, after OK and after Cancel.
TEST(TvChannels, ClosingChannelSetupShowsTheHighlightedChannel) {
    if (!qEnvironmentVariableIsSet("ZUV_XVFB_CHILD")) {
        EXPECT_TRUE(runOnXvfb("TvChannels.ClosingChannelSetupShowsTheHighlightedChannel"));
        return;
    }
    AppFixture app;
    TForm1 *form = app.start({u"--simulated-devices"_s});
    ASSERT_TRUE(form);
    SecondaryWindows::create(form);
    app.showAndSettle();
    PlayerCore &core = form->core();
    core.captureDevices().OnSelectDevice(0);
    form->ui.SpeedButton16->click();
    ASSERT_TRUE(waitFor([&] { return core.source().playState() == PlayState::Playing; }, 15000));
    const auto tuned = [] {
        const CaptureDeviceInterfaces card = openSimulatedTvCard(AutoTuneTable(nullptr), {});
        return card.tuner->tuner().frequency_hz().value_or(0);
    };
    ChannelUnit &channels = core.channels();
    auto *setup = form->findChild<TForm9 *>();
    ASSERT_TRUE(setup);
    for (QPushButton *close : {setup->Button2, setup->Button3}) {
        ASSERT_TRUE(core.commands().run(u"ChannelSetup1"_s));
        ASSERT_TRUE(setup->isVisible());
        setup->Edit1->setText(u"170"_s);
        setup->Edit2->setText(u"230"_s);
        setup->Button6->click(); // Scan: the stations at 175.25 and 224.25
        ASSERT_TRUE(waitFor([&] { return !channels.scanning(); }, 20000));
        // The last entry clicked: the card tunes it.
        const int last = setup->ListBox1->count() - 1;
        ASSERT_GE(last, 1);
        setup->ListBox1->setCurrentRow(last);
        setup->ListBox1Click();
        EXPECT_EQ(tuned(), 224'250'000);
        close->click();
        ASSERT_GE(form->ui.ListBox2->count(), 1);
        const int row = form->ui.ListBox2->currentRow();
        ASSERT_EQ(row, channels.selectedIndex());
        ASSERT_GE(row, 0);
        EXPECT_EQ(tuned(), row == 0 ? 175'250'000 : 224'250'000)
            << close->text().toStdString() << ": row " << row;
    }
}
// A channel's saved picture shows on that channel only: not on a channel without saved
// settings, and not in the file modes that follow TV.
TEST(TvChannels, SavedPictureStaysWithItsChannel) {
    if (!qEnvironmentVariableIsSet("ZUV_XVFB_CHILD")) {
        EXPECT_TRUE(runOnXvfb("TvChannels.SavedPictureStaysWithItsChannel"));
        return;
    }
    AppFixture app;
    TForm1 *form = app.start({u"--simulated-devices"_s});
    ASSERT_TRUE(form);
    SecondaryWindows::create(form);
    app.showAndSettle();
    PlayerCore &core = form->core();
    core.captureDevices().OnSelectDevice(0);
    ChannelUnit &channels = core.channels();
    channels.setSetupEntries({u"Washed | 175.25"_s, u"Plain | 224.25"_s});
    ASSERT_TRUE(channels.CanaleREG());
    form->ui.SpeedButton16->click();
    ASSERT_TRUE(waitFor([&] { return core.source().playState() == PlayState::Playing; }, 15000));
    ChannelRecord washed;
    washed.channel_name = u"Washed"_s;
    washed.channel_volume = 30000;
    washed.channel_brightness = 9000;
    washed.channel_contrast = 4000;
    washed.channel_saturation = 3000;
    channels.table().records() = {washed}; // "Plain" has no saved settings
    const VideoRenderer &picture = form->display().overlayRenderer();
    const ColorControl before = picture.colorControl();
    ASSERT_NE(before.brightness, 9000);

    channels.ChangeChannel(0);
    EXPECT_EQ(picture.colorControl().brightness, 9000);
    channels.ChangeChannel(1);
    EXPECT_EQ(picture.colorControl(), before);

    channels.ChangeChannel(0);
    ASSERT_EQ(picture.colorControl().brightness, 9000);
    bool opened = false;
    core.playback().file->PlayFile2(clip(ClipKind::VideoWithAudio),
                                    [&](bool playing) { opened = playing; });
    ASSERT_TRUE(waitFor([&] { return opened; }, 20000));
    EXPECT_EQ(picture.colorControl(), before);
}
// A channel list stored without a selection (VALUE27 -1: a TV broadcast began before any
// channel was chosen) starts without one, so that a viewer's step up gives the first channel
// and a step down the last.
TEST(TvChannels, ListStoredWithoutASelectionStartsWithout) {
    if (!qEnvironmentVariableIsSet("ZUV_XVFB_CHILD")) {
        EXPECT_TRUE(runOnXvfb("TvChannels.ListStoredWithoutASelectionStartsWithout"));
        return;
    }
    AppFixture app;
    app.start();
    app.showAndSettle();
    app.close();
    const QString key = settingsKeyPath() + u"\\"_s;
    ASSERT_TRUE(WriteRegNumber(*app.registry, Hive::CurrentUser, key + u"VALUE27"_s, -1));
    ASSERT_TRUE(WriteRegNumber(*app.registry, Hive::CurrentUser, key + u"VALUE36"_s, 0));
    const QString channels = settingsSubKeyPath(u"Channels"_s) + u"\\"_s;
    ASSERT_TRUE(app.registry->createKey(Hive::CurrentUser, settingsSubKeyPath(u"Channels"_s)));
    ASSERT_TRUE(WriteRegNumber(*app.registry, Hive::CurrentUser, channels + u"canale"_s, 2));
    const QStringList lines{u"ZUV One | 175.25"_s, u"ZUV Two | 224.25"_s, u"ZUV News | 471.25"_s};
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(WriteRegText(*app.registry, Hive::CurrentUser, channels + QString::number(n),
                                 lines.at(n - 1)));

    TForm1 *form = app.start({u"--simulated-devices"_s});
    ASSERT_TRUE(form);
    app.showAndSettle();
    PlayerCore &core = form->core();
    core.captureDevices().OnSelectDevice(0);
    form->ui.SpeedButton16->click();
    ASSERT_TRUE(waitFor([&] { return core.source().playState() == PlayState::Playing; }, 15000));
    ASSERT_EQ(form->ui.ListBox2->count(), 3);
    EXPECT_EQ(core.channels().selectedIndex(), -1);
    EXPECT_EQ(form->ui.ListBox2->currentRow(), -1);
    // Taking the focus (the window's first list once the TV layout shows) chooses nothing.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(form->ui.ListBox2, &focus);
    EXPECT_EQ(core.channels().selectedIndex(), -1);
}
#endif
