#pragma once

#include <QObject>

namespace zuv {

class PlayerCore;
class LanguageTexts;
class Scheduler;
class SleepTimer;
class TForm17;
struct MainWindowUi;

// The main window's timed commands: Options > Auto Shutdown (the delays, "Enabled" and the
// "Auto SD" box), the shutdown warning the core asks for at the end of a playlist, and
// Tools > Scheduler with its dialog.
class ScheduleCommands : public QObject {
    Q_OBJECT
public:
    ScheduleCommands(MainWindowUi &ui, QWidget &window, PlayerCore &core,
                     const LanguageTexts &texts);
    ~ScheduleCommands() override;

    SleepTimer &sleepTimer() { return *m_sleepTimer; }
    Scheduler &scheduler() { return *m_scheduler; }

    // The dialog's creation: it lists the stored tasks, and their check starts.
    void attach(TForm17 *dialog);
    // Shows the dialog without holding up the window.
    void Scheduler1Click();

private:
    MainWindowUi &ui;
    QWidget &m_window;
    PlayerCore &m_core;
    const LanguageTexts &m_texts;
    SleepTimer *m_sleepTimer = nullptr; // children of this
    Scheduler *m_scheduler = nullptr;
    TForm17 *m_dialog = nullptr;
};

} // namespace zuv
