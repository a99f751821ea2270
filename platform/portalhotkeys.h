#pragma once

#include "platform/globalhotkeys.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

namespace zuv {

// Global shortcuts through the desktop portal (Wayland): one session, bound with every key
// asked for so far. Whether the portal offers global shortcuts is learnt asynchronously; where
// it does not, the keys stay unbound and the log says so once.
class PortalHotKeys final : public QObject, public GlobalHotKeys {
    Q_OBJECT
public:
    explicit PortalHotKeys(const QDBusConnection &bus, QObject *parent = nullptr);

    int registerKey(const QKeyCombination &key, std::function<void()> onPress) override;
    void unregisterKey(int id) override { m_keys.remove(id); }

    // The portal's trigger notation: "CTRL+SHIFT+F9", "ALT+Return".
    static QString triggerText(const QKeyCombination &key);

private slots:
    // Activated(session, shortcut id, timestamp, options), taken as the whole message: QtDBus
    // finds no slot declared with those four types, and the connection would fail.
    void activated(const QDBusMessage &message);

private:
    struct Entry {
        QKeyCombination key;
        std::function<void()> onPress;
    };

    void request(const QString &method, const QVariantList &arguments,
                 std::function<void(uint, const QVariantMap &)> answered);
    void createSession();
    void bind();

    QDBusConnection m_bus;
    QString m_session;
    bool m_unavailable = false;
    QHash<int, Entry> m_keys;
    int m_nextId = 1;
    QTimer m_bindTimer;
};

} // namespace zuv
