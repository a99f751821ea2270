#include "support/chatpeer.h"

#include <QHostAddress>
#include <QTest>

namespace zuv::test {

ChatPeer::ChatPeer(quint16 port, const QHostAddress &from)
    : m_socket(std::make_unique<QTcpSocket>()) {
    QObject::connect(m_socket.get(), &QTcpSocket::readyRead, m_socket.get(),
                     [this] { m_received += m_socket->readAll(); });
    if (!from.isNull() && !m_socket->bind(from))
        return;
    m_socket->connectToHost(QHostAddress::LocalHost, port);
    (void)QTest::qWaitFor([this] { return connected(); }, 5000);
}

bool ChatPeer::connected() const {
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

QByteArray ChatPeer::take() {
    return std::exchange(m_received, {});
}

bool ChatPeer::write(const QByteArray &message) {
    if (m_socket->write(message) != message.size())
        return false;
    return QTest::qWaitFor([this] { return m_socket->bytesToWrite() == 0; }, 5000);
}

bool ChatPeer::waitFor(const QByteArray &expected, int timeout_ms) {
    return QTest::qWaitFor([&] { return m_received.endsWith(expected); }, timeout_ms);
}

bool ChatPeer::waitForClosed(int timeout_ms) {
    return QTest::qWaitFor(
        [this] { return m_socket->state() == QAbstractSocket::UnconnectedState; }, timeout_ms);
}

} // namespace zuv::test
