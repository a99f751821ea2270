#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace zuv::test {

// The Request object a portal call answers through: named after the caller and its token.
QString portalRequestPath(const QDBusMessage &call, const QVariantMap &options);
// The Response signal of that request (sent once the call has returned, as a portal does).
void sendPortalResponse(const QDBusConnection &connection, const QString &path, uint response,
                        const QVariantMap &results);

class ScreenCastPortal;

// The session object the portal creates, here at one fixed path.
class ScreenCastSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    explicit ScreenCastSession(ScreenCastPortal &portal) : m_portal(portal) {}

public slots:
    void Close();

private:
    ScreenCastPortal &m_portal;
};

// The desktop portal's ScreenCast interface as a compositor's portal serves it, on a test's own
// bus: each request is answered through its Request object's Response signal with the response
// the test chose, Start shares one node, and OpenPipeWireRemote hands over a descriptor.
class ScreenCastPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.ScreenCast")
    Q_PROPERTY(uint AvailableSourceTypes READ availableSourceTypes)
    Q_PROPERTY(uint AvailableCursorModes READ availableCursorModes)
    Q_PROPERTY(uint version READ version)
public:
    // A request granted only when the test releases it, as a dialog the user answers late.
    static constexpr int kHeld = -1;

    explicit ScreenCastPortal(const QDBusConnection &connection);
    ~ScreenCastPortal() override;
    // Takes the portal's name and object; false when the bus refuses.
    bool publish();

    // The response a method's request gives (0 unless set).
    void setResponse(const QString &method, int response) { m_responses.insert(method, response); }
    void setNode(quint32 node) { m_node = node; }
    // The descriptor OpenPipeWireRemote hands over (a copy of it is taken).
    void setRemote(int fd) { m_remote = QDBusUnixFileDescriptor(fd); }

    // The desktop ends the session (its "stop sharing" control).
    void endSession();
    // Sends the held answer.
    void releaseHeld() {
        if (m_held)
            std::exchange(m_held, nullptr)();
    }
    // The methods called so far, "Close" for a session closed.
    QStringList calls() const { return m_calls; }
    QVariantMap sourceOptions() const { return m_sourceOptions; }

    uint availableSourceTypes() const { return 1 | 2; }
    uint availableCursorModes() const { return 1 | 2 | 4; }
    uint version() const { return 4; }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap &options);
    QDBusObjectPath SelectSources(const QDBusObjectPath &session, const QVariantMap &options);
    QDBusObjectPath Start(const QDBusObjectPath &session, const QString &parentWindow,
                          const QVariantMap &options);
    QDBusUnixFileDescriptor OpenPipeWireRemote(const QDBusObjectPath &session,
                                               const QVariantMap &options);

private:
    friend class ScreenCastSession;
    // The request's path, its answer sent once the call has returned.
    QDBusObjectPath answer(const QString &method, const QVariantMap &options,
                           const QVariantMap &results);

    QDBusConnection m_connection;
    QHash<QString, int> m_responses;
    quint32 m_node = 0;
    QDBusUnixFileDescriptor m_remote;
    QStringList m_calls;
    QVariantMap m_sourceOptions;
    QObject *m_session = nullptr;
    std::function<void()> m_held;
    bool m_published = false;
};

} // namespace zuv::test
