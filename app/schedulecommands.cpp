#include "app/schedulecommands.h"

#include "app/mainwindow_ui.h"
#include "app/schedulerdialog.h"
#include "core/commands.h"
#include "core/playercore.h"
#include "schedule/scheduler.h"
#include "schedule/sleeptimer.h"

#include <QAction>
#include <QCheckBox>
#include <QLoggingCategory>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace zuv {

ScheduleCommands::ScheduleCommands(MainWindowUi &ui_, QWidget &window, PlayerCore &core,
                                   const LanguageTexts &texts)
    : QObject(&window), ui(ui_), m_window(window), m_core(core), m_texts(texts) {
    setObjectName(QStringLiteral("ScheduleCommands"));
    CommandTable &commands = core.commands();
    PlayerOptions &options = core.options();
    m_sleepTimer = new SleepTimer(
        *ui.Timer4, *ui.Timer1, *core.services().dialogs, *core.services().power, core.log(),
        [&options] { return options.autoShutdown(); },
        [&options] { options.setAutoShutdown(true); }, this);
    const char *delays[] = {"In15mins1", "In30mins1", "In1hour1", "In2hours1"};
    for (int i = 0; i < 4; ++i)
        commands.bind(QString::fromLatin1(delays[i]),
                      [this, i] { m_sleepTimer->chooseDelay(SleepTimer::kDelays_ms[i]); });
    // The box mirrors its own state, which sets "Enabled" when it is clicked; the menu item
    // leaves the box as it is.
    PanelState &panel = core.panel();
    ui.CheckBox2->setChecked(panel.autoShutdownBox());
    connect(&panel, &PanelState::autoShutdownBoxChanged, ui.CheckBox2, &QCheckBox::setChecked);
    connect(ui.CheckBox2, &QCheckBox::clicked, this, [&core](bool checked) {
        core.panel().setAutoShutdownBox(checked);
        core.playerCommands().run(
            {QStringLiteral("option"), QStringLiteral("auto-shutdown"), checked});
    });
    core.playback().file->setShutdownWarning(
        [this](std::function<void()> closed) { m_sleepTimer->ShutdownWarning(std::move(closed)); });

    Scheduler::Actions actions;
    actions.runCommand = [&core](const QVariantList &command) {
        return core.playerCommands().run(command, PlayerCommands::Origin::Program).error;
    };
    actions.shutdownWarning = [this] { m_sleepTimer->ShutdownWarning(); };
    m_scheduler =
        new Scheduler(*ui.Timer6, *core.services().registry, core.log(), std::move(actions), this);
    commands.bind(QStringLiteral("Scheduler1"), [this] { Scheduler1Click(); });
}

ScheduleCommands::~ScheduleCommands() {
    m_core.playback().file->setShutdownWarning({});
}

void ScheduleCommands::attach(TForm17 *dialog) {
    m_dialog = dialog;
    if (!dialog)
        return;
    TForm17::Wiring wiring;
    wiring.scheduler = m_scheduler;
    wiring.dialogs = m_core.services().dialogs;
    wiring.fileDialogOwner = &m_window;
    wiring.mediaFilter = mediaFileFilter();
    wiring.texts = &m_texts;
    dialog->FormCreate(std::move(wiring));
}

void ScheduleCommands::Scheduler1Click() {
    if (!m_dialog) {
        qCWarning(lcApp) << "the scheduler window does not exist";
        return;
    }
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

} // namespace zuv
