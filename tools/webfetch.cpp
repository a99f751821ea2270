/*
 * Builds addresses on a host taken from a setting and loads single pages from them into memory.
 * PageFetcher holds at most one reply; onReadyRead gathers the body and onFinished hands it over
 * in one Result. A cancelled or replaced request emits no finished signal.
 */
#include "tools/webfetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace zuv {

QUrl webAddress(const QString &hostSetting, const QString &path, const QString &query) {
    const QString host = hostSetting.trimmed();
    if (host.isEmpty())
        return {};
    // Without the prefix, "example.com:8080" would be parsed with "example.com" as its scheme.
    QUrl url(host.contains(QLatin1String("://")) ? host : QStringLiteral("http://") + host,
             QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return {};
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    // A null string removes the query altogether, whereas an empty one would leave a bare "?".
    url.setQuery(query.isEmpty() ? QString() : query, QUrl::StrictMode);
    url.setFragment(QString());
    return url;
}

PageFetcher::PageFetcher(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), m_network(network) {}

PageFetcher::~PageFetcher() {
    cancel();
}

void PageFetcher::get(const QUrl &url) {
    cancel();
    m_requested = url;
    m_body.clear();
    m_tooLarge = false;
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeout_ms);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("ZUV Player/0.66"));
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &PageFetcher::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &PageFetcher::onFinished);
}

// m_reply is cleared and the signals are disconnected before abort(), which emits finished
// synchronously and would otherwise report the cancelled page.
void PageFetcher::cancel() {
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void PageFetcher::onReadyRead() {
    if (!m_reply)
        return;
    m_body += m_reply->readAll();
    if (m_body.size() > m_maxBytes) {
        // Set before abort(), since onFinished runs inside that call and reads it.
        m_tooLarge = true;
        m_reply->abort(); // finished follows
    }
}

void PageFetcher::onFinished() {
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // Cleared before the signal, so a receiver may call get() for the next page straight away.
    m_reply = nullptr;
    reply->deleteLater();
    Result result;
    result.requested = m_requested;
    result.url = reply->url();
    if (!m_tooLarge)
        m_body += reply->readAll();
    result.ok = !m_tooLarge && reply->error() == QNetworkReply::NoError;
    // Filled on success too, so callers must test ok and not whether error is empty.
    result.error = m_tooLarge ? QStringLiteral("page larger than %1 bytes").arg(m_maxBytes)
                              : reply->errorString();
    result.body = m_tooLarge ? QByteArray() : std::exchange(m_body, QByteArray());
    m_body.clear();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    emit finished(result);
}

} // namespace zuv
