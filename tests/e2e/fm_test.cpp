#include "support/app_fixture.h"
#include "support/xvfb.h"

#include "capture/fmradio.h"
#include "capture/simulatedcard.h"
#include "capture/soundmixer.h"
#include "core/commandtable.h"
#include "core/playercore.h"
#include "platform/filtergraph.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QSlider>
#include <QTcpServer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <gst/gst.h>

#include <atomic>
#include <cmath>

using namespace zuv;
using namespace zuv::test;

namespace {

// Runs the named test again in a child of this binary on a private X server.
bool runOnXvfb(const char *filter) {
    XvfbServer x;
    if (!x.isRunning())
        return false;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZUV_XVFB_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("ZUVPLAYER_SIMULATED_FAULTS"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
    return child.waitForFinished(120000) && child.exitStatus() == QProcess::NormalExit &&
           child.exitCode() == 0;
}

// The loudest sample (0..1) of the sound that leaves the card volume, some buffers after now;
// nullopt when no sound flows.
std::optional<double> soundPeak(GstElement *pipeline) {
    const GstObjectPtr<GstElement> volume(gst_bin_get_by_name(GST_BIN(pipeline), "tvvolume"));
    if (!volume)
        return std::nullopt;
    struct Peak {
        std::atomic<int> buffers{0};
        std::atomic<double> peak{0.0};
    } peak;
    const GstObjectPtr<GstPad> pad(gst_element_get_static_pad(volume.get(), "src"));
    const auto probe = [](GstPad *p, GstPadProbeInfo *info, gpointer data) {
        auto *result = static_cast<Peak *>(data);
        GstCaps *caps = gst_pad_get_current_caps(p);
        const gchar *format =
            caps ? gst_structure_get_string(gst_caps_get_structure(caps, 0), "format") : nullptr;
        GstMapInfo map;
        GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (format && g_str_equal(format, "F32LE") && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            double loudest = 0;
            const auto *samples = reinterpret_cast<const float *>(map.data);
            for (gsize i = 0; i < map.size / 4; ++i)
                loudest = std::max(loudest, double(std::fabs(samples[i])));
            gst_buffer_unmap(buffer, &map);
            if (++result->buffers > 5) // the first ones may be of the sound before a change
                result->peak = std::max(result->peak.load(), loudest);
        } else if (format && g_str_equal(format, "S16LE") &&
                   gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            double loudest = 0;
            const auto *samples = reinterpret_cast<const qint16 *>(map.data);
            for (gsize i = 0; i < map.size / 2; ++i)
                loudest = std::max(loudest, std::abs(samples[i]) / 32768.0);
            gst_buffer_unmap(buffer, &map);
            if (++result->buffers > 5)
                result->peak = std::max(result->peak.load(), loudest);
        }
        if (caps)
            gst_caps_unref(caps);
        return GST_PAD_PROBE_OK;
    };
    const gulong id =
        gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, probe, &peak, nullptr);
    const bool flowed = waitFor([&] { return peak.buffers > 15; }, 5000);
    gst_pad_remove_probe(pad.get(), id);
    if (!flowed)
        return std::nullopt;
    return peak.peak.load();
}

} // namespace

// "F" in the window on the simulated card: the stored station plays, the bar and the list show
// it, and the sound follows the tuning and the mixer's line.
TEST(FmWindow, PlaysTheSimulatedStation) {
    if (!qEnvironmentVariableIsSet("ZUV_XVFB_CHILD")) {
        EXPECT_TRUE(runOnXvfb("FmWindow.PlaysTheSimulatedStation"));
        return;
    }
    AppFixture app;
    ASSERT_TRUE(writeFmStations(*app.registry, {QStringLiteral("89.10 - ZUV FM Classic"),
                                                QStringLiteral("104.50 - ZUV FM Pop")}));
    TForm1 *form = app.start({QStringLiteral("--simulated-devices")});
    ASSERT_TRUE(form);
    app.showAndSettle();
    PlayerCore &core = form->core();
    core.captureDevices().OnSelectDevice(0);
    core.captureDevices().OnSelectDevice2(0);
    core.settings().lastFmStation = 1;
    core.fmRadio().setLastStation(1);
    core.settings().tvVolume = 65535;
    form->ui.SpeedButton10->click();

    ASSERT_TRUE(waitFor([&] { return core.graph().state() == GraphState::Running; }, 15000));
    EXPECT_EQ(core.source().mode(), SourceMode::Fm);
    EXPECT_TRUE(form->ui.TrackBar2->isVisible());
    EXPECT_EQ(form->ui.TrackBar2->minimum(), 8750);
    EXPECT_EQ(form->ui.TrackBar2->maximum(), 10800);
    EXPECT_EQ(form->ui.TrackBar2->value(), 10450);
    ASSERT_EQ(form->ui.ListBox2->count(), 2);
    EXPECT_EQ(form->ui.ListBox2->currentRow(), 1);
    EXPECT_EQ(form->ui.statusPanel[0]->text(), QStringLiteral("FM: 104.50"));
    const std::optional<double> onStation = soundPeak(core.graph().pipeline());
    ASSERT_TRUE(onStation);
    EXPECT_GT(*onStation, 0.2) << "the station is not heard";

    // Between the stations: silence.
    form->ui.TrackBar2->setValue(9500);
    EXPECT_EQ(form->ui.statusPanel[0]->text(), QStringLiteral("FM: 95.00"));
    EXPECT_LT(soundPeak(core.graph().pipeline()).value_or(1.0), 0.01);

    // Back on a station by its list entry; then the mixer's Line In muted silences the card.
    form->ui.ListBox2->setCurrentRow(0);
    core.fmRadio().ListBox2Click();
    EXPECT_EQ(form->ui.TrackBar2->value(), 8910);
    EXPECT_GT(soundPeak(core.graph().pipeline()).value_or(0.0), 0.2);
    core.mixer().device().setLine(0, 0, 0, 65535, true);
    EXPECT_LT(soundPeak(core.graph().pipeline()).value_or(1.0), 0.01);
    core.mixer().device().setLine(0, 0, 0, 65535, false);
    app.close();
}

// Mode changes that leave the picture's renderer without a graph, with the window reshaped
// meanwhile, run without a GStreamer complaint (every CRITICAL fails a test): TV, then FM in
// and out of Compact Mode, then a TV broadcast that cannot start, then TV again.
TEST(FmWindow, ModeChangesWithoutTheRendererAreQuiet) {
    if (!qEnvironmentVariableIsSet("ZUV_XVFB_CHILD")) {
        EXPECT_TRUE(runOnXvfb("FmWindow.ModeChangesWithoutTheRendererAreQuiet"));
        return;
    }
    AppFixture app;
    TForm1 *form = app.start({QStringLiteral("--simulated-devices")});
    ASSERT_TRUE(form);
    app.showAndSettle();
    PlayerCore &core = form->core();
    core.captureDevices().OnSelectDevice(0);
    core.captureDevices().OnSelectDevice2(0);
    const auto runs = [&] { return core.graph().state() == GraphState::Running; };
    form->ui.SpeedButton16->click();
    ASSERT_TRUE(waitFor(runs, 15000));
    form->ui.SpeedButton10->click();
    ASSERT_TRUE(waitFor([&] { return core.source().mode() == SourceMode::Fm && runs(); }, 15000));
    for (int press = 0; press < 2; ++press) {
        core.commands().trigger(QStringLiteral("CompactMode1"));
        waitFor([] { return false; }, 200);
    }
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any));
    core.settings().chatPort = QString::number(taken.serverPort());
    core.commands().run(QStringLiteral("Broadcast1"));
    EXPECT_EQ(app.dialogs.messageTexts(),
              QStringList{QStringLiteral(
                  "Port already in use by another ZUV Player broadcasting server...")});
    waitFor([] { return false; }, 200);
    form->ui.SpeedButton16->click();
    EXPECT_TRUE(waitFor([&] { return core.source().mode() == SourceMode::Tv && runs(); }, 15000));
    app.close();
}
