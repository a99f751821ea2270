#include "schedule/sleeptimer.h"

#include "model/debuglog.h"
#include "platform/dialogs.h"
#include "platform/power.h"

#include <QLoggingCategory>
#include <QTimer>

#include <utility>

Q_LOGGING_CATEGORY(lcSchedule, "zuv.schedule")

namespace zuv {

SleepTimer::SleepTimer(QTimer &sleepTimer, QTimer &shutdownTimer, DialogService &dialogs,
                       PowerService &power, DebugLog &log, std::function<bool()> autoShutdown,
                       std::function<void()> enableAutoShutdown, QObject *parent)
    : QObject(parent), m_sleepTimer(sleepTimer), m_shutdownTimer(shutdownTimer), m_dialogs(dialogs),
      m_power(power), m_log(log), m_autoShutdown(std::move(autoShutdown)),
      m_enableAutoShutdown(std::move(enableAutoShutdown)) {
    connect(&m_sleepTimer, &QTimer::timeout, this, &SleepTimer::Timer4Timer);
    connect(&m_shutdownTimer, &QTimer::timeout, this, &SleepTimer::Timer1Timer);
}

void SleepTimer::chooseDelay(int delay_ms) {
    m_enableAutoShutdown();
    m_sleepTimer.setInterval(delay_ms);
    m_sleepTimer.start();
}

void SleepTimer::Timer4Timer() {
    m_sleepTimer.stop();
    // Unticking "Enabled" meanwhile turns the expiry into nothing.
    if (m_autoShutdown())
        ShutdownWarning();
}

void SleepTimer::ShutdownWarning(std::function<void()> closed) {
    if (closed)
        m_afterWarning.append(std::move(closed));
    if (m_warning)
        return;
    m_shutdownTimer.start();
    m_warning = m_dialogs.openMessage(
        QStringLiteral("System is shutting down in 30 seconds. Press OK to abort!"), [this] {
            m_warning = 0;
            m_shutdownTimer.stop();
            const QList<std::function<void()>> after = std::exchange(m_afterWarning, {});
            for (const std::function<void()> &next : after)
                next();
        });
}

void SleepTimer::Timer1Timer() {
    m_shutdownTimer.stop();
    m_log.add(QStringLiteral("powering off"));
    if (!m_power.powerOff(true))
        qCWarning(lcSchedule) << "the power-off request was refused";
    // Refused, the program goes on without the warning.
    if (m_warning)
        m_dialogs.closeMessage(m_warning);
}

} // namespace zuv
