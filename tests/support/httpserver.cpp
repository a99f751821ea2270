#include "support/httpserver.h"

#include <QTcpSocket>
#include <QTimer>

namespace zuv::test {

HttpServer::HttpServer() {
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::onConnection);
}

bool HttpServer::listen() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString HttpServer::hostSetting() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void HttpServer::setPage(const QString &path, const Page &page) {
    m_pages.insert(path, page);
}

int HttpServer::requestCount(const QString &path) const {
    int count = 0;
    for (const QString &target : m_requests)
        if (target.section(QLatin1Char('?'), 0, 0) == path)
            ++count;
    return count;
}

void HttpServer::onConnection() {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
            socket->setProperty("buffered", buffered);
            if (!buffered.contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            const QList<QByteArray> requestLine =
                buffered.left(buffered.indexOf("\r\n")).split(' ');
            const QString target =
                requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
            m_requests.append(target);
            const QString path = target.section(QLatin1Char('?'), 0, 0);
            Page page;
            if (m_pages.contains(path)) {
                page = m_pages.value(path);
            } else {
                page.status = 404;
                page.body = "<html><body><h1>Not Found</h1><p>The requested page was not "
                            "found on this server.</p></body></html>";
            }
            QByteArray head = "HTTP/1.1 " + QByteArray::number(page.status) +
                              (page.status == 200 ? " OK" : " Error") + "\r\n";
            head += "Content-Type: " + page.contentType + "\r\n";
            head += "Content-Length: " + QByteArray::number(page.body.size()) + "\r\n";
            // Ranges are not served; saying so keeps media clients from asking.
            head += "Accept-Ranges: none\r\n";
            head += "Connection: close\r\n\r\n";
            QTimer::singleShot(page.delay_ms, socket, [socket, head, body = page.body] {
                socket->write(head);
                socket->write(body);
                socket->disconnectFromHost();
            });
        });
    }
}

} // namespace zuv::test
