#include "platform/descriptors.h"

#include <QTcpServer>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>

namespace zuv {

long long raiseOpenFileLimit() {
    constexpr rlim_t kCeiling = 65536;
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return -1;
    const rlim_t wanted = std::min(files.rlim_max, kCeiling);
    if (files.rlim_cur < wanted) {
        rlimit raised = files;
        raised.rlim_cur = wanted;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    return static_cast<long long>(files.rlim_cur);
}

void keepAccepting(QTcpServer &server, int retry_ms, std::function<void(const QString &line)> log) {
    auto *retry = new QTimer(&server);
    retry->setSingleShot(true);
    retry->setInterval(retry_ms);
    QObject::connect(retry, &QTimer::timeout, &server, [&server] {
        // A closed server has no socket to resume.
        if (server.isListening())
            server.resumeAccepting();
    });
    QObject::connect(&server, &QTcpServer::acceptError, retry,
                     [&server, retry, log = std::move(log)](QAbstractSocket::SocketError) {
                         if (retry->isActive())
                             return;
                         if (log)
                             log(QStringLiteral("cannot accept (%1), trying again in %2 ms")
                                     .arg(server.errorString())
                                     .arg(retry->interval()));
                         retry->start();
                     });
}

} // namespace zuv
