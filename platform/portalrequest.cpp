/*
 * Carries out portal calls whose real answer comes as a separate D-Bus signal. portalRequest works
 * out the request's object path from a token it chooses, attaches a PortalResponse to that path
 * and only then sends the call. The call's own reply serves to detect a refusal; the result
 * reaches the caller through PortalResponse::response.
 */
#include "platform/portalrequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

namespace zuv {

QString portalToken() {
    return QStringLiteral("zuv%1").arg(QRandomGenerator::global()->generate());
}

QString portalHandle(const QVariant &value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

void PortalResponse::response(uint code, const QVariantMap &results) {
    deleteLater();
    // Emptying the member first means a second signal, arriving before the deferred deletion,
    // finds no callback to run.
    const PortalAnswered answered = std::exchange(m_answered, nullptr);
    if (answered)
        answered(code, results);
}

void portalRequest(const QDBusConnection &bus, const QString &interface, const QString &method,
                   QVariantList arguments, QObject *context, PortalAnswered answered,
                   PortalFailed failed) {
    // Early failures go through the event loop too, so the caller never sees its callback run
    // inside portalRequest. Tying the timer to context drops it if context is destroyed first.
    const auto failLater = [context, failed](const QDBusError &error) {
        QTimer::singleShot(0, context, [failed, error] { failed(error); });
    };
    if (!bus.isConnected()) {
        failLater(QDBusError(QDBusError::Disconnected, QStringLiteral("no session bus")));
        return;
    }
    const QString handle = portalToken();
    QVariantMap options = arguments.isEmpty() ? QVariantMap() : arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), handle);
    arguments.append(options);

    // The portal names the request after the caller's unique name: ":1.42" becomes "1_42".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    // With token zuv7 and sender 1_42, the path ends in /request/1_42/zuv7.
    const QString path = kPortalPath + QStringLiteral("/request/%1/%2").arg(sender, handle);
    // As a child of context, the receiver goes with it, and the subscription ends too.
    auto *receiver = new PortalResponse(std::move(answered), context);
    QDBusConnection connection = bus;
    if (!connection.connect(kPortalService, path, QStringLiteral("org.freedesktop.portal.Request"),
                            QStringLiteral("Response"), receiver,
                            SLOT(response(uint, QVariantMap)))) {
        delete receiver;
        failLater(QDBusError(QDBusError::Failed,
                             QStringLiteral("cannot listen for the answer to ") + method));
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, interface, method);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(connection.asyncCall(call), context);
    // A reply without error only says that the request was accepted, so the receiver stays to wait
    // for the signal. It is held through a QPointer because a signal handled before this reply may
    // already have deleted it.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [receiver = QPointer(receiver), failed](QDBusPendingCallWatcher *finished) {
                         finished->deleteLater();
                         if (!finished->isError())
                             return;
                         if (receiver)
                             receiver->deleteLater();
                         failed(finished->error());
                     });
}

} // namespace zuv
