// Global hot keys through the desktop portal's global shortcuts, against a portal double on a
// private session bus.
#include "platform/portalhotkeys.h"
#include "support/screencastportal.h"
#include "support/session_bus.h"

#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Named, not anonymous: QtDBus matches a slot's parameters by their type names.
namespace hotkeystest {
struct Shortcut {
    QString id;
    QVariantMap options;
};

QDBusArgument &operator<<(QDBusArgument &argument, const Shortcut &shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.options;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Shortcut &shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.options;
    argument.endStructure();
    return argument;
}
} // namespace hotkeystest

Q_DECLARE_METATYPE(hotkeystest::Shortcut)

namespace {

using hotkeystest::Shortcut;

const QString kPath = u"/org/freedesktop/portal/desktop"_s;
const QString kSession = u"/org/freedesktop/portal/desktop/session/test/keys"_s;

class ShortcutsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
public:
    ShortcutsPortal(const QDBusConnection &connection, uint sessionResponse)
        : m_connection(connection), m_sessionResponse(sessionResponse) {}

    bool publish() {
        m_published = m_connection.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
                      m_connection.registerService(u"org.freedesktop.portal.Desktop"_s);
        return m_published;
    }
    ~ShortcutsPortal() override {
        if (m_published) {
            m_connection.unregisterService(u"org.freedesktop.portal.Desktop"_s);
            m_connection.unregisterObject(kPath);
        }
    }
    void press(const QString &session, const QString &id) {
        QDBusMessage signal = QDBusMessage::createSignal(
            kPath, u"org.freedesktop.portal.GlobalShortcuts"_s, u"Activated"_s);
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0)
               << QVariantMap();
        m_connection.send(signal);
    }

    QStringList calls;
    QHash<QString, QString> triggers; // the last binding: shortcut id to preferred trigger

public slots:
    QDBusObjectPath CreateSession(const QVariantMap &options) {
        calls << u"CreateSession"_s;
        const QString path = zuv::test::portalRequestPath(message(), options);
        zuv::test::sendPortalResponse(m_connection, path, m_sessionResponse,
                                      {{u"session_handle"_s, kSession}});
        return QDBusObjectPath(path);
    }
    QDBusObjectPath BindShortcuts(const QDBusObjectPath &session,
                                  const QList<hotkeystest::Shortcut> &shortcuts, const QString &,
                                  const QVariantMap &options) {
        calls << u"BindShortcuts "_s + session.path();
        triggers.clear();
        for (const Shortcut &shortcut : shortcuts)
            triggers.insert(shortcut.id, shortcut.options.value(u"preferred_trigger"_s).toString());
        const QString path = zuv::test::portalRequestPath(message(), options);
        zuv::test::sendPortalResponse(m_connection, path, 0, {});
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_connection;
    uint m_sessionResponse;
    bool m_published = false;
};

class PortalHotKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
        qDBusRegisterMetaType<Shortcut>();
        qDBusRegisterMetaType<QList<Shortcut>>();
    }
    zuv::test::TestSessionBus bus;
};

// Keys asked for before the session exists are bound once it does, and a press of one reaches
// only its own callback; a press for another session reaches none.
TEST_F(PortalHotKeysTest, KeysAreBoundInOneSessionAndPressesReachTheirCallbacks) {
    ShortcutsPortal portal(bus.connect(), 0);
    ASSERT_TRUE(portal.publish());
    zuv::PortalHotKeys keys(bus.connect());
    QStringList pressed;
    const int f1 = keys.registerKey(QKeyCombination(Qt::ControlModifier, Qt::Key_F1),
                                    [&] { pressed << u"f1"_s; });
    const int full = keys.registerKey(QKeyCombination(Qt::AltModifier, Qt::Key_Return),
                                      [&] { pressed << u"full"_s; });
    ASSERT_NE(f1, 0);
    ASSERT_NE(full, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.triggers.size() == 2; }, 5000))
        << portal.calls.join(u'|').toStdString();
    EXPECT_EQ(portal.calls.first(), u"CreateSession");
    EXPECT_EQ(portal.calls.last(), u"BindShortcuts "_s + kSession);
    const QString fullId = u"hotkey-%1"_s.arg(full);
    EXPECT_EQ(portal.triggers.value(u"hotkey-%1"_s.arg(f1)), u"CTRL+F1");
    EXPECT_EQ(portal.triggers.value(fullId), u"ALT+Return");

    portal.press(u"/org/freedesktop/portal/desktop/session/other/1"_s, fullId);
    portal.press(kSession, fullId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pressed.isEmpty(); }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(pressed, QStringList{u"full"_s});
}

// A session the portal refuses, or no portal at all: keys are no longer taken, nothing is bound.
TEST_F(PortalHotKeysTest, RefusedOrMissingPortalLeavesKeysUnregistered) {
    for (const bool published : {true, false}) {
        SCOPED_TRACE(published ? "refused" : "missing");
        ShortcutsPortal portal(bus.connect(), 2);
        ASSERT_TRUE(!published || portal.publish());
        zuv::PortalHotKeys keys(bus.connect());
        const QKeyCombination key(Qt::ControlModifier, Qt::Key_F2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return keys.registerKey(key, [] {}) == 0; }, 5000));
        QTest::qWait(100);
        EXPECT_EQ(portal.calls, published ? QStringList{u"CreateSession"_s} : QStringList{});
    }
}

} // namespace

#include "portalhotkeys_test.moc"
