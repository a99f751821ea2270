/*
 * Registers global shortcuts with the desktop portal over D-Bus and runs a callback when one is
 * pressed. The constructor starts listening and asks for a session; registerKey only stores the
 * key and starts a timer, and bind later sends the stored keys. Keys and session may arrive in
 * either order, so bind is tried from both sides and does nothing until m_session is set. A press
 * comes back as an activation carrying the text id made in bind, which leads to the entry in
 * m_keys.
 */
#include "platform/portalhotkeys.h"

#include "platform/platformlog.h"
#include "platform/portalrequest.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QHash>
#include <QKeySequence>
#include <QTimer>

namespace zuv {

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

struct PortalShortcut {
    QString id;
    QVariantMap options;
};
using PortalShortcuts = QList<PortalShortcut>;

// Writes the D-Bus structure (sa{sv}), the element type BindShortcuts expects in its array. The
// reading operator below must keep the same field order; QtDBus needs both operators to register
// the type.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.options;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.options;
    argument.endStructure();
    return argument;
}

} // namespace
} // namespace zuv

// The macro has to stand at global scope, so the namespace is closed and reopened around it.
Q_DECLARE_METATYPE(zuv::PortalShortcut)
Q_DECLARE_METATYPE(zuv::PortalShortcuts)

namespace zuv {

QString PortalHotKeys::triggerText(const QKeyCombination &key) {
    QStringList parts;
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    // These keys need their XKB keysym names, where QKeySequence would give "\", ",", "." or
    // "Esc". Others, such as F9 and the letters, take its portable text, which does not change
    // with the user's language.
    switch (key.key()) {
    case Qt::Key_Return:
        parts << QStringLiteral("Return");
        break;
    case Qt::Key_Backslash:
        parts << QStringLiteral("backslash");
        break;
    case Qt::Key_Comma:
        parts << QStringLiteral("comma");
        break;
    case Qt::Key_Period:
        parts << QStringLiteral("period");
        break;
    case Qt::Key_Escape:
        parts << QStringLiteral("Escape");
        break;
    default:
        parts << QKeySequence(key.key()).toString();
        break;
    }
    return parts.join(QLatin1Char('+'));
}

PortalHotKeys::PortalHotKeys(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcuts>();
    // Listening starts before the session is asked for, so no activation can come too early. A
    // failure here is only logged, and the session is still requested.
    if (!m_bus.connect(kPortalService, kPortalPath, kInterface, QStringLiteral("Activated"), this,
                       SLOT(activated(QDBusMessage))))
        qCWarning(lcPlatform) << "global shortcuts: cannot listen for activations";
    // A zero-interval single shot fires once control is back in the event loop, and starting it
    // again just restarts it. Ten registerKey calls in a row therefore lead to one bind with all
    // ten keys.
    m_bindTimer.setSingleShot(true);
    m_bindTimer.setInterval(0);
    connect(&m_bindTimer, &QTimer::timeout, this, [this] { bind(); });
    createSession();
}

int PortalHotKeys::registerKey(const QKeyCombination &key, std::function<void()> onPress) {
    if (m_unavailable)
        return 0;
    // Ids start at 1, which leaves 0 free to mean that the key was not taken.
    const int id = m_nextId++;
    m_keys.insert(id, Entry{key, std::move(onPress)});
    m_bindTimer.start();
    return id;
}

void PortalHotKeys::activated(const QDBusMessage &message) {
    const QVariantList arguments = message.arguments();
    // Signals for other sessions are dropped. The empty check matters before a session exists: an
    // argument that is no object path yields an empty path, which would equal the empty m_session.
    if (arguments.size() < 2 || arguments.at(0).value<QDBusObjectPath>().path() != m_session ||
        m_session.isEmpty())
        return;
    const QString shortcut = arguments.at(1).toString();
    bool ok = false;
    // "hotkey-12" gives 12. An id unregistered since the last bind finds no entry below and is
    // ignored.
    const int id = shortcut.mid(QStringLiteral("hotkey-").size()).toInt(&ok);
    const auto it = m_keys.constFind(id);
    if (ok && it != m_keys.cend()) {
        // The callback is copied because it may unregister its own key, which would destroy the
        // stored function while it runs.
        const auto onPress = it.value().onPress;
        onPress();
    }
}

void PortalHotKeys::request(const QString &method, const QVariantList &arguments,
                            std::function<void(uint, const QVariantMap &)> answered) {
    portalRequest(m_bus, kInterface, method, arguments, this, std::move(answered),
                  [this, method](const QDBusError &error) {
                      // Without a session nothing can be bound, so the stored keys are dropped and
                      // registerKey returns 0 from now on. Failures of other methods are only
                      // logged and leave the keys in place.
                      if (method == QLatin1String("CreateSession") && !m_unavailable) {
                          m_unavailable = true;
                          m_keys.clear();
                          qCWarning(lcPlatform)
                              << "global hot keys are unavailable:" << error.message();
                          return;
                      }
                      qCWarning(lcPlatform) << "global shortcuts:" << method << error.message();
                  });
}

void PortalHotKeys::createSession() {
    const QVariantMap options{{QStringLiteral("session_handle_token"), portalToken()}};
    request(QStringLiteral("CreateSession"), {options},
            [this](uint response, const QVariantMap &results) {
                if (response != 0) {
                    m_unavailable = true;
                    m_keys.clear();
                    qCWarning(lcPlatform)
                        << "global hot keys are unavailable: the portal refused a session"
                        << response;
                    return;
                }
                m_session = portalHandle(results.value(QStringLiteral("session_handle")));
                // Keys registered while the answer was pending had their timer run out in vain, so
                // they are bound here.
                if (!m_keys.isEmpty())
                    bind();
            });
}

void PortalHotKeys::bind() {
    if (m_session.isEmpty())
        return; // bound once the session exists
    PortalShortcuts shortcuts;
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
        const QString trigger = triggerText(it.value().key);
        shortcuts.append({QStringLiteral("hotkey-%1").arg(it.key()),
                          {{QStringLiteral("description"), trigger},
                           {QStringLiteral("preferred_trigger"), trigger}}});
    }
    // The empty map at the end is required: portalRequest takes the last argument as the options
    // and adds its handle token there.
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts),
             QString(), QVariantMap()},
            [](uint response, const QVariantMap &) {
                if (response != 0)
                    qCWarning(lcPlatform)
                        << "global shortcuts were not bound, response" << response;
            });
}

// A non-null result only means that the session bus is connected. Whether the portal grants a
// session shows later, through registerKey returning 0.
std::unique_ptr<GlobalHotKeys> createPortalHotKeys() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    return std::make_unique<PortalHotKeys>(bus);
}

} // namespace zuv
