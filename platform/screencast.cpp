#include "platform/screencast.h"

#include "platform/portalrequest.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QList>

namespace zuv {

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// SelectSources' source types and cursor modes.
constexpr uint kMonitor = 1;
constexpr uint kCursorEmbedded = 2;

struct PortalStream {
    quint32 node = 0;
    QVariantMap properties;
};

QString refusal(const QString &method, uint response) {
    if (response == 1)
        return QStringLiteral("the screen cast was cancelled at ") + method;
    return QStringLiteral("the portal refused %1 (response %2)").arg(method).arg(response);
}

} // namespace
} // namespace zuv

Q_DECLARE_METATYPE(zuv::PortalStream)

namespace zuv {
namespace {

QDBusArgument &operator<<(QDBusArgument &argument, const PortalStream &stream) {
    argument.beginStructure();
    argument << stream.node << stream.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalStream &stream) {
    argument.beginStructure();
    argument >> stream.node >> stream.properties;
    argument.endStructure();
    return argument;
}

} // namespace

ScreenCast::ScreenCast(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus) {
    qDBusRegisterMetaType<PortalStream>();
    qDBusRegisterMetaType<QList<PortalStream>>();
}

ScreenCast::~ScreenCast() {
    close();
}

void ScreenCast::start(Granted granted, Failed failed) {
    close();
    const quint64 attempt = ++m_attempt;
    m_pending = new QObject(this);
    m_granted = std::move(granted);
    m_failed = std::move(failed);
    // Embedding the pointer is asked for only where the portal offers it: a cursor mode it does
    // not advertise ends the session.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get.setArguments({kInterface, QStringLiteral("AvailableCursorModes")});
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), m_pending);
    connect(watcher, &QDBusPendingCallWatcher::finished, m_pending,
            [this, attempt](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                // An older portal has no cursor modes; a missing one fails at CreateSession.
                const uint modes = reply.isError() ? 0 : reply.value().variant().toUInt();
                createSession(attempt, modes);
            });
}

void ScreenCast::createSession(quint64 attempt, uint cursorModes) {
    if (!current(attempt))
        return;
    portalRequest(
        m_bus, kInterface, QStringLiteral("CreateSession"),
        {QVariantMap{{QStringLiteral("session_handle_token"), portalToken()}}}, m_pending,
        [this, attempt, cursorModes](uint response, const QVariantMap &results) {
            if (!current(attempt))
                return;
            if (response != 0) {
                fail(attempt, refusal(QStringLiteral("CreateSession"), response));
                return;
            }
            m_session = portalHandle(results.value(QStringLiteral("session_handle")));
            if (m_session.isEmpty()) {
                fail(attempt, QStringLiteral("the portal gave no session"));
                return;
            }
            if (!m_bus.connect(kPortalService, m_session, kSessionInterface,
                               QStringLiteral("Closed"), this, SLOT(sessionClosed()))) {
                fail(attempt, QStringLiteral("cannot listen to the session"));
                return;
            }
            selectSources(attempt, cursorModes);
        },
        [this, attempt](const QDBusError &error) {
            fail(attempt, QStringLiteral("no screen cast portal: ") + error.message());
        });
}

void ScreenCast::selectSources(quint64 attempt, uint cursorModes) {
    QVariantMap options{{QStringLiteral("types"), kMonitor}, {QStringLiteral("multiple"), false}};
    if (cursorModes & kCursorEmbedded)
        options.insert(QStringLiteral("cursor_mode"), kCursorEmbedded);
    portalRequest(
        m_bus, kInterface, QStringLiteral("SelectSources"),
        {QVariant::fromValue(QDBusObjectPath(m_session)), options}, m_pending,
        [this, attempt](uint response, const QVariantMap &) {
            if (!current(attempt))
                return;
            if (response != 0)
                fail(attempt, refusal(QStringLiteral("SelectSources"), response));
            else
                startSession(attempt);
        },
        [this, attempt](const QDBusError &error) {
            fail(attempt, QStringLiteral("SelectSources: ") + error.message());
        });
}

void ScreenCast::startSession(quint64 attempt) {
    portalRequest(
        m_bus, kInterface, QStringLiteral("Start"),
        {QVariant::fromValue(QDBusObjectPath(m_session)), QString(), QVariantMap()}, m_pending,
        [this, attempt](uint response, const QVariantMap &results) {
            if (!current(attempt))
                return;
            if (response != 0) {
                fail(attempt, refusal(QStringLiteral("Start"), response));
                return;
            }
            QList<PortalStream> streams;
            const QVariant value = results.value(QStringLiteral("streams"));
            if (value.canConvert<QDBusArgument>())
                value.value<QDBusArgument>() >> streams;
            if (streams.isEmpty()) {
                fail(attempt, QStringLiteral("the portal shared no stream"));
                return;
            }
            openRemote(attempt, streams.first().node);
        },
        [this, attempt](const QDBusError &error) {
            fail(attempt, QStringLiteral("Start: ") + error.message());
        });
}

void ScreenCast::openRemote(quint64 attempt, quint32 node) {
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kInterface,
                                                       QStringLiteral("OpenPipeWireRemote"));
    call.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap()});
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), m_pending);
    connect(watcher, &QDBusPendingCallWatcher::finished, m_pending,
            [this, attempt, node](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                if (!current(attempt))
                    return;
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
                if (reply.isError() || !reply.value().isValid()) {
                    fail(attempt, QStringLiteral("OpenPipeWireRemote: ") +
                                      (reply.isError() ? reply.error().message()
                                                       : QStringLiteral("no descriptor")));
                    return;
                }
                m_remote = reply.value();
                std::exchange(m_pending, nullptr)->deleteLater();
                const Granted granted = std::exchange(m_granted, nullptr);
                granted(ScreenCastStream{m_remote.fileDescriptor(), node});
            });
}

void ScreenCast::fail(quint64 attempt, const QString &why) {
    if (!current(attempt))
        return;
    const Failed failed = std::exchange(m_failed, nullptr);
    close();
    if (failed)
        failed(why);
}

void ScreenCast::close() {
    ++m_attempt;
    if (m_pending)
        m_pending->deleteLater(); // a call's answer may be running right now
    m_pending = nullptr;
    m_granted = nullptr;
    m_failed = nullptr;
    endSession(true);
}

void ScreenCast::sessionClosed() {
    endSession(false);
    const Failed failed = std::exchange(m_failed, nullptr);
    close();
    if (failed)
        failed(QStringLiteral("the desktop ended the screen cast"));
}

void ScreenCast::endSession(bool closeIt) {
    if (m_session.isEmpty())
        return;
    const QString session = std::exchange(m_session, QString());
    m_bus.disconnect(kPortalService, session, kSessionInterface, QStringLiteral("Closed"), this,
                     SLOT(sessionClosed()));
    if (closeIt)
        m_bus.asyncCall(QDBusMessage::createMethodCall(kPortalService, session, kSessionInterface,
                                                       QStringLiteral("Close")));
}

std::unique_ptr<ScreenCast> createSessionScreenCast() {
    // A Wayland session also counts when the program itself runs on its X server (XWayland),
    // whose screen shows none of the Wayland windows.
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
                         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (!wayland && !qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    return std::make_unique<ScreenCast>(QDBusConnection::sessionBus());
}

} // namespace zuv
