#pragma once

#include <QDBusConnection>
#include <QList>

namespace zuv {

// Switches the computer off.
class PowerService {
public:
    virtual ~PowerService() = default;
    // force: running programs are not asked first. True when the request was accepted.
    virtual bool powerOff(bool force) = 0;
};

// systemd-logind's Manager.PowerOff on the bus given (the program passes the system bus).
// Both forms send PowerOff with interactive = false, so no authentication prompt can hold the
// shutdown up. logind never asks programs to save, which is what force asks for; whether a
// blocking inhibitor may be overridden is logind's and polkit's decision for this user, and
// delay inhibitors only postpone the power-off briefly.
class LogindPowerService : public PowerService {
public:
    static constexpr int callTimeoutMs = 10000;

    explicit LogindPowerService(const QDBusConnection &bus) : m_bus(bus) {}
    bool powerOff(bool force) override;

private:
    QDBusConnection m_bus;
};

} // namespace zuv
