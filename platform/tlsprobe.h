#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace zuv {

// Why a TLS connection to a server fails, as GIO's TLS sees it (the TLS that GStreamer's HTTP
// source uses; that source reports a refused certificate as a bare stream error). Connects on
// a pool thread, bounded by the time-out, and calls `done` on the UI thread, unless the context
// is gone by then, with one line: the GError's domain, code and message and, for a refused
// certificate, what is wrong with it; or that the handshake succeeds.
void probeTlsServer(const QString &host, quint16 port, int timeout_ms, QObject *context,
                    std::function<void(const QString &line)> done);

} // namespace zuv
