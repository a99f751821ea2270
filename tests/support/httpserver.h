#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

namespace zuv::test {

// A small HTTP/1.1 server on loopback that answers GET requests from fixed pages, for web
// clients under test. Each answer closes its connection.
class HttpServer : public QObject {
    Q_OBJECT
public:
    struct Page {
        int status = 200;
        QByteArray contentType = "text/html";
        QByteArray body;
        int delay_ms = 0; // how long the answer waits after the request has arrived
    };

    HttpServer();

    // A free port on 127.0.0.1; false when none could be had.
    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>", as a web host setting names it.
    QString hostSetting() const;
    QString url(const QString &path) const { return hostSetting() + path; }

    // The page served at path (query ignored); unknown paths get a 404 page.
    void setPage(const QString &path, const Page &page);
    void setPage(const QString &path, const QByteArray &html) {
        setPage(path, Page{200, "text/html", html});
    }

    // Request targets (path and query) in arrival order.
    const QStringList &requests() const { return m_requests; }
    int requestCount(const QString &path) const;

private:
    void onConnection();

    QTcpServer m_server;
    QHash<QString, Page> m_pages;
    QStringList m_requests;
};

} // namespace zuv::test
