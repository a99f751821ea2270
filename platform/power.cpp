#include "platform/power.h"

#include "platform/platformlog.h"

#include <QDBusMessage>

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
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcPlatform) << "power-off refused" << (force ? "(forced):" : ":")
                              << reply.errorName() << reply.errorMessage();
        return false;
    }
    return true;
}

} // namespace zuv
