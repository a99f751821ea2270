#include "support/app_fixture.h"

#include "capture/simulatedcard.h"
#include "core/commandtable.h"
#include "core/playercore.h"
#include "core/settings.h"
#include "model/program.h"
#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"
#include "platform/registry.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace zuv;
using namespace zuv::test;

namespace {

const QStringList kSimulated{QStringLiteral("--simulated-devices")};

QStringList texts(std::initializer_list<const char *> items) {
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

// Faults of the simulated card for one test; gone again afterwards.
struct FaultScope {
    explicit FaultScope(const char *faults) { qputenv("ZUVPLAYER_SIMULATED_FAULTS", faults); }
    ~FaultScope() { qunsetenv("ZUVPLAYER_SIMULATED_FAULTS"); }
};

// A core without a window, its device lists read and the simulated card chosen.
struct TvCore {
    explicit TvCore(AppFixture &app, bool choose = true) : core(app.services, kSimulated) {
        core.enumerateCaptureDevices();
        if (choose)
            core.OnSelectDevice(0);
        firstLogLine = int(core.log().lines().size());
    }
    QStringList newLogLines() { return core.log().lines().mid(firstLogLine); }
    QStringList statusTexts() const {
        QStringList texts;
        for (const QList<QVariant> &change : statusChanges)
            if (change.at(0).toInt() == 0)
                texts << change.at(1).toString();
        return texts;
    }
    bool runs() {
        return core.source().playState() == PlayState::Playing &&
               core.graph().state() == GraphState::Running;
    }

    PlayerCore core;
    QSignalSpy statusChanges{&core, &PlayerCore::statusPanelChanged};
    int firstLogLine = 0;
};

} // namespace

TEST(TvMode, WithoutAChosenDeviceOnlyTheBoxShows) {
    AppFixture app;
    TvCore tv(app, false);
    EXPECT_TRUE(tv.core.commands().isEnabled(QStringLiteral("Capture1")));
    EXPECT_FALSE(tv.core.VideoDeviceChosen());
    tv.core.Capture1Click();
    EXPECT_EQ(app.dialogs.messageTexts(),
              texts({"Please select the video capture device from the Settings menu."}));
    EXPECT_EQ(tv.newLogLines(),
              texts({"initializing tv capture mode...", "end of the capture procedure"}));
    EXPECT_TRUE(tv.statusTexts().isEmpty());
    EXPECT_EQ(tv.core.source().mode(), SourceMode::None);
    EXPECT_TRUE(tv.core.commands().isVisible(QStringLiteral("Channels1")));
    EXPECT_FALSE(tv.core.commands().isVisible(QStringLiteral("Stations1")));
}

// A start on the simulated card: each step's status text and log line, in order.
TEST(TvMode, StartsOnTheSimulatedCard) {
    struct Case {
        const char *name;
        std::function<void(Settings &)> setUp;
        QStringList status;
        QStringList log;
    };
    const QStringList formatAndTuner = texts(
        {"Setting up video stream on preview pin...", "Setting up video stream on capture pin...",
         "Acquiring tvtuner interfaces...", "Setting up television mode...", "Rendering...", ""});
    const Case cases[] = {
        {"first run: the card's own routing and standard", [](Settings &) {},
         texts({"Initializing TV Mode...", "Preparing filters..."}) + formatAndTuner,
         texts({"initializing tv capture mode...", "filter cleanup complete",
                "setting tvtuner mode to TV - success", "attempting overlay (no deint)...",
                "success using preview pin", "tv init complete", "rendering...",
                "end of the capture procedure"})},
        {"recorded routing and standard, greedyh on the capture pin",
         [](Settings &s) {
             s.useDriverDefaults = false;
             s.compatibilityMode = false;
             s.crossbarRouting = {0, 3};
             s.savedTvFormat = 0x10; // PAL B
             s.deinterlaceMode = 2;
             s.useCapturePin = true;
         },
         texts({"Initializing TV Mode...", "Preparing filters...", "Routing crossbar pins...",
                "Preparing filters...", "Setting TV format...", "Routing crossbar pins..."}) +
             formatAndTuner,
         texts({"initializing tv capture mode...", "filter cleanup complete",
                "using capture pin - ok", "setting tv format - succesfully",
                "engaging crossbar - succesfully", "setting tvtuner mode to TV - success",
                "attempting deinterlace on overlay...", "success using capture pin",
                "tv init complete", "rendering...", "end of the capture procedure"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture app;
        TvCore tv(app);
        QSignalSpy layouts(&tv.core, &PlayerCore::layoutRequested);
        c.setUp(tv.core.settings());
        tv.core.Capture1Click();
        ASSERT_TRUE(waitFor([&] { return tv.runs(); }, 15000));
        EXPECT_EQ(tv.core.source().mode(), SourceMode::Tv);
        EXPECT_EQ(tv.statusTexts(), c.status);
        EXPECT_EQ(tv.newLogLines(), c.log);
        EXPECT_TRUE(app.dialogs.messages().isEmpty())
            << app.dialogs.messageTexts().join(u'|').toStdString();
        ASSERT_EQ(layouts.count(), 1);
        EXPECT_TRUE(layouts.at(0).at(0).toBool());
        EXPECT_TRUE(tv.core.graph().isAttached(tv.core.filters().VideoFilter));
        EXPECT_EQ(tv.core.filters().VideoFilter->displayName(),
                  QString::fromLatin1(kSimulatedTvCardName));
    }
}

// The failing card: each row's message, last log line and abort.
TEST(TvMode, FailureRowsOfTheFailingCard) {
    struct Case {
        const char *faults;
        QStringList messages;
        const char *lastLog;
        bool tornDown;
    };
    const Case cases[] = {
        {"no-tuner", texts({"An error has occured while setting up interfaces for TV mode..."}),
         "setting tvtuner mode to TV - errors", true},
        {"refuse-format",
         QStringList{AMGetErrorText(E_FAIL)} +
             texts({"Failed setting video mode. Capture mode aborted."}),
         "failed setting video mode (preview), aborting...", false},
        {"busy", texts({"Error playing content from capture card..."}), "filtergraph play error",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.faults);
        FaultScope faults(c.faults);
        AppFixture app;
        TvCore tv(app);
        QSignalSpy layouts(&tv.core, &PlayerCore::layoutRequested);
        tv.core.Capture1Click();
        ASSERT_TRUE(
            waitFor([&] { return app.dialogs.messages().size() == c.messages.size(); }, 15000));
        EXPECT_EQ(app.dialogs.messageTexts(), c.messages);
        const QStringList log = tv.newLogLines();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.last(), QString::fromUtf8(c.lastLog));
        EXPECT_FALSE(log.contains(QStringLiteral("end of the capture procedure")));
        EXPECT_EQ(tv.core.source().mode(), SourceMode::Tv);
        // Every abort leaves the TV layout; only the video-mode one keeps the graph.
        ASSERT_GE(layouts.count(), 2);
        EXPECT_FALSE(layouts.last().at(0).toBool());
        EXPECT_EQ(tv.core.graph().isAttached(tv.core.filters().VideoFilter), !c.tornDown);
        if (c.tornDown) {
            EXPECT_EQ(tv.core.source().playState(), PlayState::Stopped);
        }
        EXPECT_FALSE(tv.runs());
    }
}

// The stored device choice against the menus of the next start; an index beyond the list
// selects nothing.
TEST(TvMode, DeviceMenusRestoreTheStoredChoice) {
    struct Case {
        const char *name;
        bool chosen;   // VALUE11
        int index;     // VALUE12
        int menuItem;  // VALUE111
        int audioItem; // VALUE110
        std::optional<int> checked;
        bool videoDeviceChosen;
    };
    const Case cases[] = {
        {"menu index beyond the list, stored index valid", true, 0, 99, 99, std::nullopt, true},
        {"both beyond the list", true, 42, 42, 42, std::nullopt, false},
        {"menu index of the simulated card", false, 0, 0, 0, 0, true},
        {"nothing chosen", false, 0, 99, 99, std::nullopt, false},
    };
    AppFixture app;
    app.start(kSimulated);
    app.showAndSettle();
    app.close();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        app.reopenRegistry();
        const QString key = settingsKeyPath() + QLatin1Char('\\');
        const auto write = [&](const char *name, qint32 value) {
            ASSERT_TRUE(WriteRegNumber(*app.registry, Hive::CurrentUser,
                                       key + QString::fromLatin1(name), value));
        };
        write("VALUE11", c.chosen);
        write("VALUE12", c.index);
        write("VALUE111", c.menuItem);
        write("VALUE110", c.audioItem);

        TForm1 *form = app.start(kSimulated);
        ASSERT_NE(form, nullptr);
        app.showAndSettle();
        PlayerCore &core = form->core();
        const QList<QAction *> items = form->ui.Devices->actions();
        ASSERT_EQ(items.size(), core.videoCaptureDevices().size());
        ASSERT_GE(items.size(), 1);
        EXPECT_EQ(items.at(0)->text(), QString::fromLatin1(kSimulatedTvCardName));
        EXPECT_EQ(form->ui.Devices2->actions().size(), core.audioCaptureDevices().size());
        std::optional<int> checked;
        for (int i = 0; i < items.size(); ++i) {
            if (items.at(i)->isChecked())
                checked = i;
        }
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(core.VideoDeviceChosen(), c.videoDeviceChosen);
        EXPECT_EQ(core.filters().VideoFilter->isBound(), c.videoDeviceChosen);
        EXPECT_TRUE(core.commands().isEnabled(QStringLiteral("Capture1")));
        // The option is not taken for a file to open.
        EXPECT_TRUE(app.dialogs.messages().isEmpty())
            << app.dialogs.messageTexts().join(u'|').toStdString();
        app.close();
    }
}

// The picture really flows: the card's frames reach the video sink and the running time
// advances (a graph that only says it runs shows a black window).
TEST(TvMode, FramesReachTheVideoSink) {
    AppFixture app;
    TvCore tv(app);
    tv.core.Capture1Click();
    ASSERT_TRUE(waitFor([&] { return tv.runs(); }, 10000));
    EXPECT_TRUE(waitFor([&] { return tv.core.graph().currentPosition_100ns() > 5'000'000; }, 5000))
        << "no frame reached the sink";
}
