#include "support/app_fixture.h"
#include "support/xvfb.h"

#include "capture/simulatedcard.h"
#include "core/commandtable.h"
#include "core/playercore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRect>
#include <QSlider>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#ifdef ZUV_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include <cstdlib>
#include <functional>

using namespace zuv;
using namespace zuv::test;

#ifdef ZUV_HAVE_X11
namespace {

struct Rgb {
    int r, g, b;
};

bool near(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40;
}

// A rectangle of the screen's pixels, read straight from the X server.
class ScreenGrab {
public:
    ScreenGrab(const QString &display, const QRect &area) : m_area(area) {
        m_display = XOpenDisplay(display.toLatin1().constData());
        if (m_display && !area.isEmpty())
            m_image =
                XGetImage(m_display, DefaultRootWindow(m_display), area.x(), area.y(),
                          unsigned(area.width()), unsigned(area.height()), AllPlanes, ZPixmap);
    }
    ~ScreenGrab() {
        if (m_image)
            XDestroyImage(m_image);
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool valid() const { return m_image != nullptr; }
    int width() const { return m_area.width(); }
    int height() const { return m_area.height(); }
    // x, y within the area.
    Rgb at(int x, int y) const {
        const unsigned long pixel = XGetPixel(m_image, x, y);
        return {int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff)};
    }
    int pixelsNear(Rgb colour) const {
        int count = 0;
        for (int y = 0; y < m_area.height(); y += 2)
            for (int x = 0; x < m_area.width(); x += 2)
                count += near(at(x, y), colour);
        return count;
    }
    double meanLuma() const {
        double sum = 0;
        int count = 0;
        for (int y = 0; y < m_area.height(); y += 4)
            for (int x = 0; x < m_area.width(); x += 4) {
                const Rgb p = at(x, y);
                sum += 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
                ++count;
            }
        return count ? sum / count : 0;
    }

private:
    QRect m_area;
    Display *m_display = nullptr;
    XImage *m_image = nullptr;
};

// 75 % colour bars of the first station (smpte75).
constexpr Rgb kYellow75{191, 191, 0};
constexpr Rgb kCyan75{0, 191, 191};
constexpr Rgb kMagenta75{191, 0, 191};

// Runs the named test again in a child of this binary on a private X server, so that the
// window really draws.
bool runOnXvfb(const char *filter) {
    XvfbServer x;
    if (!x.isRunning())
        return false;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZUV_XVFB_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("ZUVPLAYER_VIDEO_SINK"));
    env.remove(QStringLiteral("ZUVPLAYER_SIMULATED_FAULTS"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
    return child.waitForFinished(120000) && child.exitStatus() == QProcess::NormalExit &&
           child.exitCode() == 0;
}

// The window on the simulated card, TV started with "T" after `setUp`.
struct TvWindow {
    explicit TvWindow(const std::function<void(PlayerCore &)> &setUp = {}) {
        form = app.start({QStringLiteral("--simulated-devices")});
        if (!form)
            return;
        app.showAndSettle();
        PlayerCore &core = form->core();
        core.captureDevices().OnSelectDevice(0);
        CaptureDeviceInterfaces card = openSimulatedTvCard(AutoTuneTable(nullptr), {});
        card.crossbar->Route(0, 0); // Video Tuner
        card.tuner->put_Mode(AMTUNER_MODE_TV);
        card.tuner->tuner().setFrequency_hz(simulatedTvStations().first().frequency_hz);
        for (VideoProperty p : {VideoProperty::Brightness, VideoProperty::Contrast,
                                VideoProperty::Hue, VideoProperty::Saturation})
            card.controls->setValue(p, 128);
        if (setUp)
            setUp(core);
        form->ui.SpeedButton16->click();
    }
    // The overlay window's pixels once the condition holds on them.
    bool shows(const std::function<bool(const ScreenGrab &)> &condition, int timeout_ms = 15000) {
        const QString display = qEnvironmentVariable("DISPLAY");
        return waitFor(
            [&] {
                QWidget *video = form->ui.DSVideoWindowEx1;
                if (!video->isVisible())
                    return false;
                const QRect area(video->mapToGlobal(QPoint(0, 0)), video->size());
                ScreenGrab grab(display, area);
                return grab.valid() && condition(grab);
            },
            timeout_ms);
    }

    AppFixture app;
    TForm1 *form = nullptr;
};

bool showsTheFirstStation(const ScreenGrab &grab) {
    return grab.pixelsNear(kYellow75) > 500 && grab.pixelsNear(kCyan75) > 500 &&
           grab.pixelsNear(kMagenta75) > 500;
}

} // namespace

TEST(TvPixels, TunerStationCompositeAndDeinterlace) {
    if (!qEnvironmentVariableIsSet("ZUV_XVFB_CHILD")) {
        EXPECT_TRUE(runOnXvfb("TvPixels.TunerStationCompositeAndDeinterlace"));
        return;
    }
    {
        TvWindow tv;
        ASSERT_TRUE(tv.form);
        EXPECT_TRUE(tv.shows(showsTheFirstStation)) << "no station picture";
        EXPECT_EQ(tv.form->core().source().mode(), SourceMode::Tv);
        EXPECT_FALSE(tv.form->ui.Panel5->isHidden());

        // Composite: its own grey gradient, darker at the top, and no bars.
        CaptureDeviceInterfaces card = openSimulatedTvCard(AutoTuneTable(nullptr), {});
        card.crossbar->Route(0, 1);
        EXPECT_TRUE(tv.shows([](const ScreenGrab &grab) {
            if (grab.pixelsNear(kYellow75) > 50)
                return false;
            // Left of the picture, clear of the bars beside it and of the name in the middle.
            int x = 0;
            while (x < grab.width() / 2 && grab.at(x, grab.height() / 2).r < 40)
                ++x;
            x += 8;
            const Rgb upper = grab.at(x, grab.height() * 3 / 10);
            const Rgb lower = grab.at(x, grab.height() * 7 / 10);
            const bool grey = std::abs(upper.r - upper.b) < 20 && std::abs(lower.r - lower.b) < 20;
            return grey && lower.r > upper.r + 40;
        })) << "no composite picture";
        tv.app.close();
    }
    {
        TvWindow tv([](PlayerCore &core) { core.settings().deinterlaceMode = 1; });
        ASSERT_TRUE(tv.form);
        EXPECT_TRUE(tv.shows(showsTheFirstStation)) << "no picture with deinterlacing";
        tv.app.close();
    }
}

TEST(TvPixels, BrightnessControlChangesThePicture) {
    if (!qEnvironmentVariableIsSet("ZUV_XVFB_CHILD")) {
        EXPECT_TRUE(runOnXvfb("TvPixels.BrightnessControlChangesThePicture"));
        return;
    }
    TvWindow tv;
    ASSERT_TRUE(tv.form);
    double plain = 0;
    ASSERT_TRUE(tv.shows([&](const ScreenGrab &grab) {
        plain = grab.meanLuma();
        return showsTheFirstStation(grab);
    }));
    CaptureDeviceInterfaces card = openSimulatedTvCard(AutoTuneTable(nullptr), {});
    ASSERT_TRUE(card.controls->setValue(VideoProperty::Brightness, 200));
    double brighter = 0;
    EXPECT_TRUE(tv.shows([&](const ScreenGrab &grab) {
        brighter = grab.meanLuma();
        return brighter > plain + 30;
    })) << "mean luma "
        << plain << " then " << brighter;
    tv.app.close();
}
// The picture sits in the middle of its window after the window changed shape under it: TV
// entered in Compact Mode, then Compact Mode left.
TEST(TvPixels, PictureStaysCentredWhenCompactModeEnds) {
    if (!qEnvironmentVariableIsSet("ZUV_XVFB_CHILD")) {
        EXPECT_TRUE(runOnXvfb("TvPixels.PictureStaysCentredWhenCompactModeEnds"));
        return;
    }
    TvWindow tv([](PlayerCore &core) { core.commands().trigger(QStringLiteral("CompactMode1")); });
    ASSERT_TRUE(tv.form);
    ASSERT_TRUE(tv.shows(showsTheFirstStation));
    tv.form->core().commands().trigger(QStringLiteral("CompactMode1"));
    ASSERT_FALSE(tv.form->core().commands().isChecked(QStringLiteral("CompactMode1")));
    // Where the picture is drawn: the bounds of what is not black.
    QRect picture;
    const auto centred = [&](const ScreenGrab &grab) {
        picture = {};
        for (int y = 0; y < grab.height(); ++y)
            for (int x = 0; x < grab.width(); ++x) {
                const Rgb p = grab.at(x, y);
                if (p.r + p.g + p.b > 60)
                    picture |= QRect(x, y, 1, 1);
            }
        const int left = picture.left(), right = grab.width() - 1 - picture.right();
        const int top = picture.top(), bottom = grab.height() - 1 - picture.bottom();
        return showsTheFirstStation(grab) && std::abs(left - right) <= 2 &&
               std::abs(top - bottom) <= 2 && std::min(left, top) == 0;
    };
    const QSize window = tv.form->ui.DSVideoWindowEx1->size();
    EXPECT_TRUE(tv.shows(centred, 5000))
        << "picture at " << picture.x() << "," << picture.y() << " " << picture.width() << "x"
        << picture.height() << " in " << window.width() << "x" << window.height();
    EXPECT_TRUE(tv.form->ui.DSTrackBar1->isVisible());
    tv.app.close();
}
#endif
