#include "core/channelstepguard.h"

namespace zuv {

ChannelStepGuard::ChannelStepGuard(QObject *parent) : QObject(parent) {
    m_timer.setObjectName(QStringLiteral("Timer2"));
    m_timer.setSingleShot(true);
    m_timer.setInterval(kInterval_ms);
}

bool ChannelStepGuard::tryStart() {
    if (m_timer.isActive())
        return false;
    m_timer.start();
    return true;
}

} // namespace zuv
