#pragma once

#include <QList>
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
    // The shutdown timer counts while the warning is open; closing the warning (OK) stops it
    // and then runs `closed`. The box does not wait: the call returns at once. A warning asked
    // for while one is open joins it.
    void ShutdownWarning(std::function<void()> closed = {});
    bool warningOpen() const { return m_warning != 0; }
    // The 30 seconds passed with the warning open: forced power-off, and the warning goes.
    void Timer1Timer();

private:
    QTimer &m_sleepTimer;
    QTimer &m_shutdownTimer;
    DialogService &m_dialogs;
    PowerService &m_power;
    DebugLog &m_log;
    std::function<bool()> m_autoShutdown;
    std::function<void()> m_enableAutoShutdown;
    int m_warning = 0; // the open box's number
    QList<std::function<void()>> m_afterWarning;
};

} // namespace zuv
