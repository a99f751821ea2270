#include "support/app_fixture.h"
#include "support/clips.h"
#include "support/xvfb.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRect>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#ifdef ZUV_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include <cstdlib>

using namespace zuv::test;

#ifdef ZUV_HAVE_X11
namespace {

struct Rgb {
    int r, g, b;
};

bool near(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40;
}

// The root window's pixels, read straight from the X server.
class ScreenGrab {
public:
    explicit ScreenGrab(const QString &display) {
        m_display = XOpenDisplay(display.toLatin1().constData());
        if (!m_display)
            return;
        const Window root = DefaultRootWindow(m_display);
        XWindowAttributes attributes{};
        XGetWindowAttributes(m_display, root, &attributes);
        m_image = XGetImage(m_display, root, 0, 0, unsigned(attributes.width),
                            unsigned(attributes.height), AllPlanes, ZPixmap);
    }
    ~ScreenGrab() {
        if (m_image)
            XDestroyImage(m_image);
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool valid() const { return m_image != nullptr; }
    int width() const { return m_image->width; }
    int height() const { return m_image->height; }
    Rgb at(int x, int y) const {
        const unsigned long pixel = XGetPixel(m_image, x, y);
        return {int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff)};
    }
    // The smallest rectangle holding every pixel near the colour.
    QRect boundsOf(Rgb colour) const {
        QRect bounds;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                if (near(at(x, y), colour))
                    bounds = bounds.united(QRect(x, y, 1, 1));
        return bounds;
    }

    // The first column of the row near the colour, or -1.
    int firstInRow(Rgb colour, int y) const {
        for (int x = 0; x < width(); ++x)
            if (near(at(x, y), colour))
                return x;
        return -1;
    }

private:
    Display *m_display = nullptr;
    XImage *m_image = nullptr;
};

// Colours of the test pattern's upper bars.
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kCyan{0, 255, 255};
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kBlack{0, 0, 0};

} // namespace

TEST(VideoPixels, TestPatternShowsLetterBoxedInTheOverlayWindow) {
    XvfbServer x;
    ASSERT_TRUE(x.isRunning());
    QString error;
    const QString film = makeClip(ClipKind::VideoWithAudio, &error);
    ASSERT_FALSE(film.isEmpty()) << error.toStdString();

    QTemporaryDir root;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.path());
    env.insert(QStringLiteral("ZUVPLAYER_HOME"), root.filePath(QStringLiteral("home")));
    // No session bus, and no launcher forked to start one.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + root.filePath(QStringLiteral("no-bus")));
    env.remove(QStringLiteral("ZUVPLAYER_VIDEO_SINK"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(ZUV_PLAYER_EXE), {film});
    ASSERT_TRUE(program.waitForStarted(10000));

    // The pattern is still, so any frame after start-up will do; wait until one is drawn.
    QRect yellow;
    int yellowToMagenta = 0; // three bar widths
    for (int attempt = 0; attempt < 30 && yellow.height() < 20; ++attempt) {
        QThread::msleep(500);
        ScreenGrab grab(x.display());
        ASSERT_TRUE(grab.valid());
        yellow = grab.boundsOf(kYellow);
        if (yellow.height() < 20)
            continue;
        EXPECT_GE(grab.boundsOf(kCyan).height(), yellow.height());
        const int row = yellow.center().y();
        yellowToMagenta = grab.firstInRow(kMagenta, row) - grab.firstInRow(kYellow, row);
        EXPECT_GE(grab.boundsOf(kMagenta).height(), yellow.height());
        // Letter box: black above the picture where a stretched one would show yellow.
        EXPECT_TRUE(near(grab.at(yellow.center().x(), yellow.top() - 4), kBlack));
    }
    program.kill();
    program.waitForFinished(5000);
    ASSERT_GE(yellow.height(), 20) << "no video drawn";

    // Seven bars of equal width across the picture (yellow second, magenta fifth), over its top
    // two thirds: they give the picture's shape, which letter box keeps at 4:3 in a window that
    // is not.
    const double pictureWidth = yellowToMagenta * 7.0 / 3.0;
    const double pictureHeight = yellow.height() * 3.0 / 2.0;
    EXPECT_NEAR(pictureWidth / pictureHeight, 4.0 / 3.0, 0.06)
        << "picture " << pictureWidth << "x" << pictureHeight;
}

namespace {
// Distance from the first pixel of one colour to the first of another along a row of the bars.
int barDistance(const ScreenGrab &grab, Rgb from, Rgb to, int row) {
    const int a = grab.firstInRow(from, row);
    const int b = grab.firstInRow(to, row);
    return a < 0 || b < 0 ? -1 : b - a;
}
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kWhite{255, 255, 255};
} // namespace

// The window runs in this test's own process on a private X server: a child run of this test.
TEST(VideoPixels, ZoomMagnifiesTheCentreAndVmr9ShowsThePattern) {
    if (!qEnvironmentVariableIsSet("ZUV_XVFB_CHILD")) {
        XvfbServer x;
        ASSERT_TRUE(x.isRunning());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZUV_XVFB_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("DISPLAY"), x.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("ZUVPLAYER_VIDEO_SINK"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=VideoPixels.ZoomMagnifies*")});
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitCode(), 0);
        return;
    }
    AppFixture app;
    zuv::TForm1 *form = app.start({makeClip(ClipKind::VideoWithAudio)});
    ASSERT_TRUE(form);
    app.showAndSettle();
    const QString display = qEnvironmentVariable("DISPLAY");

    // Waits for a drawn frame whose yellow bar is at least this tall, and measures the bars.
    int row = -1, cyanWidth = -1;
    const auto settle = [&] {
        return waitFor(
            [&] {
                ScreenGrab grab(display);
                const QRect yellow = grab.valid() ? grab.boundsOf(kYellow) : QRect();
                if (yellow.height() < 20)
                    return false;
                row = yellow.top() + 5;
                cyanWidth = barDistance(grab, kCyan, kGreen, row);
                return cyanWidth > 0;
            },
            15000);
    };
    ASSERT_TRUE(settle());
    const int plainCyan = cyanWidth;

    int zoomedCyan = -1;
    form->ui.TrackBar1->setValue(50);
    EXPECT_TRUE(waitFor(
        [&] {
            ScreenGrab grab(display);
            zoomedCyan = barDistance(grab, kCyan, kGreen, row);
            // The centre half fills the picture: each bar twice as wide, the white bar at the
            // left edge gone.
            const int white = grab.firstInRow(kWhite, row);
            return zoomedCyan > plainCyan * 17 / 10 &&
                   (white < 0 || white > grab.firstInRow(kCyan, row));
        },
        15000))
        << "cyan bar was " << plainCyan << ", zoomed " << zoomedCyan;

    form->ui.action(QStringLiteral("VMR1"))->trigger();
    // The graph is taken back for the VMR9 window and returns to its place first.
    ASSERT_TRUE(waitFor([&] { return !form->transport().positionSaved() && playing(form); }));
    ASSERT_TRUE(settle()) << "nothing drawn in the VMR9 window";
    EXPECT_NEAR(cyanWidth, plainCyan, 3); // the VMR9 window has no zoom
}
#endif
