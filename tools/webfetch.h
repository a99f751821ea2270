#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;

namespace zuv {

// The address of a path on a web host named by a setting: "example.com", "example.com:8080"
// or a full "http://example.com/base". A host without a scheme is taken as http, as for the
// maker's pages.
// Invalid (empty) when the setting is empty or does not name a host.
QUrl webAddress(const QString &hostSetting, const QString &path, const QString &query = {});

// Loads one page at a time without blocking: a new request replaces the one in progress.
// Pages larger than maxBytes are cut off and reported as failed.
class PageFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultMaxBytes = 2 * 1024 * 1024;
    static constexpr int kTimeout_ms = 30000;

    explicit PageFetcher(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~PageFetcher() override;

    void get(const QUrl &url);
    void cancel();
    bool busy() const { return m_reply != nullptr; }
    void setMaxBytes(qint64 maxBytes) { m_maxBytes = maxBytes; }

    struct Result {
        QUrl requested;
        QUrl url; // after redirects
        bool ok = false;
        QString error;
        QByteArray body;
        QByteArray contentType;
    };

signals:
    void finished(const zuv::PageFetcher::Result &result);

private:
    void onReadyRead();
    void onFinished();

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QUrl m_requested;
    QByteArray m_body;
    qint64 m_maxBytes = kDefaultMaxBytes;
    bool m_tooLarge = false;
};

} // namespace zuv
