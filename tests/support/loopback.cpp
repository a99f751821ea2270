#include "support/loopback.h"

#include <QTcpServer>

namespace zuv::test {

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace zuv::test
