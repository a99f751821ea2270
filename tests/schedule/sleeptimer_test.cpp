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
// is open, and the 30 seconds passing powers off by force, OK in time does not.
TEST(SleepTimer, TheWarningCountsDownAndPowersOffUnlessAnswered) {
    struct Case {
        bool enabled;
        bool answeredInTime;
        QStringList messages;
        QList<bool> powerCalls;
    };
    const QList<Case> cases = {
        {false, true, {}, {}},
        {true, true, {kWarning}, {}},
        {true, false, {kWarning}, {true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.enabled) + std::to_string(c.answeredInTime));
        Fixture f;
        f.timer.chooseDelay(SleepTimer::kDelays_ms[1]);
        f.enabled = c.enabled; // unticked meanwhile, or not
        bool countingWhileOpen = false;
        f.dialogs.setMessageHook([&](const QString &) {
            countingWhileOpen = f.shutdown.isActive();
            if (!c.answeredInTime)
                f.timer.Timer1Timer();
        });
        f.timer.Timer4Timer();
        EXPECT_FALSE(f.sleep.isActive());
        EXPECT_EQ(f.dialogs.messageTexts(), c.messages);
        EXPECT_EQ(countingWhileOpen, c.enabled);
        EXPECT_FALSE(f.shutdown.isActive());
        EXPECT_EQ(f.power.calls(), c.powerCalls);
        EXPECT_EQ(f.log.lines().contains(QStringLiteral("powering off")), !c.powerCalls.isEmpty());
    }
}
