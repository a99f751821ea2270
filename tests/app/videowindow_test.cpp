/*
 * Drives the player's main window through its actions, buttons and sliders, and checks what
 * reaches the video renderer, the window's bounds and flags, and the settings stored at exit. A
 * test starts a TForm1 from an AppFixture, triggers controls as a user would, and reads the
 * outcome from the widgets, from the form's display, source and graph objects, or straight from
 * the GStreamer pipeline. Effects that arrive later, such as playback starting or a graph being
 * rebuilt, are polled with waitFor. A check placed directly after a trigger demands that the
 * effect has already happened when the trigger returns, so adding a wait there would weaken the
 * test.
 */
#include "support/app_fixture.h"

#include "app/videodisplay.h"
#include "support/clips.h"
#include "support/recordinghotkeys.h"

#include "app/secondarywindows.h"
#include "capture/soundmixer.h"
#include "platform/filtergraph.h"
#include "platform/globalhotkeys.h"
#include "platform/videorenderer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::test;

namespace {

// Graph positions count in units of 100 ns, so one second is 10,000,000 units and 5 * kSecond is
// 50,000,000.
constexpr qint64 kSecond = 10000000LL;

// An element of the current pipeline's video renderer (zuvbalance, zuvcrop), or null.
GstElement *rendererElement(TForm1 *form, const char *name, const char *factoryName) {
    // The pipeline is fetched afresh on each call because a renderer switch reopens the file. An
    // element found before a switch must not be used after it.
    GstElement *pipeline = form->graph().pipeline();
    if (!pipeline)
        return nullptr;
    // The lookup hands back a reference of its own, which has to be dropped or the element would
    // leak. What the caller receives is therefore a borrowed pointer, valid only as long as the
    // pipeline holds the element.
    GstElement *element = gst_bin_get_by_name(GST_BIN(pipeline), name);
    if (!element)
        return nullptr;
    gst_object_unref(element); // the pipeline keeps it alive
    GstElementFactory *factory = gst_element_get_factory(element);
    // The name alone is not enough: an element with the right name made by another factory also
    // gives null. A null result can thus mean no pipeline, no such name or the wrong kind of
    // element.
    return factory && g_strcmp0(GST_OBJECT_NAME(factory), factoryName) == 0 ? element : nullptr;
}

// The property must be a gdouble, since g_object_get writes through the pointer using the
// property's own type. An unknown name leaves the result at 0, which a test expecting 0.0 could
// not tell from a real value.
double doubleProperty(GstElement *element, const char *name) {
    double value = 0;
    g_object_get(element, name, &value, nullptr);
    return value;
}

} // namespace

TEST(VideoWindow, RendererSwitchDuringPlaybackContinuesAtTheSamePosition) {
    AppFixture app;
    TForm1 *form = app.start({clip(ClipKind::VideoWithAudio)});
    ASSERT_TRUE(form);
    app.showAndSettle();
    ASSERT_TRUE(waitFor([&] { return playing(form); }));
    ASSERT_TRUE(form->ui.menu(QStringLiteral("AspectRatio1"))->menuAction()->isEnabled());
    ASSERT_TRUE(form->graph().seek(5 * kSecond));
    // Waiting until the position has really reached five seconds gives the checks after both
    // renderer switches a known lower bound.
    ASSERT_TRUE(waitFor([&] { return form->graph().currentPosition_100ns() >= 5 * kSecond; }));

    form->ui.action(QStringLiteral("VMR1"))->trigger();
    // The panel text, the check mark and the enabled states are read with no wait, so they have to
    // change inside the trigger, before the file has been reopened.
    EXPECT_EQ(form->ui.statusPanel[3]->text(), QStringLiteral("VMR9"));
    EXPECT_TRUE(form->ui.action(QStringLiteral("VMR1"))->isChecked());
    EXPECT_FALSE(form->ui.menu(QStringLiteral("AspectRatio1"))->menuAction()->isEnabled());
    EXPECT_FALSE(form->ui.SpeedButton13->isEnabled());
    EXPECT_FALSE(form->ui.action(QStringLiteral("ExitDekstop1"))->isEnabled());
    // The two renderers draw into different widgets, and exactly one of this pair shows at a time:
    // videowindow for VMR9, DSVideoWindowEx1 for the overlay.
    EXPECT_TRUE(form->ui.videowindow->isVisible());
    EXPECT_FALSE(form->ui.DSVideoWindowEx1->isVisible());
    // Taking the graph back reopens the file and goes back to its place.
    ASSERT_TRUE(waitFor([&] { return !form->transport().positionSaved() && playing(form); }));
    // Half a second of slack allows the reopened file to resume slightly early: the limit is
    // 50,000,000 - 5,000,000 = 45,000,000 units, or 4.5 s. A restart from the beginning would fall
    // well short of it.
    EXPECT_GE(form->graph().currentPosition_100ns(), 5 * kSecond - kSecond / 2);
    // The VMR9 window has no colour control of its own.
    EXPECT_EQ(rendererElement(form, "zuvbalance", "videobalance"), nullptr);
    // Finding the crop element also shows that a pipeline exists, so the null balance just before
    // it means a missing colour control and not a missing pipeline.
    EXPECT_NE(rendererElement(form, "zuvcrop", "videocrop"), nullptr);

    form->ui.action(QStringLiteral("Overlay1"))->trigger();
    EXPECT_EQ(form->ui.statusPanel[3]->text(), QStringLiteral("Overlay"));
    EXPECT_TRUE(form->ui.menu(QStringLiteral("AspectRatio1"))->menuAction()->isEnabled());
    EXPECT_TRUE(form->ui.SpeedButton13->isEnabled());
    // Taking the graph back reopens the file and goes back to its place.
    ASSERT_TRUE(waitFor([&] { return !form->transport().positionSaved() && playing(form); }));
    EXPECT_GE(form->graph().currentPosition_100ns(), 5 * kSecond - kSecond / 2);
    EXPECT_NE(rendererElement(form, "zuvbalance", "videobalance"), nullptr);
}

TEST(VideoWindow, ColourSlidersReachTheSinkAndResetReturnsTheConnectedValues) {
    AppFixture app;
    TForm1 *form = app.start({clip(ClipKind::VideoWithAudio)});
    ASSERT_TRUE(form);
    // The pop-up is created before the button is clicked, because the click is expected to show
    // this very object.
    auto *colors = new TColorControlForm(form);
    app.showAndSettle();
    ASSERT_TRUE(waitFor([&] { return settledAndPlaying(form); }));
    EXPECT_TRUE(form->ui.SpeedButton5->isEnabled());
    form->ui.SpeedButton5->click();
    ASSERT_TRUE(colors->isVisible());
    for (QWidget *control :
         {static_cast<QWidget *>(colors->TrackBar1), static_cast<QWidget *>(colors->TrackBar4),
          static_cast<QWidget *>(colors->CheckBox1)})
        EXPECT_TRUE(control->isEnabled());
    // Fetched once and kept for the rest of the test, which holds as long as nothing here makes
    // the graph rebuild its pipeline.
    GstElement *balance = rendererElement(form, "zuvbalance", "videobalance");
    ASSERT_TRUE(balance);

    // Each end of every slider arrives at the balance's matching end.
    struct Case {
        QSlider *slider;
        const char *property;
        int value;
        double expected;
    };
    // The order matters to the checks after the loop: brightness is left at 10000, the value the
    // settings must remember, and saturation at 0, so the reset has something to change.
    for (const Case &c : {Case{colors->TrackBar1, "brightness", 0, -1.0},
                          Case{colors->TrackBar1, "brightness", 10000, 1.0},
                          Case{colors->TrackBar2, "contrast", 20000, 2.0},
                          Case{colors->TrackBar3, "hue", -180, -1.0},
                          Case{colors->TrackBar4, "saturation", 0, 0.0}}) {
        c.slider->setValue(c.value);
        EXPECT_DOUBLE_EQ(doubleProperty(balance, c.property), c.expected) << c.property;
        // QSlider clamps setValue to its range, so reading the same number back proves that the
        // range includes this end.
        EXPECT_EQ(c.slider->value(), c.value);
    }
    EXPECT_EQ(form->settings().brightness, 10000); // remembered for later files

    colors->SpeedButton1->click();
    // 750 is the connected brightness and must give 0.0 at the balance, although it is not the
    // middle of the slider. A single straight line from 0 to 10000 would give 2 * 750 / 10000 - 1
    // = -0.85, so the mapping cannot be one line between the two ends.
    EXPECT_EQ(colors->TrackBar1->value(), 750);
    EXPECT_EQ(colors->TrackBar2->value(), 10000);
    EXPECT_EQ(colors->TrackBar3->value(), 0);
    EXPECT_DOUBLE_EQ(doubleProperty(balance, "brightness"), 0.0);
    EXPECT_DOUBLE_EQ(doubleProperty(balance, "saturation"), 1.0);

    colors->CheckBox1->setChecked(false);
    // The reset has just put saturation back to 1.0, so this 0.0 can come only from clearing the
    // check box.
    EXPECT_DOUBLE_EQ(doubleProperty(balance, "saturation"), 0.0);

    // Clicking the main window closes the pop-up.
    QApplication::setActiveWindow(colors);
    // The pop-up has to be the active window first. Otherwise activating the main window might be
    // no change at all, and the closing would go untested.
    ASSERT_TRUE(waitFor([&] { return colors->isActiveWindow(); }));
    QApplication::setActiveWindow(form);
    EXPECT_TRUE(waitFor([&] { return !colors->isVisible(); }));
}

TEST(VideoWindow, AspectAndZoomReachTheRenderer) {
    AppFixture app;
    TForm1 *form = app.start({clip(ClipKind::VideoWithAudio)});
    ASSERT_TRUE(form);
    app.showAndSettle();
    ASSERT_TRUE(waitFor([&] { return playing(form); }));
    EXPECT_EQ(form->display().overlayRenderer().aspectRatio(), AspectRatioMode::LetterBox);
    form->ui.action(QStringLiteral("Crop1"))->trigger();
    EXPECT_EQ(form->display().overlayRenderer().aspectRatio(), AspectRatioMode::Crop);
    form->ui.action(QStringLiteral("Stretched1"))->trigger();
    form->ui.TrackBar1->setValue(50);
    // 160x120 source: half of each side stays, around the centre.
    const CropRect expected{40, 40, 30, 30};
    // A zoom of 50 keeps half the picture, 80x60 of 160x120. The 80 columns removed are split as
    // 40 left and 40 right, the 60 rows as 30 top and 30 bottom, which is the order of the numbers
    // in expected.
    EXPECT_TRUE(
        waitFor([&] { return form->display().overlayRenderer().appliedCrop() == expected; }));
    // appliedCrop is the renderer's own account, so the same numbers are read from the GStreamer
    // element too, to show that they arrived there.
    GstElement *crop = rendererElement(form, "zuvcrop", "videocrop");
    ASSERT_TRUE(crop);
    int left = 0, top = 0;
    g_object_get(crop, "left", &left, "top", &top, nullptr);
    EXPECT_EQ(left, 40);
    EXPECT_EQ(top, 30);
}

TEST(VideoWindow, CursorHidesAfterThreeSecondsAtRest) {
    AppFixture app;
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    app.showAndSettle();
    QWidget *video = form->ui.DSVideoWindowEx1;
    // The event is sent straight to the video widget and handled before moveTo returns, so the
    // test does not depend on where the real pointer is.
    const auto moveTo = [&](QPointF at) {
        QMouseEvent move(QEvent::MouseMove, at, video->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(video, &move);
    };
    const auto hidden = [&] { return video->cursor().shape() == Qt::BlankCursor; };
    moveTo({10, 10});
    EXPECT_FALSE(waitFor(hidden, 2500)); // still there before three seconds
    moveTo({20, 10});                    // and a movement starts the count again
    // If the second movement had not restarted the count, the cursor would vanish 0.5 s into this
    // wait, at 2.5 + 0.5 = 3 s after the first movement.
    EXPECT_FALSE(waitFor(hidden, 2500));
    // Together with the wait before it this makes 2.5 + 1.5 = 4 s since the last movement, one
    // second beyond the limit.
    EXPECT_TRUE(waitFor(hidden, 1500));
    moveTo({30, 10});
    EXPECT_FALSE(hidden());
}

TEST(VideoWindow, MonitorMenuWithOneScreen) {
    AppFixture app;
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    const QList<QAction *> items = form->ui.Monitor1->actions();
    // With a single screen there are no numbered "Monitor" entries, just the two fixed ones.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Detect Monitors"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Current Monitor"));
    EXPECT_TRUE(items[1]->isChecked());
    items[0]->trigger();
    ASSERT_EQ(app.dialogs.messages().size(), 1);
    EXPECT_EQ(app.dialogs.messages().constLast().text,
              QStringLiteral("Monitors list refreshed..."));
    // The list is read again from the menu because items is a copy from before the refresh. A
    // refresh that appended instead of rebuilding would show up here as a larger count.
    EXPECT_EQ(form->ui.Monitor1->actions().size(), 2);
    EXPECT_EQ(form->display().monitorIndex(), 0);
}

TEST(WindowModes, CompactModeChangesTheWidthByThePanelsItHides) {
    struct Case {
        SourceMode mode;
        int narrower;
    };
    for (const Case c : {Case{SourceMode::None, 130}, Case{SourceMode::Tv, 260}}) {
        // A new application for each case keeps the bounds and the compact state of one case out
        // of the next.
        AppFixture app;
        TForm1 *form = app.start();
        ASSERT_TRUE(form);
        app.showAndSettle();
        form->setGeometry(100, 100, 800, 560);
        form->source().setMode(c.mode);
        const QRect before = form->geometry();

        form->ui.action(QStringLiteral("CompactMode1"))->trigger();
        EXPECT_EQ(form->width(), before.width() - c.narrower);
        // The window shrinks around its centre. For None, 800 becomes 670 and x moves from 100 to
        // 165; for Tv, 800 becomes 540 and x moves to 230.
        EXPECT_EQ(form->geometry().x(), before.x() + c.narrower / 2);
        // The button row, 434 pixels wide in this sum, is centred in the new width: (670 - 434) /
        // 2 = 118 for None and (540 - 434) / 2 = 53 for Tv.
        EXPECT_EQ(form->ui.SpeedButton16->x(), (form->width() - 434) / 2);
        EXPECT_FALSE(form->ui.Panel4->isVisible());
        EXPECT_EQ(form->ui.Panel1->height(), 41);

        form->ui.action(QStringLiteral("CompactMode1"))->trigger();
        EXPECT_EQ(form->geometry(), before);
        EXPECT_EQ(form->ui.SpeedButton16->x(), 83);
        EXPECT_EQ(form->ui.Panel1->height(), 65);
        if (c.mode == SourceMode::Tv) {
            EXPECT_FALSE(form->ui.CheckBox1->isVisible()); // "Repeat" stays behind "Mute"
            EXPECT_TRUE(form->ui.CheckBox3->isVisible());
        }
        // The mode was set directly, without the test opening any source, so it is put back before
        // the fixture is torn down.
        form->source().setMode(SourceMode::None);
    }
}

// The activity text (status panel 0) has room at the default size, beside the time panels.
TEST(WindowModes, StatusTextHasRoomAtTheDefaultSize) {
    AppFixture app;
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    app.showAndSettle();
    // The room depends on the window's width, so the later checks mean something only at this
    // size.
    ASSERT_EQ(form->size(), QSize(647, 560));
    QLabel *text = form->ui.statusPanel[0];
    text->setText(QStringLiteral("Setting up television mode..."));
    EXPECT_TRUE(text->isVisible());
    EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(text->text()));
    // At the default width the text may take at most 647 - 150 = 497 pixels, which leaves the rest
    // for the time panels.
    EXPECT_LE(text->width(), form->width() - 150);
}

TEST(WindowModes, TvLayoutTakesTheAudioSetupVolume) {
    AppFixture app;
    TForm1 *form = app.start({QStringLiteral("--simulated-devices")});
    ASSERT_TRUE(form);
    app.showAndSettle();
    form->core().mixer().setVolume(12345); // as Audio Setup sets it
    // True asks for the TV layout. The slider and the stored TV volume must both take over the
    // mixer's 12345, not push an older value of their own into the mixer.
    emit form->core().layoutRequested(true);
    EXPECT_EQ(form->ui.SoundLevel2->value(), 12345);
    EXPECT_EQ(form->core().tvVolume(), 12345);
}

TEST(WindowModes, SmallWindowOnAndOffReturnsToTheOldBounds) {
    AppFixture app;
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    app.showAndSettle();
    form->setGeometry(120, 90, 800, 560);
    const QRect before = form->geometry();

    form->ui.SpeedButton15->click();
    EXPECT_TRUE(form->display().smallWindowActive());
    EXPECT_FALSE(form->ui.Panel1->isVisible());
    EXPECT_FALSE(form->ui.StatusBar1->isVisible());
    EXPECT_TRUE(form->ui.action(QStringLiteral("restore1"))->isVisible());
    // The first opening uses the default bounds, 384 wide and 288 - 26 = 262 high.
    EXPECT_EQ(form->size(), QSize(384, 288 - 26));
    // These bounds are set while the small window is active, so leaving the mode must store them
    // as the small window's place and not mix them with the normal bounds in before.
    form->setGeometry(10, 20, 400, 300);
    form->ui.action(QStringLiteral("HideBorder1"))->trigger();
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form->ui.action(QStringLiteral("HideBorder1"))->text(),
              QStringLiteral("Show Border"));

    form->ui.action(QStringLiteral("restore1"))->trigger();
    EXPECT_FALSE(form->display().smallWindowActive());
    EXPECT_EQ(form->geometry(), before);
    EXPECT_TRUE(form->ui.Panel1->isVisible());
    EXPECT_FALSE(form->ui.action(QStringLiteral("restore1"))->isVisible());
    // The border was hidden in small-window mode, so leaving the mode has to undo that as well.
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    // "Hide Border" does nothing while the button panel shows.
    form->ui.action(QStringLiteral("HideBorder1"))->trigger();
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::FramelessWindowHint));

    // The small window's place is kept for the next time, with the stored 26-pixel difference.
    form->ui.SpeedButton15->click();
    // The 26 pixels must cancel out over a round trip. If they were taken off on entry but not
    // added on leaving, the height would come back as 300 - 26 = 274 and shrink further each time.
    EXPECT_EQ(form->geometry(), QRect(10, 20, 400, 300));
}

TEST(WindowModes, TheSmallWindowHasNoTitleBarInEitherLayout) {
    AppFixture app;
    TForm1 *form = app.start({QStringLiteral("--simulated-devices")});
    ASSERT_TRUE(form);
    app.showAndSettle();
    VideoDisplay &display = form->display();
    EXPECT_TRUE(display.titleBarShown());

    form->ui.SpeedButton15->click();
    EXPECT_FALSE(display.titleBarShown());
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::FramelessWindowHint)); // the border stays
    // A title bar that came back (a window manager, a re-created window) goes again when the
    // TV layout is entered in small-window mode; the file layout leaves it.
    display.ShowTitle();
    // False asks for the file layout, true for the TV layout. The pair shows that just the TV
    // layout removes a title bar in this mode.
    emit form->core().layoutRequested(false);
    EXPECT_TRUE(display.titleBarShown());
    emit form->core().layoutRequested(true);
    EXPECT_FALSE(display.titleBarShown());

    // "Show Border" gives the border back without its title bar.
    form->ui.action(QStringLiteral("HideBorder1"))->trigger();
    // The first trigger hides the border and this one shows it again, which is the step that could
    // bring the title bar back with it.
    form->ui.action(QStringLiteral("HideBorder1"))->trigger();
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(display.titleBarShown());

    // Leaving small-window mode brings the title bar back.
    form->ui.action(QStringLiteral("restore1"))->trigger();
    EXPECT_TRUE(display.titleBarShown());
}

// Leaving the small window stops the card's graph for the change; TV starts again after the
// wait, without holding the event loop meanwhile.
TEST(WindowModes, LeavingTheSmallWindowStartsTvAgain) {
    AppFixture app;
    TForm1 *form = app.start({QStringLiteral("--simulated-devices")});
    ASSERT_TRUE(form);
    app.showAndSettle();
    PlayerCore &core = form->core();
    // The device is selected before capture is started, so that the capture has a card to open.
    core.captureDevices().OnSelectDevice(0);
    core.tv().Capture1Click();
    ASSERT_TRUE(waitFor([&] { return core.graph().state() == GraphState::Running; }, 15000));
    form->ui.SpeedButton15->click();

    // Starts are counted by a line in the log, so the text here has to stay in step with the one
    // the TV code writes.
    const auto starts = [&] {
        return core.log().lines().count(QStringLiteral("initializing tv capture mode..."));
    };
    const qsizetype before = starts();
    form->ui.action(QStringLiteral("restore1"))->trigger();
    // No events are processed between the trigger and these two checks. They prove that the graph
    // is stopped at once and that the new start is put off, not run inside the trigger.
    EXPECT_EQ(core.source().playState(), PlayState::Stopped);
    EXPECT_EQ(starts(), before);
    // A new log line is awaited before the running state, so that the state belongs to the second
    // start.
    ASSERT_TRUE(waitFor([&] { return starts() > before; }));
    ASSERT_TRUE(waitFor([&] { return core.graph().state() == GraphState::Running; }, 15000));
    EXPECT_EQ(core.source().mode(), SourceMode::Tv);
}

TEST(WindowModes, SendToTrayAndBackKeepsTheBounds) {
    AppFixture app;
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    app.showAndSettle();
    form->setGeometry(150, 60, 700, 500);
    form->ui.action(QStringLiteral("SendToTray1"))->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->ui.action(QStringLiteral("ShowMainWindow1"))->isVisible());
    EXPECT_FALSE(form->ui.action(QStringLiteral("SendToTray1"))->isVisible());
    form->ui.action(QStringLiteral("ShowMainWindow1"))->trigger();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->geometry(), QRect(150, 60, 700, 500));
    EXPECT_TRUE(form->ui.action(QStringLiteral("SendToTray1"))->isVisible());
}

// The exit stores the window's mode, not what shows: a small window hidden to the tray is
// still the small window, and a normal window in the tray keeps the small window's bounds.
TEST(WindowModes, AHiddenWindowStoresItsModeAtExit) {
    const struct {
        const char *name;
        bool small;
        const char *hide;
        quint32 value67;
        // In the normal case the small window was never opened, so the default width of 384 is
        // expected. The normal window's 800 appearing here would mean that the wrong bounds were
        // stored.
        quint32 value23; // the small window's width
    } cases[] = {{"small, hidden", true, "HideWindow1", 1, 400},
                 {"normal, in the tray", false, "SendToTray1", 0, 384}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture app;
        TForm1 *form = app.start();
        ASSERT_TRUE(form);
        app.showAndSettle();
        form->setGeometry(120, 90, 800, 560);
        if (c.small) {
            form->ui.SpeedButton15->click();
            form->setGeometry(10, 20, 400, 300);
        }
        form->ui.action(QString::fromLatin1(c.hide))->trigger();
        ASSERT_FALSE(form->isVisible());
        // The values are written on the way out, so the application has to close before the
        // registry is reopened and read.
        app.close();
        app.reopenRegistry();
        const auto stored = [&](const char *name) {
            const auto value =
                ReadRegValue(*app.registry, Hive::CurrentUser,
                             settingsKeyPath() + u'\\' + QString::fromLatin1(name), RegType::Dword);
            // A missing value reads as 0xffffffff, which none of the cases expects. Falling back
            // to 0 would let a VALUE67 that was never written pass as the normal window's 0.
            return value ? decodeRegDword(*value) : 0xffffffffu;
        };
        EXPECT_EQ(stored("VALUE67"), c.value67);
        EXPECT_EQ(stored("VALUE23"), c.value23);
    }
}

TEST(VideoWindow, FullScreenHoldsEscOnlyWhileItLasts) {
    // Declared before the fixture, so it is destroyed after it; the fixture's services hold just a
    // plain pointer to it.
    RecordingHotKeys hotKeys;
    AppFixture app;
    app.services.hotKeys = &hotKeys;
    const QKeyCombination esc(Qt::Key_Escape);
    for (const char *renderer : {"overlay", "vmr"}) {
        // The first pass starts the application and the second reuses it, so the switch from
        // overlay to vmr happens in a running window that has already been through full screen
        // once.
        TForm1 *form = app.form ? app.form.get() : app.start();
        ASSERT_TRUE(form);
        if (!app.form->isVisible())
            app.showAndSettle();
        form->display().Renderer(QString::fromLatin1(renderer));
        form->setGeometry(130, 70, 720, 540);
        const QRect before = form->geometry();

        form->ui.SpeedButton4->click();
        EXPECT_FALSE(form->isVisible()) << renderer;
        EXPECT_TRUE(hotKeys.isRegistered(esc));
        auto *screen = form->findChild<QWidget *>(QStringLiteral("VideoScreen"));
        ASSERT_TRUE(screen && screen->isVisible());
        // Called directly to refresh the menu's check marks without opening a menu. "Fullscreen"
        // is expected to be checked for the overlay renderer and unchecked for vmr, although both
        // fill the screen here.
        form->display().PopupMenu1Popup();
        EXPECT_EQ(form->ui.action(QStringLiteral("Fullscreen1"))->isChecked(),
                  qstrcmp(renderer, "overlay") == 0);

        // The press goes through the recorded hot key, not a key event, since the main window is
        // hidden at this point. The return to the normal window may come later, hence the wait.
        ASSERT_TRUE(hotKeys.press(esc));
        ASSERT_TRUE(waitFor([&] { return form->isVisible(); }));
        EXPECT_EQ(form->geometry(), before);
        EXPECT_FALSE(screen->isVisible());
        EXPECT_FALSE(hotKeys.isRegistered(esc)); // no global effect afterwards
    }
}

// Runs in a child process whose offscreen display has two screens side by side.
TEST(VideoWindow, MonitorMenuWithTwoScreensAndFullScreenOnTheSecond) {
    // Qt reads its platform setting when the application object is created, so the screens cannot
    // be changed in this process. The parent writes the screen layout and runs its own binary
    // again with the variable set; the child skips this block and does the real checks.
    if (!qEnvironmentVariableIsSet("ZUV_TWO_SCREEN_CHILD")) {
        // The directory is deleted at the end of this block, so the parent must wait for the
        // child, which reads its screens from the file inside.
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("screens.json"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"screens": [
            {"name": "left", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96},
            {"name": "right", "x": 1024, "y": 0, "width": 800, "height": 600, "logicalDpi": 96}]})");
        file.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZUV_TWO_SCREEN_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=") + config);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // The filter has to match this test's name. If the test is renamed without it, the child
        // runs nothing and by default still exits with 0, so the parent would pass.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=VideoWindow.MonitorMenuWithTwoScreens*")});
        // False after 60 seconds, or when the child could not be started. The exit code is
        // meaningful only once this has succeeded.
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0);
        return;
    }
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    RecordingHotKeys hotKeys;
    AppFixture app;
    app.services.hotKeys = &hotKeys;
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    app.showAndSettle();
    QStringList captions;
    for (QAction *item : form->ui.Monitor1->actions())
        captions << item->text();
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("Detect Monitors"), QStringLiteral("Current Monitor"),
                           QStringLiteral("Monitor 0"), QStringLiteral("Monitor 1")}));
    QAction *second = form->ui.Monitor1->actions().at(3);
    second->trigger();
    EXPECT_TRUE(second->isChecked());
    // Index 0 stands for "Current Monitor", so the numbered entries are shifted by one: "Monitor
    // 1" has index 2, while Qt's own list holds that screen at position 1.
    EXPECT_EQ(form->display().monitorIndex(), 2);

    form->ui.SpeedButton4->click();
    auto *screen = form->findChild<QWidget *>(QStringLiteral("VideoScreen"));
    ASSERT_TRUE(screen && screen->isVisible());
    // The right-hand screen from the file: 800x600 with its left edge at x = 1024.
    EXPECT_EQ(screen->geometry(), QGuiApplication::screens().at(1)->geometry());
    // The same button leaves full screen, so the next click on it enters again with the newly
    // chosen monitor.
    form->ui.SpeedButton4->click();

    // "Current Monitor" uses the window's own screen.
    form->ui.Monitor1->actions().at(1)->trigger();
    form->ui.SpeedButton4->click();
    // The widget found earlier is used again, so this relies on full screen reusing its window
    // instead of creating a new one each time.
    EXPECT_EQ(screen->geometry(), form->screen()->geometry());
    form->ui.SpeedButton4->click();
}

TEST(VideoWindow, DvdRefusesVmr9) {
    AppFixture app;
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    form->source().setMode(SourceMode::Dvd);
    form->ui.action(QStringLiteral("VMR1"))->trigger();
    ASSERT_EQ(app.dialogs.messages().size(), 1);
    EXPECT_EQ(app.dialogs.messages().constFirst().text,
              QStringLiteral("DVD Playback is not supported in VMR9 mode."));
    // Triggering a checkable action changes its check mark by itself, so the refusal has to
    // restore the marks as well as show the message.
    EXPECT_FALSE(form->ui.action(QStringLiteral("VMR1"))->isChecked());
    EXPECT_TRUE(form->ui.action(QStringLiteral("Overlay1"))->isChecked());
    form->source().setMode(SourceMode::None);
}
