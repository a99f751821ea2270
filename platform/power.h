#pragma once

#include <QDBusConnection>
#include <QList>

#include <functional>

namespace zuv {

// Switches the computer off.
class PowerService {
public:
    virtual ~PowerService() = default;
    // force: running programs are not asked first. True when the request was sent; a refusal
    // that comes back later is logged.
    virtual bool powerOff(bool force) = 0;
};

// systemd-logind's Manager.PowerOff on the bus given (the program passes the system bus),
// asynchronously, so the window never waits for the answer. Both forms send PowerOff with
// interactive = false, so no authentication prompt can hold the shutdown up. logind never asks
// programs to save, which is what force asks for; whether a blocking inhibitor may be overridden is
// logind's and polkit's decision for this user, and delay inhibitors only postpone the power-off
// briefly.
class LogindPowerService : public PowerService {
public:
    static constexpr int callTimeoutMs = 10000;

    explicit LogindPowerService(const QDBusConnection &bus) : m_bus(bus) {}
    bool powerOff(bool force) override;
    // Told logind's answer to each request sent from now on (true: accepted).
    void setAnswered(std::function<void(bool accepted)> answered) {
        m_answered = std::move(answered);
    }

private:
    QDBusConnection m_bus;
    std::function<void(bool)> m_answered;
};

} // namespace zuv
