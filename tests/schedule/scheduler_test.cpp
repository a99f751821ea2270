#include "support/recordingpower.h"
#include "support/scripteddialogservice.h"

#include "model/debuglog.h"
#include "model/program.h"
#include "platform/registry.h"
#include "schedule/scheduler.h"
#include "schedule/sleeptimer.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace zuv;
using namespace Qt::StringLiterals;

namespace {

const QString kKey = settingsSubKeyPath(u"Schedule"_s);
const QLocale kUs(QLocale::English, QLocale::UnitedStates);
const QString kWarning = u"System is shutting down in 30 seconds. Press OK to abort!"_s;

// A scheduler on a real registry, with a clock the test sets, recording the typed commands it
// runs (their words joined by blanks); the shutdown warning is the real one on a recording power
// service.
struct Fixture {
    Fixture() {
        check.setInterval(100);
        sleep.setSingleShot(true);
        shutdown.setSingleShot(true);
        Scheduler::Actions actions;
        actions.runCommand = [this](const QVariantList &command) {
            QStringList words;
            for (const QVariant &word : command)
                words << word.toString();
            ran.append(words.join(u' '));
            return refusal;
        };
        actions.shutdownWarning = [this] { sleepTimer.ShutdownWarning(); };
        scheduler = std::make_unique<Scheduler>(check, *registry, log, std::move(actions));
        scheduler->setClock([this] { return clock; });
        scheduler->setLocale(kUs);
    }

    QString task(const QDateTime &when, int kind, const QString &file = {}) const {
        return scheduler->taskText(when, kind, file);
    }
    QStringList storedTasks() const {
        QStringList result;
        for (const RegValue &value : registry->values(Hive::CurrentUser, kKey))
            result.append(value.name + u'=' +
                          (value.type == RegType::Dword
                               ? QString::number(qint32(*decodeRegDword(value.data)))
                               : decodeRegText(value.data)));
        return result;
    }

    std::unique_ptr<RegistryStore> registry = RegistryStore::openInMemory();
    DebugLog log;
    QTimer check;
    QTimer sleep;
    QTimer shutdown;
    ScriptedDialogService dialogs;
    RecordingPowerService power;
    SleepTimer sleepTimer{sleep, shutdown, dialogs, power, log, [] { return false; }, [] {}};
    QStringList ran;
    QString refusal; // what the commands answer
    QDateTime clock{QDate(2026, 12, 15), QTime(15, 2, 5)};
    std::unique_ptr<Scheduler> scheduler;
};

} // namespace

// The platform's short date and long time, the date alone at midnight, read back to the second
// (two-digit years in this century); a file path may hold bars of its own.
TEST(Scheduler, TaskTexts) {
    Fixture f;
    const QDateTime midnight(QDate(2026, 12, 15), QTime(0, 0));
    EXPECT_EQ(f.task(midnight, Scheduler::TvMode), u"12/15/26 | 3"_s);
    const QDateTime afternoon(QDate(2026, 12, 15), QTime(15, 2, 5, 700));
    const QString play = f.task(afternoon, Scheduler::PlayFile, u"/films/a | b.mkv"_s);
    EXPECT_TRUE(play.startsWith(u"12/15/26 3:02:05 PM"_s)) << play.toStdString();
    EXPECT_TRUE(play.endsWith(u" | 2 | /films/a | b.mkv"_s)) << play.toStdString();
    EXPECT_EQ(Scheduler::taskKind(play), Scheduler::PlayFile);
    EXPECT_EQ(f.scheduler->taskDateTime(play), afternoon.addMSecs(-700));
    EXPECT_EQ(f.scheduler->taskDateTime(f.task(midnight, 0)), midnight);

    f.scheduler->setLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(f.task(midnight, Scheduler::FmMode), u"15.12.26 | 4"_s);
    EXPECT_EQ(f.scheduler->taskDateTime(f.task(afternoon, 4)), afternoon.addMSecs(-700));
    // Stored under the US formats, it no longer parses.
    EXPECT_FALSE(f.scheduler->taskDateTime(play).has_value());
}

// "entries" is the count minus one: missing, -1 or of another type, the list starts empty; the
// values beyond it are never read; a count that the values do not back ends at the first gap.
TEST(Scheduler, LoadingTheStoredList) {
    struct Case {
        const char *name;
        std::optional<RegValue> entries;
        QStringList values;
        QStringList expected;
    };
    const auto count = [](qint32 n) {
        return RegValue{u"entries"_s, RegType::Dword, encodeRegDword(quint32(n))};
    };
    const QStringList two{u"A | 0"_s, u"B | 3"_s};
    const QList<Case> cases = {
        {"no entries value", std::nullopt, two, {}},
        {"entries -1", count(-1), two, {}},
        {"entries as text", RegValue{u"entries"_s, RegType::Sz, encodeRegText(u"1"_s)}, two, {}},
        {"entries 0", count(0), two, {u"A | 0"_s}},
        {"entries 1", count(1), two, two},
        {"count beyond the values", count(0x7fffffff), two, two},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ASSERT_TRUE(f.registry->createKey(Hive::CurrentUser, kKey));
        if (c.entries) {
            ASSERT_TRUE(f.registry->setValue(Hive::CurrentUser, kKey, *c.entries));
        }
        for (qsizetype i = 0; i < c.values.size(); ++i) {
            ASSERT_TRUE(f.registry->setValue(
                Hive::CurrentUser, kKey,
                {QString::number(i + 1), RegType::Sz, encodeRegText(c.values.at(i))}));
        }
        f.scheduler->load();
        EXPECT_EQ(f.scheduler->tasks(), c.expected);
        // Stored tasks are checked from the start.
        EXPECT_EQ(f.scheduler->checking(), !c.expected.isEmpty());
    }
}

// Saving writes the count and the tasks from "1"; a shorter list leaves the old values behind,
// unread.
TEST(Scheduler, SavingTheList) {
    Fixture f;
    f.scheduler->addTask(u"A | 0"_s);
    f.scheduler->addTask(u"B | 2 | /x"_s);
    f.scheduler->save();
    EXPECT_EQ(f.storedTasks(), (QStringList{u"entries=1"_s, u"1=A | 0"_s, u"2=B | 2 | /x"_s}));
    f.scheduler->removeTask(0);
    f.scheduler->removeTask(0);
    f.scheduler->save();
    EXPECT_EQ(f.storedTasks(), (QStringList{u"entries=-1"_s, u"1=A | 0"_s, u"2=B | 2 | /x"_s}));
    QTimer readerCheck;
    Scheduler reader(readerCheck, *f.registry, f.log, {});
    reader.load();
    EXPECT_TRUE(reader.tasks().isEmpty());
}

// The check compares the current second: of two tasks in the same second the first fires, the
// second at the next check if that is still the same second; a past task never fires; an empty
// list stops the check. A fired task is saved away at once.
TEST(Scheduler, TheCheckFiresEachTaskInItsSecond) {
    Fixture f;
    const QDateTime now = f.clock;
    f.scheduler->addTask(f.task(now.addSecs(-1), Scheduler::TvMode)); // already past
    f.scheduler->addTask(f.task(now, Scheduler::FmMode));
    f.scheduler->addTask(f.task(now, Scheduler::CloseProgram));
    f.scheduler->addTask(f.task(now.addSecs(1), Scheduler::TvBroadcast));
    f.scheduler->addTask(f.task(now.addSecs(1), Scheduler::DesktopBroadcast));
    f.scheduler->startCheck();

    f.scheduler->Timer6Timer();
    EXPECT_EQ(f.ran, QStringList{u"mode fm"_s});
    EXPECT_EQ(f.storedTasks().size(), 5); // entries + four tasks
    f.clock = now.addMSecs(100);
    f.scheduler->Timer6Timer();
    EXPECT_EQ(f.ran, (QStringList{u"mode fm"_s, u"menu Exit1"_s}));

    f.clock = now.addSecs(1);
    f.scheduler->Timer6Timer(); // the broadcast; the desktop one would need another check
    f.clock = now.addSecs(2);
    f.scheduler->Timer6Timer();
    f.clock = now.addSecs(-1); // the clock going back does not revive a task left behind
    EXPECT_EQ(f.ran, (QStringList{u"mode fm"_s, u"menu Exit1"_s, u"broadcast tv"_s}));
    EXPECT_EQ(f.scheduler->tasks().size(), 2);
    EXPECT_TRUE(f.scheduler->checking());

    f.scheduler->removeTask(0);
    f.scheduler->removeTask(0);
    f.scheduler->Timer6Timer();
    EXPECT_FALSE(f.scheduler->checking());
}

// A task at midnight is stored and compared without a time part.
TEST(Scheduler, MidnightTaskFires) {
    Fixture f;
    f.clock = QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0, 300));
    f.scheduler->addTask(f.task(QDateTime(QDate(2027, 1, 1), QTime(0, 0)), Scheduler::TvMode));
    EXPECT_EQ(f.scheduler->tasks(), QStringList{u"1/1/27 | 3"_s});
    f.scheduler->Timer6Timer();
    EXPECT_EQ(f.ran, QStringList{u"mode tv"_s});
}

// Each kind runs its typed command, the file kinds with their file; the shutdown opens the
// warning with its count-down; a refused command spends its task and is logged.
TEST(Scheduler, EachKindReachesItsCommand) {
    struct Case {
        int kind;
        QString file;
        QStringList commands;
    };
    const QList<Case> cases = {
        {Scheduler::CloseProgram, {}, {u"menu Exit1"_s}},
        {Scheduler::ShutdownComputer, {}, {}},
        {Scheduler::PlayFile, u"/media/a | b.mkv"_s, {u"loadfile /media/a | b.mkv append-play"_s}},
        {Scheduler::TvMode, {}, {u"mode tv"_s}},
        {Scheduler::FmMode, {}, {u"mode fm"_s}},
        {Scheduler::TvBroadcast, {}, {u"broadcast tv"_s}},
        {Scheduler::DesktopBroadcast, {}, {u"broadcast desktop"_s}},
        {Scheduler::FileBroadcast, u"/media/c.avi"_s, {u"broadcast file /media/c.avi"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        Fixture f;
        f.scheduler->addTask(f.task(f.clock, c.kind, c.file));
        f.scheduler->SchedulerTrigger(0);
        EXPECT_EQ(f.ran, c.commands);
        const bool shutdown = c.kind == Scheduler::ShutdownComputer;
        EXPECT_EQ(f.dialogs.openMessageTexts(), shutdown ? QStringList{kWarning} : QStringList{});
        EXPECT_EQ(f.shutdown.isActive(), shutdown);
        EXPECT_TRUE(f.power.calls().isEmpty());
        EXPECT_EQ(f.storedTasks(), QStringList{u"entries=-1"_s});
    }

    Fixture refused;
    refused.refusal = u"VideoOnDemand does nothing here"_s;
    refused.scheduler->addTask(refused.task(refused.clock, Scheduler::FileBroadcast, u"/f"_s));
    refused.scheduler->SchedulerTrigger(0);
    EXPECT_TRUE(refused.scheduler->tasks().isEmpty());
    EXPECT_TRUE(refused.log.lines().contains(
        u"scheduler: task 7 not run: VideoOnDemand does nothing here"_s));
}
