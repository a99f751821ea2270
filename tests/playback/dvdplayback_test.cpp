/*
 * Checks disc playback, first through the time code and bookmark helpers on their own, then
 * through a whole main window driven by the slots, menu actions and mouse events a user would
 * cause. The window tests share a fixture that starts the application before each test; those that
 * play a disc go through openDisc, which answers the file dialog, clicks the DVD command and waits
 * for the started signal. The graph works on its own time, so results are polled with waitFor on
 * the status panels, the position in whole seconds or the play speed. A step that depends on an
 * earlier place or title waits for it first, otherwise the two would race.
 */
#include "playback/dvdplayback.h"

#include "platform/filtergraph.h"
#include "playback/dvdbookmark.h"
#include "playback/dvdtimecode.h"
#include "support/app_fixture.h"

#include "app/videodisplay.h"
#include "support/clips.h"
#include "support/dvd.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <gst/gst.h>
#include <gst/video/navigation.h>

#include <algorithm>
#include <atomic>

namespace zuv {
namespace {

using test::AppFixture;
using test::waitFor;

// Upper limit in milliseconds for a disc to open or to be refused; the waits on started and on
// failed share it.
constexpr int kOpenWait_ms = 30000;
// Graph positions count in units of 100 ns, so 12 * k100nsPerSecond = 120,000,000 stands for 12 s.
constexpr qint64 k100nsPerSecond = 10'000'000;

// Each row goes from seconds to a code and from that code to text. 3723 is 1 * 3600 + 2 * 60 + 3,
// hence 1:02:03. The last row is 256 hours and 61 seconds: 256 becomes 0 in a byte, and the 61
// seconds remain as 0:01:01.
TEST(DvdTimeCode, ConvertsBothWays) {
    struct Case {
        qint64 seconds;
        DvdTimeCode code;
        const char *text;
    };
    const Case cases[] = {
        {3723, {1, 2, 3, 1}, "1:02:03"},
        {0, {0, 0, 0, 1}, "0:00:00"},
        {59, {0, 0, 59, 1}, "0:00:59"},
        {256 * 3600 + 61, {0, 1, 1, 1}, "0:01:01"}, // hours wrap in their byte
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(SecondsToTimeCode(c.seconds), c.code);
        EXPECT_EQ(dvdTimeText(c.code), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(TimeCodeToSeconds({1, 2, 3, 25}), 3723); // frames ignored
}

TEST(DvdBookmark, KeepsOnlyTheLastSaveAndRefusesDamagedFiles) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bookmark.bmk"));
    EXPECT_FALSE(loadDvdBookmark(file)); // none yet
    // The two states differ in each value given here, so a load that mixed an old and a new save
    // could not equal the second one.
    const DvdNavigatorState first{QStringLiteral("/discs/a"), 1, 1, 12 * k100nsPerSecond};
    const DvdNavigatorState second{QStringLiteral("/discs/b"), 2, 3, 7 * k100nsPerSecond};
    ASSERT_TRUE(saveDvdBookmark(file, first));
    ASSERT_TRUE(saveDvdBookmark(file, second));
    // An empty result compares unequal to a state, so this line also proves that the load
    // succeeded.
    EXPECT_EQ(loadDvdBookmark(file), second);

    // The stream's own bytes, cut or altered, never load.
    const QByteArray good = encodeDvdNavigatorState(second);
    // Flipping all eight bits guarantees that the first byte differs from the good one, whatever
    // its value was.
    QByteArray badClass = good;
    badClass[0] = char(badClass[0] ^ 0xFF);
    // Keeps at most the first 16 + 4 + 4 + 4 + 8 = 36 bytes and puts four new ones behind them, so
    // the stream ends right where further data would have to follow.
    QByteArray hugePath = good;
    hugePath.truncate(16 + 4 + 4 + 4 + 8);
    hugePath.append("\xff\xff\xff\x7f", 4);
    for (const QByteArray &bytes : {good.left(20), badClass, hugePath, QByteArray()})
        EXPECT_FALSE(decodeDvdNavigatorState(bytes));

    // A file that is not a compound file, or is empty, loads nothing.
    for (const QByteArray &content : {QByteArray("not a bookmark"), QByteArray()}) {
        // Truncate drops the bookmark saved above, and the close flushes the buffered bytes, so
        // that the load below reads exactly this content.
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(content);
        damaged.close();
        EXPECT_FALSE(loadDvdBookmark(file));
    }
}

// GoogleTest builds a new object of this class for each test, so no window, dialog record or disc
// carries over from one test to the next.
class DvdWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = fixture.start();
        // A fatal failure in SetUp makes GoogleTest skip the test body, which is why the tests use
        // form without checking it.
        ASSERT_NE(form, nullptr);
        fixture.showAndSettle();
    }
    // For a playing disc the tests read the title from panel 0 and the chapter from panel 1.
    QString statusPanel(int panel) { return form->ui.statusPanel[panel]->text(); }
    // Opens the disc through "DVD ..." and waits until it plays.
    bool openDisc(const QString &ifo) {
        // The answer has to be queued before the click that asks for it. The spy is also made
        // before the click, so that a signal sent early still counts, and made anew on each call,
        // so that reopening a disc does not count an earlier start.
        fixture.dialogs.queueFileAnswer(ifo);
        QSignalSpy started(&form->dvdPlayback(), &DvdPlayback::started);
        form->core().playback().dvd->DVD1Click();
        return waitFor([&] { return started.count() > 0; }, kOpenWait_ms);
    }
    // The division drops the fraction: 59,999,999 units are still 5 s. A wait for seconds() == 5
    // therefore has a whole second of normal playback in which to succeed.
    qint64 seconds() { return form->graph().currentPosition_100ns() / k100nsPerSecond; }

    AppFixture fixture;
    TForm1 *form = nullptr;
};

// The refusal comes ahead of the file question, so no file answer is queued: one message, no file
// dialog, and the mode does not become Dvd.
TEST_F(DvdWindowTest, VmrRendererRefusesDiscs) {
    form->display().VMR1Click();
    form->core().playback().dvd->DVD1Click();
    ASSERT_EQ(fixture.dialogs.messages().size(), 1);
    EXPECT_EQ(fixture.dialogs.messages().first().text,
              QStringLiteral("DVD Playback is not supported in VMR9 mode."));
    EXPECT_TRUE(fixture.dialogs.fileDialogs().isEmpty());
    EXPECT_NE(form->source().mode(), SourceMode::Dvd);
}

// Folder and file carry the names of a disc but not its content, so the choice passes the dialog
// and the opening itself fails. The test waits for failed where openDisc waits for started.
TEST_F(DvdWindowTest, IfoThatIsNotADiscShowsTheVolumeMessage) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("VIDEO_TS"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile fake(folder + QStringLiteral("/VIDEO_TS.IFO"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("this is not a disc");
    fake.close();
    fixture.dialogs.queueFileAnswer(fake.fileName());
    QSignalSpy failed(&form->dvdPlayback(), &DvdPlayback::failed);
    form->core().playback().dvd->DVD1Click();
    ASSERT_TRUE(waitFor([&] { return failed.count() > 0; }, kOpenWait_ms));
    ASSERT_FALSE(fixture.dialogs.messages().isEmpty());
    EXPECT_EQ(fixture.dialogs.messages().last().text, DvdPlayback::kVolInvalid);
    EXPECT_EQ(fixture.dialogs.messages().last().caption, QStringLiteral("Error"));
    // A failed opening leaves the mode at Dvd. The mode alone thus does not tell whether a disc
    // can be played; discLoaded() does.
    EXPECT_EQ(form->source().mode(), SourceMode::Dvd);
    EXPECT_FALSE(form->dvdPlayback().discLoaded());
}

TEST_F(DvdWindowTest, PlaysSkipsChaptersAndSeeksWithTheSlider) {
    QString error;
    // An empty path means that the disc could not be made, and error then holds the reason for the
    // failure text.
    const QString ifo = test::makeTestDvd(&error);
    ASSERT_FALSE(ifo.isEmpty()) << error.toStdString();
    ASSERT_TRUE(openDisc(ifo));
    EXPECT_EQ(form->source().mode(), SourceMode::Dvd);
    EXPECT_EQ(form->source().playState(), PlayState::Playing);
    EXPECT_TRUE(form->ui.RxSlider1->isVisibleTo(form));
    EXPECT_TRUE(waitFor([&] { return statusPanel(0).startsWith(QStringLiteral("Title ")); }));
    // The slider counts whole seconds, so a title of 10 s gives a maximum of 10.
    EXPECT_TRUE(waitFor([&] { return form->ui.RxSlider1->maximum() == 10; }));

    // The next track button skips to chapter 2, which starts 5 s in.
    form->core().playback().file->SpeedButton7Click();
    EXPECT_TRUE(waitFor([&] { return seconds() >= 5; }));
    // poll() brings the panels up to date at once, so the chapter can be read without a further
    // wait.
    form->dvdPlayback().poll();
    EXPECT_EQ(statusPanel(1), QStringLiteral("2"));

    form->core().playback().file->SpeedButton6Click();
    EXPECT_TRUE(waitFor([&] { return seconds() < 5; }));

    // These two lines stand for a drag that ends at 5 s: the value is set, then the mouse-up
    // handler is called directly with it.
    form->ui.RxSlider1->setValue(5);
    form->dvdPlayback().RxSlider1MouseUp(form->ui.RxSlider1->value());
    EXPECT_TRUE(waitFor([&] { return seconds() == 5; }));
}

TEST_F(DvdWindowTest, SpeedFrameStepStopAndPlay) {
    QString error;
    const QString ifo = test::makeTestDvd(&error);
    ASSERT_FALSE(ifo.isEmpty()) << error.toStdString();
    ASSERT_TRUE(openDisc(ifo));
    form->core().transport().SpeedButton12Click();
    form->core().transport().SpeedButton12Click(); // a second press stays at 8x
    EXPECT_EQ(form->dvdPlayback().playSpeed(), 8.0);
    form->core().transport().SpeedButton14Click();
    EXPECT_EQ(form->dvdPlayback().playSpeed(), 1.0);
    EXPECT_EQ(form->source().playState(), PlayState::Playing);
    // Rewinding at 8x from 2 s reaches the start after about 0.25 s, and there the speed returns
    // to 1x. The check for -8.0 needs this stretch of film behind it.
    ASSERT_TRUE(waitFor([&] { return seconds() >= 2; }));
    form->core().transport().SpeedButton11Click();
    EXPECT_EQ(form->dvdPlayback().playSpeed(), -8.0);
    form->SpeedButton1Click(); // Play returns to 1x as well
    EXPECT_EQ(form->dvdPlayback().playSpeed(), 1.0);
    // Rewinding runs back to the start of the title, where the disc plays on.
    ASSERT_TRUE(waitFor([&] { return seconds() >= 3; }));
    // Both conditions must hold in the same look: a position of 1 s or less is also seen while the
    // disc still rewinds, and the speed shows that it has stopped doing so. After the turn the
    // disc needs nearly 2 s to leave the range.
    form->dvdPlayback().Rewind1Click();
    EXPECT_TRUE(
        waitFor([&] { return form->dvdPlayback().playSpeed() == 1.0 && seconds() <= 1; }, 5000))
        << "speed " << form->dvdPlayback().playSpeed() << " at " << seconds() << " s";
    EXPECT_EQ(form->source().playState(), PlayState::Playing);

    // A frame step leaves the picture paused; Stop and Play carry on with the same disc.
    form->ui.action(QStringLiteral("FrameStep1"))->trigger();
    // There is no wait here, so the player's state and the graph's state must both be Paused by
    // the time the action returns.
    EXPECT_EQ(form->source().playState(), PlayState::Paused);
    EXPECT_EQ(form->graph().state(), GraphState::Paused);
    form->SpeedButton3Click();
    EXPECT_EQ(form->source().playState(), PlayState::Stopped);
    form->SpeedButton1Click();
    EXPECT_EQ(form->source().playState(), PlayState::Playing);
    EXPECT_TRUE(form->dvdPlayback().discLoaded());
}

// Leaving a playing disc, then a file and a hand-built file graph, each for the next mode: every
// pipeline goes without a GStreamer CRITICAL (which fails the test).
TEST_F(DvdWindowTest, LeavingDiscFileAndCustomGraphsIsQuiet) {
    QString error;
    const QString ifo = test::makeTestDvd(&error);
    ASSERT_FALSE(ifo.isEmpty()) << error.toStdString();
    ASSERT_TRUE(openDisc(ifo));
    const QString file = test::clip(test::ClipKind::VideoWithAudio);
    ASSERT_TRUE(test::playFileAndWait(form, file));
    EXPECT_EQ(form->source().mode(), SourceMode::Normal);
    bool opened = false;
    // The completion stores whether the file plays, so an opening that fails ends as a timeout in
    // the next line.
    form->core().playback().file->PlayFile2(file, [&](bool playing) { opened = playing; });
    ASSERT_TRUE(waitFor([&] { return opened; }, 20000));
    EXPECT_EQ(form->source().mode(), SourceMode::Custom);
    ASSERT_TRUE(openDisc(ifo));
    // Ends the running disc with no next mode to go to; afterwards no disc may count as loaded.
    ASSERT_TRUE(form->FilterCleanup(SourceMode::None));
    EXPECT_FALSE(form->dvdPlayback().discLoaded());
}

// The pointer over the picture reaches the navigator in the disc's own pixels.
TEST_F(DvdWindowTest, PointerOverThePictureGoesToTheDiscMenu) {
    QString error;
    const QString ifo = test::makeTestDvd(&error);
    ASSERT_FALSE(ifo.isEmpty()) << error.toStdString();
    ASSERT_TRUE(openDisc(ifo));
    ASSERT_TRUE(waitFor([&] { return seconds() >= 1; })); // the picture's size is known

    GstElement *pipeline = form->graph().pipeline();
    ASSERT_TRUE(pipeline);
    // The lookup by name and the pad lookup each hand back a reference, and both are given up at
    // the end of the test.
    GstElement *entry = gst_bin_get_by_name(GST_BIN(pipeline), "zuvdvdvideo");
    ASSERT_TRUE(entry);
    GstPad *pad = gst_element_get_static_pad(entry, "sink");
    // The probe writes these from the thread that sends the event while the test reads them from
    // its own, hence the atomics. The -1 lies outside the picture, so a move that never came
    // cannot pass for a position.
    struct Seen {
        std::atomic<int> moves{0}, presses{0};
        std::atomic<double> x{-1}, y{-1};
    } seen;
    const gulong probe = gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
        [](GstPad *, GstPadProbeInfo *info, gpointer data) {
            auto *s = static_cast<Seen *>(data);
            GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
            double x = 0, y = 0;
            switch (gst_navigation_event_get_type(event)) {
            case GST_NAVIGATION_EVENT_MOUSE_MOVE:
                gst_navigation_event_parse_mouse_move_event(event, &x, &y);
                // The coordinates are stored before the count goes up, so a test that sees moves
                // == 1 also sees the position belonging to that move.
                s->x = x;
                s->y = y;
                ++s->moves;
                break;
            case GST_NAVIGATION_EVENT_MOUSE_BUTTON_PRESS:
                ++s->presses;
                break;
            default:
                break;
            }
            // The probe just listens; OK lets the event travel on to the navigator.
            return GST_PAD_PROBE_OK;
        },
        &seen, nullptr);

    QWidget *video = form->ui.DSVideoWindowEx1;
    const QPointF centre(video->width() / 2.0, video->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, centre, video->mapToGlobal(centre), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(video, &move);
    // The centre of the window is the centre of the disc's 352x288 picture (the event goes
    // through the graph's worker).
    EXPECT_TRUE(waitFor([&] { return seen.moves == 1; }));
    // Half of 352 is 176 and half of 288 is 144, whatever the window's size; 2 pixels are left for
    // rounding.
    EXPECT_NEAR(seen.x, 176, 2);
    EXPECT_NEAR(seen.y, 144, 2);

    QMouseEvent press(QEvent::MouseButtonPress, centre, video->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(video, &press);
    EXPECT_TRUE(waitFor([&] { return seen.presses == 1; }));
    // The press at the same place must not send a second move.
    EXPECT_EQ(seen.moves, 1);

    // The probe holds a pointer to seen, which lives on this stack, so it has to go before the
    // test returns. The checks since it was added are EXPECTs for that reason: an ASSERT would
    // leave the function without coming here.
    gst_pad_remove_probe(pad, probe);
    gst_object_unref(pad);
    gst_object_unref(entry);
}

// A left press on a menu button, where the letter-boxed picture shows it, plays its title.
TEST_F(DvdWindowTest, PressOnAMenuButtonPlaysItsTitle) {
    QString error;
    const QString ifo = test::makeTestDvd(&error);
    ASSERT_FALSE(ifo.isEmpty()) << error.toStdString();
    ASSERT_TRUE(openDisc(ifo));
    // Title 1 plays first; the menu is asked for once its picture is under way.
    ASSERT_TRUE(
        waitFor([&] { return statusPanel(0) == QStringLiteral("Title 1") && seconds() >= 1; }));

    form->ui.action(QStringLiteral("RootMenu1"))->trigger();
    // The navigator counts its menus as title 0.
    ASSERT_TRUE(waitFor([&] { return statusPanel(0) == QStringLiteral("Title 0"); }));
    // Seeking and speed have nothing to act on in a menu; the window stays responsive.
    form->ui.action(QStringLiteral("NextChapter1"))->trigger();
    form->dvdPlayback().RxSlider1MouseUp(5);
    form->ui.action(QStringLiteral("FastForward1"))->trigger();
    form->ui.action(QStringLiteral("Rewind1"))->trigger();
    form->SpeedButton1Click();
    EXPECT_EQ(form->dvdPlayback().playSpeed(), 1.0);
    // Refreshing first makes sure the panel shows the present title, which proves that none of the
    // commands above left the menu.
    form->dvdPlayback().poll();
    EXPECT_EQ(statusPanel(0), QStringLiteral("Title 0"));

    // 352x288 at 12:11 is a 4:3 picture, centred between bars in the window.
    QWidget *video = form->ui.DSVideoWindowEx1;
    // The narrower limit decides. A window of 640x400 allows 400 * 4 / 3 = 533.3 in width, so the
    // picture is 533.3x400 with bars of 53.3 at the left and right.
    const double width = std::min<double>(video->width(), video->height() * 4.0 / 3.0);
    const double height = width * 3.0 / 4.0;
    const QPointF button = QRectF(test::testDvdMenuButton(2)).center();
    // Adds the bar to the scaled button position. In a 640x400 window the disc's point (176, 144)
    // lands at 53.3 + 266.7 = 320 and 0 + 200. Width and height scale differently because the
    // disc's pixels are not square.
    const QPointF at((video->width() - width) / 2 + button.x() * width / 352,
                     (video->height() - height) / 2 + button.y() * height / 288);
    QMouseEvent move(QEvent::MouseMove, at, video->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(video, &move);
    QMouseEvent press(QEvent::MouseButtonPress, at, video->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(video, &press);
    EXPECT_TRUE(waitFor([&] { return statusPanel(0) == QStringLiteral("Title 2"); }));

    // The navigator cannot leave a menu for a bookmark; asking does nothing and does not hang.
    ASSERT_TRUE(waitFor([&] { return seconds() >= 1; }));
    form->ui.action(QStringLiteral("SaveBookmark1"))->trigger();
    form->ui.action(QStringLiteral("RootMenu1"))->trigger();
    ASSERT_TRUE(waitFor([&] { return statusPanel(0) == QStringLiteral("Title 0"); }));
    form->ui.action(QStringLiteral("RestoreBookmark1"))->trigger();
    form->dvdPlayback().poll();
    EXPECT_EQ(statusPanel(0), QStringLiteral("Title 0"));
}

TEST_F(DvdWindowTest, BookmarkReturnsToTheSamePlaceAfterTheGraphWasRebuilt) {
    QString error;
    const QString ifo = test::makeTestDvd(&error);
    ASSERT_FALSE(ifo.isEmpty()) << error.toStdString();
    const QString bookmark = fixture.programFile(QStringLiteral("bookmark.bmk"));

    ASSERT_TRUE(openDisc(ifo));
    form->ui.action(QStringLiteral("RestoreBookmark1"))->trigger(); // no file yet: nothing happens
    EXPECT_FALSE(QFile::exists(bookmark));
    EXPECT_TRUE(fixture.dialogs.messages().isEmpty());

    // Chapter 2 starts at 5 s, so a place at 6 s makes the comparison of chapters below tell more
    // than it would in the chapter where the disc starts anyway.
    form->dvdPlayback().RxSlider1MouseUp(6);
    ASSERT_TRUE(waitFor([&] { return seconds() == 6; }));
    form->SpeedButton2Click(); // paused, so the place does not move on
    form->ui.action(QStringLiteral("SaveBookmark1"))->trigger();
    ASSERT_TRUE(QFile::exists(bookmark));
    const auto saved = loadDvdBookmark(bookmark);
    ASSERT_TRUE(saved);

    ASSERT_TRUE(openDisc(ifo)); // a new graph, back at the start
    // Seeing the new graph near the start first shows that the 6 s found later are not a leftover
    // of the old one.
    ASSERT_TRUE(waitFor([&] { return seconds() < 3; }));
    form->ui.action(QStringLiteral("RestoreBookmark1"))->trigger();
    EXPECT_TRUE(waitFor([&] { return seconds() == 6; }));
    const auto restored = form->dvdPlayback().currentState();
    ASSERT_TRUE(restored);
    // Title and chapter are compared here; the time has already been checked to the second by the
    // wait above.
    EXPECT_EQ(restored->title, saved->title);
    EXPECT_EQ(restored->chapter, saved->chapter);
}

TEST_F(DvdWindowTest, DamagedBookmarkIsIgnored) {
    QString error;
    const QString ifo = test::makeTestDvd(&error);
    ASSERT_FALSE(ifo.isEmpty()) << error.toStdString();
    QFile damaged(fixture.programFile(QStringLiteral("bookmark.bmk")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Unlike in the test before, the file exists, so the command gets as far as its content. The
    // bytes form no bookmark, and the result has to be silence with the disc still loaded.
    damaged.write(QByteArray(4096, '\xd0'));
    damaged.close();
    ASSERT_TRUE(openDisc(ifo));
    form->ui.action(QStringLiteral("RestoreBookmark1"))->trigger();
    EXPECT_TRUE(fixture.dialogs.messages().isEmpty());
    EXPECT_TRUE(form->dvdPlayback().discLoaded());
}

} // namespace
} // namespace zuv
