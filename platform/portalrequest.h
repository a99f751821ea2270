#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace zuv {

// The desktop portal's service and object.
inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A fresh token for a request or session handle.
QString portalToken();

// A handle in an answer's results: a string in older portals, an object path in newer ones.
QString portalHandle(const QVariant &value);

using PortalAnswered = std::function<void(uint response, const QVariantMap &results)>;
using PortalFailed = std::function<void(const QDBusError &error)>;

// Calls a portal method that answers later through a Request object's Response signal. The last
// argument is the call's options; the request's handle token is added to them, and the answer is
// awaited on the path the portal derives from it, subscribed before the call so that it cannot be
// missed. Exactly one of `answered` (response 0 success, 1 cancelled by the user, 2 otherwise)
// and `failed` (the call itself was refused: no portal, no such method) runs later, on the event
// loop; neither runs once `context` is gone.
void portalRequest(const QDBusConnection &bus, const QString &interface, const QString &method,
                   QVariantList arguments, QObject *context, PortalAnswered answered,
                   PortalFailed failed);

// Receives one portal request's Response signal.
class PortalResponse : public QObject {
    Q_OBJECT
public:
    PortalResponse(PortalAnswered answered, QObject *parent)
        : QObject(parent), m_answered(std::move(answered)) {}

public slots:
    void response(uint code, const QVariantMap &results);

private:
    PortalAnswered m_answered;
};

} // namespace zuv
