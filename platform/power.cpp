/*
 * Sends the power-off request to logind over D-Bus without blocking and reports the outcome later.
 * The return value of powerOff tells only whether a request went out; acceptance or refusal
 * arrives through the callback given to setAnswered.
 */
#include "platform/power.h"

#include "platform/platformlog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace zuv {

bool LogindPowerService::powerOff(bool force) {
    if (!m_bus.isConnected()) {
        qCWarning(lcPlatform) << "power-off impossible: not connected to" << m_bus.name();
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
    call << false; // not interactive
    // The window goes on while logind decides; a refusal only reaches the log.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs));
    // The lambda copies the callback and does not touch the service, so it still works if the
    // service is gone by then. No reply within callTimeoutMs, 10 seconds, counts as an error and
    // is reported as false.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [force, answered = m_answered](QDBusPendingCallWatcher *finished) {
                         finished->deleteLater();
                         if (finished->isError())
                             qCWarning(lcPlatform)
                                 << "power-off refused" << (force ? "(forced):" : ":")
                                 << finished->error().name() << finished->error().message();
                         if (answered)
                             answered(!finished->isError());
                     });
    return true;
}

} // namespace zuv
