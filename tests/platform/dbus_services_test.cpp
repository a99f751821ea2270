/*
 * Runs the screen saver inhibitor and the logind power service against fake D-Bus services on a
 * test bus and checks the requests those services receive. A test publishes a fake through a
 * ServiceHost, then drives the code under test over a separate connection. The fake's slots run on
 * the host's thread and record each message in a CallLog, which the test thread reads back under a
 * mutex. The fakes hold the log by reference, so the log has to outlive the host that owns them.
 */
#include "platform/power.h"
#include "platform/screensaver.h"
#include "support/app_fixture.h"
#include "support/session_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace zuv;

namespace {

// One request as the fake received it, copied out of the message so that it can be compared after
// the slot has returned.
struct Call {
    QString path;
    QString member;
    QVariantList arguments;
};

// Calls seen by the fake services, which answer on their own thread.
class CallLog {
public:
    // Runs on the host's thread while the test thread may be in calls(), hence the lock.
    void add(const QDBusMessage &message) {
        QMutexLocker lock(&m_mutex);
        m_calls.append({message.path(), message.member(), message.arguments()});
    }
    // Hands out a copy taken under the lock, so a test can walk its list while later requests are
    // still being appended.
    QList<Call> calls() const {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

private:
    mutable QMutex m_mutex;
    QList<Call> m_calls;
};

// QDBusContext supplies message(), which is valid only inside a slot that was called over D-Bus.
// The class info sets the interface name that callers have to use.
class FakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit FakeScreenSaver(CallLog &log) : m_log(log) {}

public slots:
    // Logs before returning, so a caller that has its cookie also finds its request in the log.
    // The first call gets 7001 and the next 7002.
    uint Inhibit(const QString &, const QString &) {
        m_log.add(message());
        return m_nextCookie++;
    }
    void UnInhibit(uint) { m_log.add(message()); }

private:
    CallLog &m_log;
    uint m_nextCookie = 7001;
};

class FakeLogin1Manager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    FakeLogin1Manager(CallLog &log, bool refuse) : m_log(log), m_refuse(refuse) {}

public slots:
    // The argument is logind's interactive flag. Returning normally sends an empty success reply;
    // sendErrorReply takes the place of that reply, so the caller gets one answer either way.
    void PowerOff(bool) {
        m_log.add(message());
        if (m_refuse)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Access denied"));
    }

private:
    CallLog &m_log;
    bool m_refuse;
};

// Serves fake objects on a connection of their own, from a thread of their own, so that the
// code under test can make blocking calls from this thread.
class ServiceHost {
public:
    explicit ServiceHost(test::TestSessionBus &bus) : m_connection(bus.connect()) {
        m_thread.start();
    }
    // Names and paths are withdrawn first so that no new call arrives, then the thread's loop is
    // ended and waited for. Only after that are the fakes destroyed with the members, when no slot
    // can still be running on them.
    ~ServiceHost() {
        for (const QString &service : std::as_const(m_services))
            m_connection.unregisterService(service);
        for (const QString &path : std::as_const(m_paths))
            m_connection.unregisterObject(path);
        m_thread.quit();
        m_thread.wait();
    }

    // The object moves to the host's thread before it is registered, so even the first call is
    // delivered there. The path is registered before the service name, so a client that sees the
    // name also finds the object. If the name is refused, the path is already noted and the
    // destructor still removes it.
    bool publish(const QString &service, const QString &path, std::unique_ptr<QObject> object) {
        object->moveToThread(&m_thread);
        if (!m_connection.registerObject(path, object.get(), QDBusConnection::ExportAllSlots))
            return false;
        m_paths.append(path);
        m_objects.push_back(std::move(object));
        if (!m_connection.registerService(service))
            return false;
        m_services.append(service);
        return true;
    }

private:
    QDBusConnection m_connection;
    QThread m_thread;
    QStringList m_paths;
    QStringList m_services;
    // Declared after m_thread, so the fakes are destroyed before the thread object.
    std::vector<std::unique_ptr<QObject>> m_objects;
};

// Each test gets its own bus and an empty log. Both outlive a ServiceHost that is local to the
// test body.
class DbusServicesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString(); }

    test::TestSessionBus bus;
    CallLog log;
};

const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");

TEST_F(DbusServicesTest, InhibitorHoldsTheScreenSaverForItsLifeAndReleasesItsOwnCookie) {
    ServiceHost host(bus);
    ASSERT_TRUE(host.publish(screenSaverService, QStringLiteral("/org/freedesktop/ScreenSaver"),
                             std::make_unique<FakeScreenSaver>(log)));
    QDBusConnection client = bus.connect();

    // Both inhibitors share one connection, so the cookie is what tells their requests apart.
    auto first = std::make_unique<ScreenSaverInhibitor>(client);
    auto second = std::make_unique<ScreenSaverInhibitor>(client);
    ASSERT_TRUE(first->inhibitedOnBus());
    ASSERT_TRUE(second->inhibitedOnBus());
    EXPECT_NE(first->cookie(), second->cookie());
    EXPECT_FALSE(first->suspendedOnX11()); // the tests run offscreen

    QList<Call> calls = log.calls();
    ASSERT_EQ(calls.size(), 2);
    for (const Call &call : calls) {
        EXPECT_EQ(call.member, u"Inhibit");
        EXPECT_EQ(call.path, u"/org/freedesktop/ScreenSaver");
        EXPECT_EQ(call.arguments,
                  (QVariantList{QStringLiteral("ZUV Player"), QStringLiteral("Playing media")}));
    }

    // Released in the other order than taken: each must give back its own cookie.
    const uint firstCookie = first->cookie();
    const uint secondCookie = second->cookie();
    second.reset();
    first.reset();
    // Read without waiting, so an inhibitor's destructor must not return before the service has
    // handled UnInhibit. With cookies 7001 and 7002, the log ends with 7002 and then 7001.
    calls = log.calls();
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[2].member, u"UnInhibit");
    EXPECT_EQ(calls[2].arguments, QVariantList{secondCookie});
    EXPECT_EQ(calls[3].member, u"UnInhibit");
    EXPECT_EQ(calls[3].arguments, QVariantList{firstCookie});
}

TEST_F(DbusServicesTest, InhibitorUsesTheOlderObjectPathWhereOnlyThatExists) {
    ServiceHost host(bus);
    ASSERT_TRUE(host.publish(screenSaverService, QStringLiteral("/ScreenSaver"),
                             std::make_unique<FakeScreenSaver>(log)));
    {
        ScreenSaverInhibitor inhibitor(bus.connect());
        EXPECT_TRUE(inhibitor.inhibitedOnBus());
    }
    const QList<Call> calls = log.calls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].member, u"Inhibit");
    EXPECT_EQ(calls[1].member, u"UnInhibit");
    for (const Call &call : calls)
        EXPECT_EQ(call.path, u"/ScreenSaver");
}

TEST_F(DbusServicesTest, InhibitorWithoutAServiceOrBusDoesNothing) {
    // The first connection reaches a bus where nobody owns the service name; the second was never
    // opened.
    const QDBusConnection connections[] = {bus.connect(), QDBusConnection(QStringLiteral("none"))};
    ASSERT_TRUE(connections[0].isConnected());
    ASSERT_FALSE(connections[1].isConnected());
    for (const QDBusConnection &connection : connections) {
        ScreenSaverInhibitor inhibitor(connection);
        EXPECT_FALSE(inhibitor.inhibitedOnBus());
    }
}

// The request goes out without waiting; logind's answer arrives later and a refusal is told.
TEST_F(DbusServicesTest, LogindPowerOffIsNeverInteractiveAndReportsRefusal) {
    struct Case {
        bool force;
        bool refuse;
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "force " << c.force << " refuse " << c.refuse);
        // Each round has its own log and host. The host gives up the login1 name at the end of the
        // round, so the next one can register it.
        CallLog calls;
        ServiceHost host(bus);
        ASSERT_TRUE(host.publish(QStringLiteral("org.freedesktop.login1"),
                                 QStringLiteral("/org/freedesktop/login1"),
                                 std::make_unique<FakeLogin1Manager>(calls, c.refuse)));

        LogindPowerService power(bus.connect());
        std::optional<bool> accepted;
        power.setAnswered([&accepted](bool ok) { accepted = ok; });
        EXPECT_TRUE(power.powerOff(c.force));
        // Waiting runs the event loop, which delivers the pending reply to the callback.
        ASSERT_TRUE(zuv::test::waitFor([&accepted] { return accepted.has_value(); }));
        EXPECT_EQ(*accepted, !c.refuse);

        const QList<Call> seen = calls.calls();
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].member, u"PowerOff");
        // The interactive flag stays false even when force is true.
        EXPECT_EQ(seen[0].arguments, QVariantList{false});
    }
}

TEST_F(DbusServicesTest, LogindPowerOffFailsWithoutLogind) {
    LogindPowerService onBusWithoutLogind(bus.connect());
    std::optional<bool> accepted;
    onBusWithoutLogind.setAnswered([&accepted](bool ok) { accepted = ok; });
    EXPECT_TRUE(onBusWithoutLogind.powerOff(true)); // sent; the bus answers that nobody is there
    ASSERT_TRUE(zuv::test::waitFor([&accepted] { return accepted.has_value(); }));
    EXPECT_FALSE(*accepted);
    // Without a connection nothing can be sent, so powerOff itself returns false instead of
    // reporting through the callback.
    LogindPowerService withoutBus(QDBusConnection(QStringLiteral("none")));
    EXPECT_FALSE(withoutBus.powerOff(true));
}

} // namespace

#include "dbus_services_test.moc"
