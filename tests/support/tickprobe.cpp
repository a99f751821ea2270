#include "support/tickprobe.h"

#include <algorithm>

namespace zuv::test {

TickProbe::TickProbe() {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kInterval_ms);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        m_worst = std::max(m_worst, m_sinceTick.restart() - kInterval_ms);
        ++m_ticks;
    });
    m_sinceTick.start();
    m_timer.start();
}

qint64 TickProbe::worstLateness_ms() const {
    return std::max(m_worst, m_sinceTick.elapsed() - kInterval_ms);
}

} // namespace zuv::test
