#include "support/app_fixture.h"

#include "app/urldialog.h"
#include "app/videodisplay.h"
#include "core/playercore.h"
#include "support/clips.h"
#include "support/xvfb.h"

#include "playback/videoscreen.h"

#include <QCoreApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>

#ifdef ZUV_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

using namespace zuv::test;

#ifdef ZUV_HAVE_X11
namespace {

// Runs the named test again in a child process on a private X server managed by openbox; true
// when this process is that child and should do the work.
bool underWindowManager(const char *filter) {
    if (qEnvironmentVariableIsSet("ZUV_WM_CHILD"))
        return true;
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        ADD_FAILURE() << "openbox and xdotool are needed (scripts/setup-debian.sh installs them)";
        return false;
    }
    XvfbServer x;
    EXPECT_TRUE(x.isRunning());
    if (!x.isRunning())
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    QProcess wm;
    wm.setProcessEnvironment(env);
    wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    EXPECT_TRUE(wm.waitForStarted(5000));
    QThread::msleep(500); // openbox takes the screen before the first window maps

    QProcess child;
    env.insert(QStringLiteral("ZUV_WM_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("ZUVPLAYER_VIDEO_SINK"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
    EXPECT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0);
    wm.terminate();
    wm.waitForFinished(3000);
    return false;
}

// xdotool with the given arguments, the event loop running meanwhile.
bool xdotool(const QStringList &arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!waitFor([&] { return tool.state() == QProcess::NotRunning; }, 10000))
        return false;
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

void settle(int ms) {
    waitFor([] { return false; }, ms);
}

// A 32-bit list property of a window (0: the root window).
QList<unsigned long> listProperty(unsigned long window, const char *name, Atom type) {
    QList<unsigned long> values;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return values;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window ? window : DefaultRootWindow(display),
                           XInternAtom(display, name, False), 0, 1024, False, type, &actual,
                           &format, &count, &rest, &data) == Success &&
        data && format == 32) {
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long i = 0; i < count; ++i)
            values << items[i];
    }
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return values;
}

// The title the window manager shows for a window (_NET_WM_NAME).
QString shownTitle(unsigned long window) {
    QString title;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return title;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display, "UTF8_STRING", False), &actual, &format,
                           &count, &rest, &data) == Success &&
        data && format == 8)
        title = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(count));
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return title;
}

// The window manager's stacking order, bottom first.
QList<unsigned long> stackingOrder() {
    return listProperty(0, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

// Whether the window says it is a desktop window.
bool isDesktopType(unsigned long window) {
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom desktop = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    XCloseDisplay(display);
    return listProperty(window, "_NET_WM_WINDOW_TYPE", XA_ATOM).contains(desktop);
}

// Whether some pixels of the screen are near the colour (0xRRGGBB).
bool screenShows(unsigned long rgb) {
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XWindowAttributes root{};
    XGetWindowAttributes(display, DefaultRootWindow(display), &root);
    XImage *image = XGetImage(display, DefaultRootWindow(display), 0, 0, unsigned(root.width),
                              unsigned(root.height), AllPlanes, ZPixmap);
    int found = 0;
    const auto near = [](unsigned long a, unsigned long b, int shift) {
        return std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) < 40;
    };
    for (int y = 0; image && y < image->height; y += 4)
        for (int x = 0; x < image->width; x += 4) {
            const unsigned long pixel = XGetPixel(image, x, y);
            if (near(pixel, rgb, 16) && near(pixel, rgb, 8) && near(pixel, rgb, 0))
                ++found;
        }
    if (image)
        XDestroyImage(image);
    XCloseDisplay(display);
    return found > 100;
}

} // namespace

// Once started, the window's title is the program's name alone, not the start-up's "Loading...".
TEST(WindowManager, TheTitleSettlesAfterStartUp) {
    if (!underWindowManager("WindowManager.TheTitleSettles*"))
        return;
    AppFixture app;
    zuv::TForm1 *form = app.start({makeClip(ClipKind::VideoWithAudio)});
    ASSERT_TRUE(form);
    app.showAndSettle();
    QString title;
    EXPECT_TRUE(waitFor(
        [&] {
            title = shownTitle(form->winId());
            return title == QStringLiteral("ZUV Player");
        },
        5000))
        << title.toStdString();
    // Every other window shows exactly its own caption.
    auto *dialog = new zuv::TForm4(form);
    dialog->show();
    EXPECT_TRUE(waitFor(
        [&] {
            title = shownTitle(dialog->winId());
            return title == QStringLiteral("ZUV Player Open From URL");
        },
        5000))
        << title.toStdString();
}

// A left-button drag on the picture moves the whole window.
TEST(WindowManager, DraggingThePictureMovesTheWindow) {
    if (!underWindowManager("WindowManager.DraggingThePicture*"))
        return;
    AppFixture app;
    zuv::TForm1 *form = app.start({makeClip(ClipKind::VideoWithAudio)});
    ASSERT_TRUE(form);
    app.showAndSettle();
    ASSERT_TRUE(waitFor([&] { return playing(form); }));
    form->move(100, 100);
    ASSERT_TRUE(waitFor([&] { return form->pos() == QPoint(100, 100); }, 5000));
    settle(300);

    QWidget *video = form->ui.DSVideoWindowEx1;
    const QPoint from = video->mapToGlobal(video->rect().center());
    const QPoint before = form->pos();
    ASSERT_TRUE(
        xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                 QStringLiteral("mousedown"), QStringLiteral("1")}));
    settle(300); // the press reaches the window, which hands the move to the window manager
    for (int step = 1; step <= 4; ++step) {
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(from.x() + step * 20),
                             QString::number(from.y() + step * 15)}));
        settle(50);
    }
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    EXPECT_TRUE(waitFor([&] { return form->pos() - before == QPoint(80, 60); }, 5000))
        << "moved by " << (form->pos() - before).x() << "," << (form->pos() - before).y()
        << " from " << from.x() << "," << from.y() << " before " << before.x() << "," << before.y()
        << " geometry " << form->geometry().x() << "," << form->geometry().y();
}

// Desktop mode puts the picture on a desktop-type window under every other window, even when
// it is clicked.
TEST(WindowManager, DesktopModeStaysBelowOtherWindows) {
    if (!underWindowManager("WindowManager.DesktopMode*"))
        return;
    AppFixture app;
    zuv::TForm1 *form = app.start({makeClip(ClipKind::VideoWithAudio)});
    ASSERT_TRUE(form);
    app.showAndSettle();
    ASSERT_TRUE(waitFor([&] { return playing(form); }));

    QWidget other;
    other.setWindowTitle(QStringLiteral("another program"));
    other.setGeometry(200, 200, 300, 200);
    other.show();
    form->display().SpeedButton13Click();
    auto *desktop = form->findChild<zuv::VideoScreen *>();
    ASSERT_TRUE(desktop);
    const unsigned long desktopId = desktop->surface();
    const unsigned long otherId = other.winId();
    const auto below = [&] {
        const QList<unsigned long> order = stackingOrder();
        const qsizetype d = order.indexOf(desktopId);
        const qsizetype o = order.indexOf(otherId);
        return d >= 0 && o >= 0 && d < o;
    };
    ASSERT_TRUE(waitFor(below, 5000));
    EXPECT_TRUE(isDesktopType(desktopId));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(desktop->geometry(), desktop->screen()->geometry());
    EXPECT_TRUE(waitFor([] { return screenShows(0xffff00); }, 10000)) // the pattern's yellow bar
        << "no picture on the desktop";

    // A click on the picture does not lift it over the other window.
    const QPoint on(50, 50);
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(on.x()),
                         QString::number(on.y()), QStringLiteral("click"), QStringLiteral("1")}));
    settle(300);
    EXPECT_TRUE(below());

    form->display().SpeedButton13Click(); // back to the window
    EXPECT_TRUE(waitFor([&] { return form->isVisible() && !desktop->isVisible(); }, 5000));

    // The same surface in full screen is an ordinary window again, above the other one.
    form->display().SpeedButton4Click();
    EXPECT_TRUE(waitFor(
        [&] {
            const QList<unsigned long> order = stackingOrder();
            const qsizetype d = order.indexOf(desktop->surface());
            const qsizetype o = order.indexOf(otherId);
            return d >= 0 && o >= 0 && d > o;
        },
        5000));
    EXPECT_FALSE(isDesktopType(desktop->surface()));
    form->display().SpeedButton4Click();
}

// A right click on the picture opens the video pop-up menu, in every way a picture is shown.
TEST(WindowManager, RightClickOnThePictureOpensTheVideoMenu) {
    if (!underWindowManager("WindowManager.RightClickOnThePicture*"))
        return;
    AppFixture app;
    zuv::TForm1 *form = app.start({QStringLiteral("--simulated-devices")});
    ASSERT_TRUE(form);
    app.showAndSettle();
    QMenu *menu = form->ui.PopupMenu1;
    const auto rightClickOpensMenu = [&](QWidget *picture, const char *where) {
        ASSERT_TRUE(waitFor([&] { return picture->isVisible(); }, 5000)) << where;
        settle(300);
        const QPoint at = picture->mapToGlobal(picture->rect().center());
        ASSERT_TRUE(
            xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("3")}));
        EXPECT_TRUE(waitFor([&] { return menu->isVisible(); }, 5000)) << where;
        menu->hide();
        settle(100);
    };

    const QString file = makeClip(ClipKind::VideoWithAudio);
    ASSERT_TRUE(playFileAndWait(form, file));
    rightClickOpensMenu(form->ui.DSVideoWindowEx1, "normal");

    bool opened = false;
    form->core().playback().file->PlayFile2(file, [&](bool playing) { opened = playing; });
    ASSERT_TRUE(waitFor([&] { return opened; }, 20000));
    rightClickOpensMenu(form->ui.DSVideoWindowEx1, "custom");

    form->core().captureDevices().OnSelectDevice(0);
    form->ui.SpeedButton16->click();
    ASSERT_TRUE(waitFor([&] { return playing(form); }, 15000));
    rightClickOpensMenu(form->ui.DSVideoWindowEx1, "tv");

    form->display().SpeedButton4Click();
    auto *screen = form->findChild<zuv::VideoScreen *>();
    ASSERT_TRUE(screen);
    rightClickOpensMenu(screen, "full screen");
    form->display().SpeedButton4Click();
}

#endif
