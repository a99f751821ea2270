#include "support/recordingpower.h"
#include "support/scripteddialogservice.h"

#include "model/debuglog.h"
#include "schedule/sleeptimer.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace zuv;

namespace {

const QString kWarning =
    QStringLiteral("System is shutting down in 30 seconds. Press OK to abort!");

struct Fixture {
    Fixture() {
        sleep.setSingleShot(true);
        shutdown.setSingleShot(true);
        shutdown.setInterval(30000);
    }
    QTimer sleep;
    QTimer shutdown;
    ScriptedDialogService dialogs;
    RecordingPowerService power;
    DebugLog log;
    bool enabled = false;
    SleepTimer timer{sleep,
                     shutdown,
                     dialogs,
                     power,
                     log,
                     [this] { return enabled; },
                     [this] { enabled = true; }};
};

} // namespace

TEST(SleepTimer, ADelayTicksEnabledAndRestartsTheTimer) {
    Fixture f;
    f.timer.chooseDelay(SleepTimer::kDelays_ms[0]);
    EXPECT_TRUE(f.enabled);
    EXPECT_TRUE(f.sleep.isActive());
    EXPECT_EQ(f.sleep.interval(), 900000);
    f.timer.chooseDelay(SleepTimer::kDelays_ms[3]);
    EXPECT_TRUE(f.sleep.isActive());
    EXPECT_EQ(f.sleep.interval(), 7200000);
}

// The sleep timer's end warns only while "Enabled" is ticked; the warning counts down while it
// is open without holding anything up, OK in time stops the count, and the 30 seconds passing
// powers off by force and takes the warning away.
TEST(SleepTimer, TheWarningCountsDownAndPowersOffUnlessAnswered) {
    struct Case {
        const char *name;
        bool enabled;
        bool answeredInTime;
        QStringList messages;
        QList<bool> powerCalls;
    };
    const QList<Case> cases = {
        {"unticked before expiry", false, true, {}, {}},
        {"OK within 30 s", true, true, {kWarning}, {}},
        {"left open", true, false, {kWarning}, {true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.timer.chooseDelay(SleepTimer::kDelays_ms[0]);
        f.enabled = c.enabled; // unticked meanwhile, or not
        f.timer.Timer4Timer();
        EXPECT_FALSE(f.sleep.isActive());
        EXPECT_EQ(f.dialogs.openMessageTexts(), c.messages);
        EXPECT_EQ(f.shutdown.isActive(), c.enabled); // counting while the box is open
        EXPECT_EQ(f.timer.warningOpen(), c.enabled);
        if (c.enabled) {
            if (c.answeredInTime) {
                EXPECT_TRUE(f.dialogs.pressOk());
            } else {
                f.timer.Timer1Timer();
            }
        }
        EXPECT_TRUE(f.dialogs.openMessageTexts().isEmpty());
        EXPECT_FALSE(f.timer.warningOpen());
        EXPECT_EQ(f.dialogs.messageTexts(), c.messages);
        EXPECT_FALSE(f.shutdown.isActive());
        EXPECT_EQ(f.power.calls(), c.powerCalls);
        EXPECT_EQ(f.log.lines().contains(QStringLiteral("powering off")), !c.powerCalls.isEmpty());
    }
}

// What waits for the warning (the end of a playlist) goes on once it has gone, however it went;
// a second request joins the open box, and a refused power-off still closes it.
TEST(SleepTimer, WaitersRunWhenTheWarningGoes) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "power-off refused" : "power-off accepted");
        Fixture f;
        f.power.setResult(!refused);
        QStringList ran;
        f.timer.ShutdownWarning([&] { ran.append(QStringLiteral("first")); });
        f.timer.ShutdownWarning([&] { ran.append(QStringLiteral("second")); });
        EXPECT_EQ(f.dialogs.openMessageTexts(), QStringList{kWarning});
        EXPECT_TRUE(ran.isEmpty());
        f.timer.Timer1Timer();
        EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        EXPECT_TRUE(f.dialogs.openMessageTexts().isEmpty());
        EXPECT_EQ(f.power.calls(), QList<bool>{true});
    }
}
