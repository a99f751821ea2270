#pragma once

#include <QString>

#include <functional>

class QTcpServer;

namespace zuv {

// Raises this process's soft limit on open descriptors to its hard limit (at most 65536, so
// that children which walk every possible descriptor stay quick). Returns the soft limit now in
// force, or -1 when it cannot be read.
long long raiseOpenFileLimit();

// Qt stops accepting after a failed accept (out of descriptors, say) and never starts again by
// itself; this starts the server accepting again `retry_ms` later, for as long as it listens.
// `log` is told of each pause.
void keepAccepting(QTcpServer &server, int retry_ms,
                   std::function<void(const QString &line)> log = {});

} // namespace zuv
