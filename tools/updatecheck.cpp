/*
 * Runs an update check as a chain of asynchronous steps, each started by the outcome of the one
 * before: version page, release download into a .part file, signature page, verification, then
 * replacement and start of the new program. CheckNow begins the chain; with auto-download off it
 * ends once the new version has been handed to showNewVersion. m_releaseReply and m_part carry the
 * download state, and while either is set CheckNow ignores further calls. Failures from
 * startDownload onwards go through downloadFailed, which drops the partial file.
 */
#include "tools/updatecheck.h"

#include "platform/dialogs.h"
#include "platform/shell.h"
#include "tools/htmlpage.h"
#include "tools/websettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

#include <sodium.h>

Q_LOGGING_CATEGORY(lcUpdate, "zuv.tools.update")

namespace zuv {

namespace {

// Works on a copy because remove() edits in place: "0.67" becomes "067", so the release is
// zuvplayer067.exe both on the host and on disk.
QString digitsOf(const QString &version) {
    return QString(version).remove(QLatin1Char('.'));
}

} // namespace

// Each dot needs digits on both sides: "10.11.12" passes with eight characters, while "0.67." and
// ".67" fail.
bool isVersionText(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    return text.size() < 9 && pattern.match(text).hasMatch();
}

QUrl releaseAddress(const QString &hostSetting, const QString &version) {
    return webAddress(hostSetting,
                      QStringLiteral("/zuvplayer") + digitsOf(version) + QStringLiteral(".exe"));
}

QString releaseFileName(const QString &version) {
    return QStringLiteral("zuvplayer") + digitsOf(version) + QStringLiteral(".exe");
}

bool isReleaseFileName(const QString &name) {
    static const QRegularExpression pattern(QStringLiteral("^zuvplayer[0-9]+\\.exe$"));
    return pattern.match(name).hasMatch();
}

QUrl changesAddress(const QString &hostSetting) {
    return webAddress(hostSetting, QStringLiteral("/zuvplayer/changes.htm"));
}

bool verifyReleaseSignature(const QByteArray &data, const QByteArray &signature,
                            const QString &publicKeyBase64) {
    // sodium_init returns 1 when the library is already initialised, so only a negative value is a
    // failure and repeated calls are fine.
    if (sodium_init() < 0)
        return false;
    // A decoding error yields an empty array, so the size test below rejects malformed text as
    // well as keys of the wrong length.
    const QByteArray key =
        QByteArray::fromBase64(publicKeyBase64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (key.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    // The length tells the two forms apart: 64 raw bytes against 88 characters of base64. Only the
    // text form is trimmed, since a raw signature may begin or end with a byte that looks like
    // white space.
    QByteArray sig = signature;
    if (sig.size() != crypto_sign_BYTES)
        sig = QByteArray::fromBase64(signature.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (sig.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char *>(sig.constData()),
               reinterpret_cast<const unsigned char *>(data.constData()), quint64(data.size()),
               reinterpret_cast<const unsigned char *>(key.constData())) == 0;
}

UpdateCheck::UpdateCheck(QNetworkAccessManager *network, const RegistryStore *registry,
                         DialogService &dialogs, Shell &shell, ProgramPaths paths, Hooks hooks,
                         QObject *parent)
    : QObject(parent), m_registry(registry), m_dialogs(dialogs), m_shell(shell),
      m_paths(std::move(paths)), m_hooks(std::move(hooks)), m_network(network), m_page(network),
      m_signaturePage(network) {
    m_signaturePage.setMaxBytes(4096);
    connect(&m_page, &PageFetcher::finished, this, &UpdateCheck::onVersionPage);
    connect(&m_signaturePage, &PageFetcher::finished, this, &UpdateCheck::onSignature);
}

// Disconnecting comes before abort(), because abort() emits finished at once and would otherwise
// run onReleaseFinished, with its message box, on an object being destroyed.
UpdateCheck::~UpdateCheck() {
    if (m_releaseReply) {
        m_releaseReply->disconnect(this);
        m_releaseReply->abort();
    }
    if (m_part) {
        m_part->close();
        m_part->remove();
    }
}

QString UpdateCheck::noConnectionText() {
    return QStringLiteral("ZUV Player could not establish a connection to its web site. Please "
                          "check your internet connection and try again later.");
}

QString UpdateCheck::upToDateText() {
    return QStringLiteral("Your version of ZUV Player is up to date.");
}

// m_part covers the stretches where no request is running, such as between the end of the release
// download and the signature request.
bool UpdateCheck::busy() const {
    return m_page.busy() || m_signaturePage.busy() || m_releaseReply || m_part;
}

// A call while the version page is still loading restarts that request and its silent value
// replaces the earlier one, so a manual check during the start-up check does report its result.
void UpdateCheck::CheckNow(bool silent) {
    if (m_releaseReply || m_part || m_signaturePage.busy())
        return; // a download is on its way; it ends this check
    m_silent = silent;
    const QUrl url = webAddress(updateHost(m_registry), QStringLiteral("/zuvplayerupdate.htm"));
    if (!url.isValid()) {
        m_silent = false;
        if (m_hooks.log)
            m_hooks.log(QStringLiteral("update check: no update host set"));
        if (!silent)
            m_dialogs.showMessage(QStringLiteral("No update server is set, so ZUV Player cannot "
                                                 "check for new versions."));
        emit finished();
        return;
    }
    m_page.get(url);
}

// The silent flag is taken and reset in one step, so it applies to this answer alone. A failed
// load and a page without a version text end the same way.
void UpdateCheck::onVersionPage(const PageFetcher::Result &result) {
    const bool silent = std::exchange(m_silent, false);
    const QString text =
        result.ok ? parseHtmlPage(result.body, result.url, result.contentType).text : QString();
    if (m_hooks.bringMainWindowForward)
        m_hooks.bringMainWindowForward();
    if (!result.ok)
        qCInfo(lcUpdate) << "version page failed:" << result.error;
    if (!result.ok || !isVersionText(text)) {
        if (!silent)
            m_dialogs.showMessage(noConnectionText());
        emit finished();
        return;
    }
    // Equality of the texts decides; versions are not ordered.
    if (text == QLatin1String(kUpdateCurrentVersion)) {
        if (!silent)
            m_dialogs.showMessage(upToDateText());
        emit finished();
        return;
    }
    if (m_hooks.autoDownload && m_hooks.autoDownload()) {
        if (m_hooks.setStatus)
            m_hooks.setStatus(
                text + QStringLiteral(" version was released! Downloading now, please wait..."));
        // The delay returns to the event loop before the download starts. With this as context
        // object, the timer call is dropped if the check is destroyed first.
        QTimer::singleShot(100, this, [this, text] { startDownload(text); });
        return;
    }
    if (m_hooks.showNewVersion)
        m_hooks.showNewVersion(text);
    emit finished();
}

// Resets what the previous download left behind. The address is tested before m_part is created,
// so a missing host leaves no file to clean up.
void UpdateCheck::startDownload(const QString &version) {
    m_releaseUrl = releaseAddress(updateHost(m_registry), version);
    m_localFile = m_paths.programFile(releaseFileName(version));
    m_partFile = m_localFile + QStringLiteral(".part");
    m_releaseFailed = false;
    m_signature.clear();
    if (!m_releaseUrl.isValid()) {
        downloadFailed(QStringLiteral("no update host"));
        return;
    }
    m_part = std::make_unique<QFile>(m_partFile);
    if (!m_part->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        downloadFailed(m_part->errorString());
        return;
    }
    QNetworkRequest request(m_releaseUrl);
    // The timeout counts time without any bytes moving, not the whole transfer, so a slow but
    // steady download may take longer than 30 seconds.
    request.setTransferTimeout(PageFetcher::kTimeout_ms);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    m_releaseReply = m_network->get(request);
    connect(m_releaseReply, &QNetworkReply::readyRead, this, &UpdateCheck::onReleaseReadyRead);
    connect(m_releaseReply, &QNetworkReply::finished, this, &UpdateCheck::onReleaseFinished);
}

// Writes what has arrived to the .part file, so the release is not collected in memory. The
// failure flag must be set before abort(), which runs onReleaseFinished from inside this call;
// there the flag turns the nested call of this method into a no-op.
void UpdateCheck::onReleaseReadyRead() {
    if (!m_releaseReply || !m_part || m_releaseFailed)
        return;
    const QByteArray chunk = m_releaseReply->readAll();
    if (m_part->size() + chunk.size() > kMaxReleaseBytes || m_part->write(chunk) != chunk.size()) {
        m_releaseFailed = true;
        m_releaseReply->abort();
    }
}

void UpdateCheck::onReleaseFinished() {
    QNetworkReply *reply = m_releaseReply;
    if (!reply)
        return;
    // Fetches bytes that arrived with the end of the transfer; this may itself set
    // m_releaseFailed, so it precedes the test below.
    onReleaseReadyRead();
    m_releaseReply = nullptr;
    reply->deleteLater();
    if (m_releaseFailed || reply->error() != QNetworkReply::NoError || !m_part ||
        !m_part->flush()) {
        downloadFailed(reply->errorString());
        return;
    }
    m_part->close();
    if (m_hooks.setStatus)
        m_hooks.setStatus(QStringLiteral("Download complete."));
    // The signature lies beside the release as first requested, not where a redirect led:
    // /zuvplayer067.exe gives /zuvplayer067.exe.sig. m_part stays set though closed, which keeps
    // the check busy.
    QUrl signatureUrl = m_releaseUrl;
    signatureUrl.setPath(m_releaseUrl.path() + QStringLiteral(".sig"));
    m_signaturePage.get(signatureUrl);
}

void UpdateCheck::onSignature(const PageFetcher::Result &result) {
    if (!m_part)
        return;
    if (!result.ok) {
        downloadFailed(QStringLiteral("no signature: ") + result.error);
        return;
    }
    if (!m_part->open(QIODevice::ReadOnly)) {
        downloadFailed(m_part->errorString());
        return;
    }
    // The whole release is read back from disk for the check, so memory for up to kMaxReleaseBytes
    // may be needed here.
    const QByteArray data = m_part->readAll();
    m_part->close();
    if (!verifyReleaseSignature(data, result.body, updatePublicKey(m_registry))) {
        downloadFailed(QStringLiteral("the release is not signed with the release key"));
        return;
    }
    installRelease();
}

void UpdateCheck::installRelease() {
    // QFile::rename does not overwrite, so a release of the same name from an earlier attempt has
    // to go first.
    QFile::remove(m_localFile);
    if (!m_part->rename(m_localFile)) {
        downloadFailed(m_part->errorString());
        return;
    }
    // After the rename the QFile refers to the final name. Releasing it here keeps a later
    // downloadFailed from deleting the installed release.
    m_part.reset();
    QFile::setPermissions(m_localFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
    // Written before the new program starts, so that it finds the file in place. QSaveFile puts it
    // there only on commit, so a failed write leaves no partial content.
    const QString infoPath = m_paths.programFile(QStringLiteral("updateinfo.zuv"));
    QSaveFile info(infoPath);
    // The next start deletes the file named here, and only a release this check downloaded
    // into the program folder: naming the running program would be refused.
    if (!info.open(QIODevice::WriteOnly) ||
        info.write(QFile::encodeName(m_localFile) + QByteArrayLiteral("\r\n")) < 0 ||
        !info.commit()) {
        downloadFailed(QStringLiteral("cannot write ") + infoPath);
        return;
    }
    // A release that cannot start stays for the user to look at; no hand-over is left.
    if (!m_shell.startProcess(m_localFile, {}, m_paths.programFolder())) {
        QFile::remove(infoPath);
        downloadFailed(QStringLiteral("cannot start ") + m_localFile);
        return;
    }
    if (m_hooks.log)
        m_hooks.log(QStringLiteral("update started, closing"));
    // Listeners hear of the end before endProgram begins to close the program.
    emit finished();
    if (m_hooks.endProgram)
        m_hooks.endProgram();
}

// Common end of a failed download, callable with or without a partial file. m_part is cleared
// before the message and the signal, so busy() no longer counts it when they run.
void UpdateCheck::downloadFailed(const QString &reason) {
    qCWarning(lcUpdate) << "download of" << m_releaseUrl.toDisplayString() << "failed:" << reason;
    if (m_hooks.log)
        m_hooks.log(QStringLiteral("update download failed"));
    if (m_part) {
        m_part->close();
        m_part->remove();
        m_part.reset();
    }
    m_dialogs.showMessage(QStringLiteral("ZUV Player encountered an error while downloading ") +
                          m_releaseUrl.toString());
    emit finished();
}

} // namespace zuv
