#include "screencastportal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTimer>

namespace zuv::test {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSessionPath = QStringLiteral("/org/freedesktop/portal/desktop/session/test/1");

struct SharedStream {
    quint32 node = 0;
    QVariantMap properties;
};

} // namespace
} // namespace zuv::test

Q_DECLARE_METATYPE(zuv::test::SharedStream)

namespace zuv::test {
namespace {

QDBusArgument &operator<<(QDBusArgument &argument, const SharedStream &stream) {
    argument.beginStructure();
    argument << stream.node << stream.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SharedStream &stream) {
    argument.beginStructure();
    argument >> stream.node >> stream.properties;
    argument.endStructure();
    return argument;
}

} // namespace

void ScreenCastSession::Close() {
    m_portal.m_calls.append(QStringLiteral("Close"));
}

QString portalRequestPath(const QDBusMessage &call, const QVariantMap &options) {
    QString sender = call.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPath + QStringLiteral("/request/%1/%2")
                       .arg(sender, options.value(QStringLiteral("handle_token")).toString());
}

void sendPortalResponse(const QDBusConnection &connection, const QString &path, uint response,
                        const QVariantMap &results) {
    QTimer::singleShot(0, [connection, path, response, results] {
        QDBusMessage signal = QDBusMessage::createSignal(
            path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        QDBusConnection(connection).send(signal);
    });
}

ScreenCastPortal::ScreenCastPortal(const QDBusConnection &connection)
    : m_connection(connection), m_session(new ScreenCastSession(*this)) {
    m_session->setParent(this);
    qDBusRegisterMetaType<SharedStream>();
    qDBusRegisterMetaType<QList<SharedStream>>();
}

ScreenCastPortal::~ScreenCastPortal() {
    if (!m_published)
        return;
    m_connection.unregisterService(kService);
    m_connection.unregisterObject(kSessionPath);
    m_connection.unregisterObject(kPath);
}

bool ScreenCastPortal::publish() {
    m_published =
        m_connection.registerObject(
            kPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
        m_connection.registerObject(kSessionPath, m_session, QDBusConnection::ExportAllSlots) &&
        m_connection.registerService(kService);
    return m_published;
}

void ScreenCastPortal::endSession() {
    QDBusMessage signal = QDBusMessage::createSignal(
        kSessionPath, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"));
    signal << QVariantMap();
    m_connection.send(signal);
}

QDBusObjectPath ScreenCastPortal::answer(const QString &method, const QVariantMap &options,
                                         const QVariantMap &results) {
    m_calls.append(method);
    const QString path = portalRequestPath(message(), options);
    const int response = m_responses.value(method, 0);
    if (response == kHeld)
        m_held = [this, path, results] { sendPortalResponse(m_connection, path, 0, results); };
    else
        sendPortalResponse(m_connection, path, uint(response),
                           response == 0 ? results : QVariantMap());
    return QDBusObjectPath(path);
}

QDBusObjectPath ScreenCastPortal::CreateSession(const QVariantMap &options) {
    return answer(QStringLiteral("CreateSession"), options,
                  {{QStringLiteral("session_handle"), kSessionPath}});
}

QDBusObjectPath ScreenCastPortal::SelectSources(const QDBusObjectPath &,
                                                const QVariantMap &options) {
    m_sourceOptions = options;
    m_sourceOptions.remove(QStringLiteral("handle_token"));
    return answer(QStringLiteral("SelectSources"), options, {});
}

QDBusObjectPath ScreenCastPortal::Start(const QDBusObjectPath &, const QString &,
                                        const QVariantMap &options) {
    const QList<SharedStream> streams{{m_node, {{QStringLiteral("source_type"), uint(1)}}}};
    return answer(QStringLiteral("Start"), options,
                  {{QStringLiteral("streams"), QVariant::fromValue(streams)}});
}

QDBusUnixFileDescriptor ScreenCastPortal::OpenPipeWireRemote(const QDBusObjectPath &,
                                                             const QVariantMap &) {
    m_calls.append(QStringLiteral("OpenPipeWireRemote"));
    return m_remote;
}

} // namespace zuv::test
