#pragma once

#include <QObject>

#include <functional>

class QTimer;

namespace zuv {

class DebugLog;
class DialogService;
class PowerService;

// The sleep timer and the system shutdown: a chosen delay runs out, a playlist ends or a task
// asks, and every path ends in the same 30-second warning that OK cancels, then a forced
// power-off.
class SleepTimer : public QObject {
    Q_OBJECT
public:
    // The delays of Options > Auto Shutdown, in menu order.
    static constexpr int kDelays_ms[] = {900000, 1800000, 3600000, 7200000};

    // sleepTimer (Timer4) and shutdownTimer (Timer1) are the window's one-shot timers;
    // `autoShutdown` reads the "Enabled" flag and `enableAutoShutdown` ticks it.
    SleepTimer(QTimer &sleepTimer, QTimer &shutdownTimer, DialogService &dialogs,
               PowerService &power, DebugLog &log, std::function<bool()> autoShutdown,
               std::function<void()> enableAutoShutdown, QObject *parent = nullptr);

    // A delay chosen: "Enabled" is ticked and the sleep timer (re)starts with it.
    void chooseDelay(int delay_ms);
    // The sleep timer ran out: the warning when the flag is still set, else nothing.
    void Timer4Timer();
    // The shutdown timer counts while the warning is open; OK stops it.
    void ShutdownWarning();
    // The 30 seconds passed with the warning open.
    void Timer1Timer();

private:
    QTimer &m_sleepTimer;
    QTimer &m_shutdownTimer;
    DialogService &m_dialogs;
    PowerService &m_power;
    DebugLog &m_log;
    std::function<bool()> m_autoShutdown;
    std::function<void()> m_enableAutoShutdown;
};

} // namespace zuv
