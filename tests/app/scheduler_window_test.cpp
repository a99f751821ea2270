#include "support/app_fixture.h"
#include "support/clips.h"

#include "app/schedulecommands.h"
#include "app/schedulerdialog.h"
#include "app/secondarywindows.h"
#include "core/commands.h"
#include "model/debuglog.h"
#include "model/program.h"
#include "platform/registry.h"
#include "schedule/scheduler.h"
#include "tools/languagepack.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace zuv;
using namespace zuv::test;
using namespace Qt::StringLiterals;

namespace {

const QString kKey = settingsSubKeyPath(u"Schedule"_s);
const QDateTime kNow(QDate(2026, 12, 15), QTime(15, 2, 5));

// The dialog on a scheduler of its own, a real registry and scripted boxes.
struct DialogFixture {
    DialogFixture() {
        scheduler.setClock([] { return kNow; });
        scheduler.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        dialog.FormCreate({&scheduler, &dialogs, nullptr, u"Media Files|*.mkv"_s, &texts});
        dialog.show();
    }
    QStringList listed() const {
        QStringList rows;
        for (int i = 0; i < dialog.ListBox1->count(); ++i)
            rows.append(dialog.ListBox1->item(i)->text());
        return rows;
    }
    void click(int row) {
        dialog.ListBox1->setCurrentRow(row);
        dialog.ListBox1Click();
    }

    std::unique_ptr<RegistryStore> registry = RegistryStore::openInMemory();
    DebugLog log;
    QTimer check;
    ScriptedDialogService dialogs;
    LanguageTexts texts;
    Scheduler scheduler{check, *registry, log, {}};
    TForm17 dialog;
};

} // namespace

// Add, the kind that must be chosen, the file dialog of the file kinds (cancelled: nothing),
// Modify of the clicked task, Remove; the list box follows the scheduler's list.
TEST(SchedulerDialog, AddingChangingAndRemovingTasks) {
    DialogFixture f;
    EXPECT_EQ(f.dialog.pickedDateTime(), kNow);
    EXPECT_FALSE(f.dialog.GroupBox1->isEnabled());

    f.dialog.Button1Click();
    EXPECT_TRUE(f.dialog.GroupBox1->isEnabled());
    EXPECT_EQ(f.dialog.Button3->text(), u"Add"_s);
    f.dialog.Button3Click();
    EXPECT_EQ(f.dialogs.messageTexts(), QStringList{u"Please select a task to perform."_s});

    f.dialog.setKind(Scheduler::PlayFile);
    f.dialog.Button3Click(); // the file dialog cancelled
    EXPECT_TRUE(f.scheduler.tasks().isEmpty());
    EXPECT_TRUE(f.dialog.GroupBox1->isEnabled());
    f.dialogs.queueFileAnswer(u"/media/film.mkv"_s);
    f.dialog.Button3Click();
    const QString film = f.scheduler.taskText(kNow, Scheduler::PlayFile, u"/media/film.mkv"_s);
    EXPECT_EQ(f.scheduler.tasks(), QStringList{film});
    EXPECT_FALSE(f.dialog.GroupBox1->isEnabled());
    EXPECT_EQ(f.dialog.kind(), -1);
    EXPECT_TRUE(f.scheduler.checking());

    // The pickers stay in step: a date picked in one is the other's too.
    f.dialog.Button1Click();
    f.dialog.DateTimePicker1->setDateTime(QDateTime(QDate(2026, 12, 16), QTime(0, 0)));
    EXPECT_EQ(f.dialog.DateTimePicker2->dateTime(), QDateTime(QDate(2026, 12, 16), QTime(0, 0)));
    f.dialog.setKind(Scheduler::TvMode);
    f.dialog.Button3Click();
    EXPECT_EQ(f.listed(), (QStringList{film, u"12/16/26 | 3"_s}));

    f.click(0);
    EXPECT_EQ(f.dialog.Button3->text(), u"Modify"_s);
    EXPECT_EQ(f.dialog.pickedDateTime(), kNow);
    EXPECT_EQ(f.dialog.kind(), Scheduler::PlayFile);
    f.dialog.setKind(Scheduler::CloseProgram);
    f.dialog.Button3Click();
    const QString close = f.scheduler.taskText(kNow, Scheduler::CloseProgram);
    EXPECT_EQ(f.listed(), (QStringList{close, u"12/16/26 | 3"_s}));

    f.click(1);
    f.dialog.Button2Click();
    EXPECT_EQ(f.listed(), QStringList{close});
    f.dialog.Button2Click(); // nothing selected: nothing removed
    EXPECT_EQ(f.scheduler.tasks(), QStringList{close});
    EXPECT_FALSE(f.dialog.GroupBox1->isEnabled());
}

// "Close" saves the list; the window's close box does not.
TEST(SchedulerDialog, CloseSavesTheCloseBoxDoesNot) {
    DialogFixture f;
    f.scheduler.addTask(u"12/16/26 | 3"_s);
    f.dialog.close();
    EXPECT_FALSE(f.registry->keyExists(Hive::CurrentUser, kKey));
    EXPECT_EQ(f.scheduler.tasks(), QStringList{u"12/16/26 | 3"_s}); // kept in memory
    f.dialog.show();
    f.dialog.Button5Click();
    EXPECT_FALSE(f.dialog.isVisible());
    EXPECT_EQ(ReadRegText(*f.registry, Hive::CurrentUser, kKey + u"\\1"_s), u"12/16/26 | 3"_s);
}

// The arrow keys move through the tasks as clicks do; a task leaving the list under the
// selection is no click.
TEST(SchedulerDialog, ArrowKeysSelectTasksAsClicks) {
    DialogFixture f;
    f.scheduler.addTask(u"12/16/26 | 3"_s);
    f.scheduler.addTask(u"12/17/26 | 4"_s);
    f.click(0);
    QTest::keyClick(f.dialog.ListBox1, Qt::Key_Down);
    EXPECT_EQ(f.dialog.ListBox1->currentRow(), 1);
    EXPECT_EQ(f.dialog.Button3->text(), u"Modify"_s);
    EXPECT_EQ(f.dialog.kind(), Scheduler::FmMode);
    EXPECT_EQ(f.dialog.pickedDateTime(), QDateTime(QDate(2026, 12, 17), QTime(0, 0)));
    QTest::keyClick(f.dialog.ListBox1, Qt::Key_Up);
    EXPECT_EQ(f.dialog.kind(), Scheduler::TvMode);

    f.dialog.Button4Click();
    f.dialog.ListBox1->setCurrentRow(0);
    f.scheduler.removeTask(0); // as a task that fires
    EXPECT_FALSE(f.dialog.GroupBox1->isEnabled());
    EXPECT_EQ(f.dialog.kind(), -1);
}

// A task stored under other formats cannot be read back into the pickers: the click says so and
// leaves the kind alone.
TEST(SchedulerDialog, ATaskThatNoLongerParses) {
    DialogFixture f;
    f.scheduler.addTask(u"31.12.26 10:00:00 | 3"_s);
    f.click(0);
    EXPECT_EQ(f.dialogs.messageTexts(),
              QStringList{u"'31.12.26 10:00:00' is not a valid date and time"_s});
    EXPECT_EQ(f.dialog.kind(), -1);
    EXPECT_EQ(f.dialog.pickedDateTime(), kNow);
}

// In the program: the dialog lists the stored tasks when it is created and their check starts;
// "Scheduler" shows it without holding the window; a stored file task plays its file when its
// second comes.
TEST(SchedulerWindow, StoredTaskPlaysItsFile) {
    AppFixture app;
    const QString file = clip(ClipKind::AudioOnly);
    const QString when = u"12/15/26 3:02:05 PM"_s;
    ASSERT_TRUE(WriteRegNumber(*app.registry, Hive::CurrentUser, kKey + u"\\entries"_s, 0));
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    app.showAndSettle();
    Scheduler &scheduler = form->schedule().scheduler();
    scheduler.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    scheduler.setClock([] { return kNow; });
    // The stored text names the fixed clock's second in the locale set above.
    ASSERT_TRUE(WriteRegText(*app.registry, Hive::CurrentUser, kKey + u"\\1"_s,
                             scheduler.taskText(kNow, Scheduler::PlayFile, file)));
    SecondaryWindows windows = SecondaryWindows::create(form);
    ASSERT_EQ(windows.Form17->ListBox1->count(), 1);
    EXPECT_TRUE(windows.Form17->ListBox1->item(0)->text().startsWith(when));

    EXPECT_TRUE(form->commands().trigger(u"Scheduler1"_s));
    EXPECT_TRUE(windows.Form17->isVisible());
    EXPECT_FALSE(windows.Form17->isModal());

    EXPECT_TRUE(form->ui.Timer6->isActive());
    ASSERT_TRUE(waitFor([&] { return form->currentFile() == file; }, 15000));
    EXPECT_EQ(windows.Form17->ListBox1->count(), 0);
    EXPECT_EQ(ReadRegValue(*app.registry, Hive::CurrentUser, kKey + u"\\entries"_s, RegType::Dword),
              encodeRegDword(0xffffffffu));
    ASSERT_TRUE(waitFor([&] { return !form->ui.Timer6->isActive(); }));
}

// "Auto SD" sets "Enabled"; neither the menu item nor a chosen delay touches the box.
TEST(SchedulerWindow, AutoSdSetsEnabledButNotTheOtherWay) {
    AppFixture app;
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    form->ui.CheckBox2->click();
    EXPECT_TRUE(form->commands().isChecked(u"AutoShutdown1"_s));
    EXPECT_TRUE(form->ui.action(QStringLiteral("AutoShutdown1"))->isChecked());
    form->ui.action(QStringLiteral("AutoShutdown1"))->trigger();
    EXPECT_FALSE(form->commands().isChecked(u"AutoShutdown1"_s));
    EXPECT_TRUE(form->ui.CheckBox2->isChecked());
    form->ui.CheckBox2->click();
    form->ui.action(QStringLiteral("In15mins1"))->trigger();
    EXPECT_TRUE(form->commands().isChecked(u"AutoShutdown1"_s));
    EXPECT_TRUE(form->ui.Timer4->isActive());
    EXPECT_FALSE(form->ui.CheckBox2->isChecked());
}

// A task runs its command as the program's own step: a file joins the playlist and plays as its
// selected entry, and TV mode is entered without a capture device to report that none is chosen,
// as the menu item would were it enabled.
TEST(SchedulerWindow, TasksRunAsTheProgramsOwnSteps) {
    AppFixture app;
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    app.showAndSettle();
    const QString first = clip(ClipKind::VideoWithAudio);
    const QString second = clip(ClipKind::AudioOnly);
    ASSERT_TRUE(form->core().playerCommands().run({u"loadfile"_s, first}).ok());
    ASSERT_TRUE(waitFor([&] { return settledAndPlaying(form); }, 15000));
    ASSERT_EQ(form->playlist().size(), 1);
    Scheduler &scheduler = form->schedule().scheduler();
    scheduler.addTask(scheduler.taskText(kNow, Scheduler::PlayFile, second));
    scheduler.SchedulerTrigger(0);
    ASSERT_TRUE(waitFor([&] { return form->currentFile() == second && playing(form); }, 15000));
    EXPECT_EQ(form->playlist().size(), 2);
    EXPECT_EQ(form->playlistBox().selectedIndex(), 1);
    EXPECT_EQ(form->core().playback().file->currentIndex(), 1);

    ASSERT_FALSE(form->commands().isEnabled(u"Capture1"_s)); // no capture device here
    app.dialogs.clear();
    scheduler.addTask(scheduler.taskText(kNow, Scheduler::TvMode));
    scheduler.SchedulerTrigger(0);
    EXPECT_EQ(app.dialogs.messageTexts(),
              QStringList{u"Please select the video capture device from the Settings menu."_s});
}
