#pragma once

#include <QObject>
#include <QTimer>

namespace zuv {

// A one-shot guard against channel steps that come too fast (a quickly turned mouse wheel, a
// chat client repeating "UP!"): while it runs, further steps are ignored.
class ChannelStepGuard : public QObject {
    Q_OBJECT
public:
    static constexpr int kInterval_ms = 500;

    explicit ChannelStepGuard(QObject *parent = nullptr);

    bool running() const { return m_timer.isActive(); }
    // Starts the guard for a step about to be made; false (nothing started) while it runs.
    bool tryStart();
    void stop() { m_timer.stop(); }
    // The timer itself, for the chat server's steps and the window's Timer2.
    QTimer &timer() { return m_timer; }

private:
    QTimer m_timer;
};

} // namespace zuv
