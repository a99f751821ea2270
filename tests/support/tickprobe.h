#pragma once

#include <QElapsedTimer>
#include <QTimer>

namespace zuv::test {

// A timer on the UI thread that keeps the worst lateness of its ticks: how long the thread was
// kept from its event loop while the probe ran.
class TickProbe {
public:
    static constexpr int kInterval_ms = 20;

    TickProbe();

    // The worst lateness so far, the gap since the last tick included.
    qint64 worstLateness_ms() const;
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_worst = 0;
    int m_ticks = 0;
};

} // namespace zuv::test
