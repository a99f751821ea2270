#include "support/app_fixture.h"

#include "capture/analogvideostandard.h"
#include "capture/simulatedcard.h"
#include "core/playercore.h"
#include "core/settings.h"
#include "platform/filtergraph.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::test;

namespace {

constexpr int kComposite = 1, kAudioTuner = 3, kAudioLine = 4;

struct FaultScope {
    explicit FaultScope(const char *faults) { qputenv("ZUVPLAYER_SIMULATED_FAULTS", faults); }
    ~FaultScope() { qunsetenv("ZUVPLAYER_SIMULATED_FAULTS"); }
};

// A core on the simulated card, the card put back to its tuner input and PAL B.
struct CardCore {
    explicit CardCore(AppFixture &app)
        : core(app.services, {QStringLiteral("--simulated-devices")}),
          store(RegistryStore::openInMemory()),
          card(openSimulatedTvCard(AutoTuneTable(store.get()), {})) {
        core.captureDevices().enumerateCaptureDevices();
        core.captureDevices().OnSelectDevice(0);
        card.crossbar->Route(0, 0);
        card.crossbar->Route(1, kAudioTuner);
        card.decoder->put_TVFormat(AnalogVideo_PAL_B);
    }
    bool runs() {
        return core.source().playState() == PlayState::Playing &&
               core.graph().state() == GraphState::Running;
    }
    int count(const QString &line) { return int(core.log().lines().count(line)); }

    PlayerCore core;
    std::unique_ptr<RegistryStore> store;
    CaptureDeviceInterfaces card; // the card as another program would see it
};

const QString kTvInitComplete = QStringLiteral("tv init complete");

} // namespace

// The Capture View Options OK: the card's routing and standard are recorded, the format is set and
// TV starts again with them.
TEST(CaptureSettings, ReapplyRecordsTheCardAndRebuildsTv) {
    AppFixture app;
    CardCore tv(app);
    tv.core.tv().Capture1Click();
    ASSERT_TRUE(waitFor([&] { return tv.runs(); }, 15000));
    ASSERT_EQ(tv.count(kTvInitComplete), 1);
    GstElement *first = tv.core.graph().pipeline();

    // The user routes Composite and line sound and picks NTSC on the pages. The format stays: the
    // simulated card changing its caps while the old graph is let go can crash.
    ASSERT_EQ(tv.card.crossbar->Route(0, kComposite), S_OK);
    ASSERT_EQ(tv.card.crossbar->Route(1, kAudioLine), S_OK);
    ASSERT_EQ(tv.card.decoder->put_TVFormat(AnalogVideo_NTSC_M), S_OK);
    Settings &s = tv.core.settings();
    ASSERT_TRUE(s.useDriverDefaults);

    tv.core.tv().ReapplyCaptureSettings();
    EXPECT_FALSE(s.useDriverDefaults);
    EXPECT_EQ(s.crossbarRouting, (QList<int>{kComposite, kAudioLine}));
    EXPECT_EQ(s.savedTvFormat, AnalogVideo_NTSC_M);
    // The rebuild is asynchronous: a new graph comes up and runs.
    ASSERT_TRUE(waitFor([&] { return tv.count(kTvInitComplete) == 2 && tv.runs(); }, 15000));
    EXPECT_NE(tv.core.graph().pipeline(), first);
    EXPECT_TRUE(app.dialogs.messages().isEmpty())
        << app.dialogs.messageTexts().join(u'|').toStdString();
    const auto format = tv.card.streamConfig->GetFormat();
    ASSERT_TRUE(format);
    EXPECT_EQ(format->width, 768);
    EXPECT_EQ(format->averageTimePerFrame_100ns, 400'000);
    // The recorded routing is what the next start restores.
    EXPECT_EQ(tv.card.crossbar->get_IsRoutedTo(0), kComposite);
    EXPECT_EQ(tv.core.tv().GetFormatTv(), AnalogVideo_NTSC_M);
}

TEST(CaptureSettings, ReapplyOutsideCardModesAndInWebcamMode) {
    AppFixture app;
    {
        SCOPED_TRACE("no mode: nothing");
        CardCore tv(app);
        const qsizetype lines = tv.core.log().lines().size();
        tv.core.tv().ReapplyCaptureSettings();
        EXPECT_EQ(tv.core.log().lines().size(), lines);
        EXPECT_TRUE(tv.core.settings().useDriverDefaults);
        EXPECT_EQ(tv.core.source().mode(), SourceMode::None);
    }
    {
        SCOPED_TRACE("webcam mode: TV again, nothing recorded");
        CardCore tv(app);
        tv.core.settings().webcamMode = true;
        tv.core.tv().ReapplyCaptureSettings();
        ASSERT_TRUE(waitFor([&] { return tv.runs(); }, 15000));
        EXPECT_TRUE(tv.core.settings().useDriverDefaults);
        EXPECT_TRUE(tv.core.settings().crossbarRouting.isEmpty());
        EXPECT_EQ(tv.count(kTvInitComplete), 1);
    }
}

// A format the card refuses: its error text, "Failed setting video mode", and TV is still started
// (which then aborts on the same format).
TEST(CaptureSettings, ReapplyWithARefusedFormatStillStartsTv) {
    FaultScope faults("refuse-format");
    AppFixture app;
    CardCore tv(app);
    tv.core.tv().Capture1Click();
    ASSERT_TRUE(waitFor([&] { return app.dialogs.messages().size() == 2; }, 15000));
    app.dialogs.clear();
    tv.core.tv().ReapplyCaptureSettings();
    EXPECT_EQ(app.dialogs.messageTexts(),
              (QStringList{AMGetErrorText(E_FAIL), QStringLiteral("Failed setting video mode"),
                           AMGetErrorText(E_FAIL),
                           QStringLiteral("Failed setting video mode. Capture mode aborted.")}));
    EXPECT_FALSE(tv.core.settings().useDriverDefaults);
}

TEST(CaptureSettings, TvFormatGetAndPut) {
    AppFixture app;
    {
        CardCore tv(app);
        tv.core.tv().PutFormatTv(AnalogVideo_NTSC_M);
        EXPECT_EQ(tv.core.tv().lastResult(), S_OK);
        EXPECT_EQ(tv.core.tv().GetFormatTv(), AnalogVideo_NTSC_M);
        // A standard the card does not decode is refused and changes nothing.
        tv.core.tv().PutFormatTv(AnalogVideo_PAL_I);
        EXPECT_FALSE(succeeded(tv.core.tv().lastResult()));
        EXPECT_EQ(tv.core.tv().GetFormatTv(), AnalogVideo_NTSC_M);
    }
    {
        FaultScope faults("no-decoder");
        CardCore tv(app);
        EXPECT_EQ(tv.core.tv().GetFormatTv(), 0);
        EXPECT_FALSE(succeeded(tv.core.tv().lastResult()));
        tv.core.tv().PutFormatTv(AnalogVideo_PAL_B); // nothing to set
        EXPECT_FALSE(succeeded(tv.core.tv().lastResult()));
    }
}
