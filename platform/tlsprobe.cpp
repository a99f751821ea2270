// GIO's headers use "signals" as a name, which Qt defines away: they come first.
#include <gio/gio.h>

#include "platform/tlsprobe.h"

#include "platform/gstptr.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>

#include <atomic>

namespace zuv {

namespace {

QString certificateProblems(GTlsCertificateFlags flags) {
    static const struct {
        GTlsCertificateFlags flag;
        const char *text;
    } kProblems[] = {
        {G_TLS_CERTIFICATE_UNKNOWN_CA, "it is not signed by a known authority (unknown-ca)"},
        {G_TLS_CERTIFICATE_BAD_IDENTITY, "it names another server (bad-identity)"},
        {G_TLS_CERTIFICATE_NOT_ACTIVATED, "it is not valid yet (not-activated)"},
        {G_TLS_CERTIFICATE_EXPIRED, "it has expired (expired)"},
        {G_TLS_CERTIFICATE_REVOKED, "it was revoked (revoked)"},
        {G_TLS_CERTIFICATE_INSECURE, "its algorithm is insecure (insecure)"},
        {G_TLS_CERTIFICATE_GENERIC_ERROR, "it cannot be used (generic-error)"},
    };
    QStringList problems;
    for (const auto &problem : kProblems)
        if (flags & problem.flag)
            problems << QString::fromLatin1(problem.text);
    return problems.join(QStringLiteral(", "));
}

gboolean onAcceptCertificate(GTlsConnection *, GTlsCertificate *, GTlsCertificateFlags errors,
                             gpointer seen) {
    static_cast<std::atomic<int> *>(seen)->fetch_or(int(errors));
    return FALSE; // refused, as the HTTP source refuses it
}

void onClientEvent(GSocketClient *, GSocketClientEvent event, GSocketConnectable *,
                   GIOStream *connection, gpointer seen) {
    if (event == G_SOCKET_CLIENT_TLS_HANDSHAKING && G_IS_TLS_CONNECTION(connection))
        g_signal_connect(connection, "accept-certificate", G_CALLBACK(onAcceptCertificate), seen);
}

QString probe(const QString &host, quint16 port, int timeout_ms) {
    GObjectPtr<GSocketClient> client(g_socket_client_new());
    g_socket_client_set_tls(client.get(), TRUE);
    g_socket_client_set_timeout(client.get(), guint(std::max(1, (timeout_ms + 999) / 1000)));
    std::atomic<int> seen{0};
    g_signal_connect(client.get(), "event", G_CALLBACK(onClientEvent), &seen);
    GObjectPtr<GSocketConnectable> address(g_network_address_new(host.toUtf8().constData(), port));
    GError *rawError = nullptr;
    GObjectPtr<GSocketConnection> connection(
        g_socket_client_connect(client.get(), address.get(), nullptr, &rawError));
    const GErrorPtr error(rawError);
    const QString server = QStringLiteral("%1:%2").arg(host).arg(port);
    if (connection) {
        g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
        return QStringLiteral("tls: %1: the handshake succeeds").arg(server);
    }
    QString line = QStringLiteral("tls: %1: %2 (%3 %4)")
                       .arg(server, QString::fromUtf8(error ? error->message : "unknown error"),
                            QString::fromUtf8(error ? g_quark_to_string(error->domain) : ""))
                       .arg(error ? error->code : 0);
    const QString problems = certificateProblems(GTlsCertificateFlags(seen.load()));
    if (!problems.isEmpty())
        line += QStringLiteral(": the certificate: ") + problems;
    return line;
}

} // namespace

void probeTlsServer(const QString &host, quint16 port, int timeout_ms, QObject *context,
                    std::function<void(const QString &)> done) {
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([host, port, timeout_ms, guard, done = std::move(done)] {
        const QString line = probe(host, port, timeout_ms);
        // The application outlives the pool's tasks (it waits for them as it ends).
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [guard, done, line] {
                if (guard && done)
                    done(line);
            },
            Qt::QueuedConnection);
    });
}

} // namespace zuv
