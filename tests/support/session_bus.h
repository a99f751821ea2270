#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zuv::test {

// A private D-Bus session bus for one test: its own dbus-daemon (no service activation, so no
// real desktop service can appear on it), stopped when the object goes.
class TestSessionBus {
public:
    TestSessionBus();
    ~TestSessionBus();
    TestSessionBus(const TestSessionBus &) = delete;
    TestSessionBus &operator=(const TestSessionBus &) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    QString errorString() const { return m_error; }
    // For child processes: DBUS_SESSION_BUS_ADDRESS.
    QString address() const { return m_address; }

    // A new connection of its own each call (a separate peer on the bus); disconnected when the
    // bus stops. Not connected when the daemon did not start.
    QDBusConnection connect();

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QStringList m_connectionNames;
};

} // namespace zuv::test
