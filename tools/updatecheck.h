#pragma once

#include "platform/paths.h"
#include "tools/webfetch.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QFile;
class QNetworkAccessManager;

namespace zuv {

class DialogService;
class RegistryStore;
class Shell;

// The version this program is.
inline constexpr auto kUpdateCurrentVersion = "0.66";

// A version page names a release only with digits and dots (e.g. "0.67"); anything else,
// including texts of nine characters or more, counts as a failed connection.
bool isVersionText(const QString &text);

// "/zuvplayer" + the version without its dots + ".exe" on the update host.
QUrl releaseAddress(const QString &hostSetting, const QString &version);
QString releaseFileName(const QString &version);
// True for a name releaseFileName gives ("zuvplayer" digits ".exe").
bool isReleaseFileName(const QString &name);
QUrl changesAddress(const QString &hostSetting);

// True when signature (64 raw bytes, or their base64 text) is a valid Ed25519 signature of
// data by the public key (base64 of 32 bytes).
bool verifyReleaseSignature(const QByteArray &data, const QByteArray &signature,
                            const QString &publicKeyBase64);

// Asks the update host for the latest version and reports it, or downloads, verifies and starts
// the new release. Nothing here blocks: pages and files arrive asynchronously.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString &)> setStatus; // first status panel
        std::function<void()> bringMainWindowForward;
        std::function<bool()> autoDownload; // "Auto Download And Launch New Version" ticked
        std::function<void(const QString &latest)> showNewVersion; // TForm11
        std::function<void()> endProgram;                          // closes the main window
        std::function<void(const QString &)> log;                  // debug log line
    };

    static constexpr qint64 kMaxReleaseBytes = 512LL * 1024 * 1024;

    UpdateCheck(QNetworkAccessManager *network, const RegistryStore *registry,
                DialogService &dialogs, Shell &shell, ProgramPaths paths, Hooks hooks,
                QObject *parent = nullptr);
    ~UpdateCheck() override;

    // "Check Now"; silent when run at start-up (no up-to-date and no connection messages).
    void CheckNow(bool silent);
    bool busy() const;

    static QString noConnectionText();
    static QString upToDateText();

signals:
    // The check (and any download) has come to its end.
    void finished();

private:
    void onVersionPage(const PageFetcher::Result &result);
    void startDownload(const QString &version);
    void onReleaseReadyRead();
    void onReleaseFinished();
    void onSignature(const PageFetcher::Result &result);
    void downloadFailed(const QString &reason);
    void installRelease();

    const RegistryStore *m_registry;
    DialogService &m_dialogs;
    Shell &m_shell;
    ProgramPaths m_paths;
    Hooks m_hooks;
    QNetworkAccessManager *m_network;
    PageFetcher m_page;
    PageFetcher m_signaturePage;
    bool m_silent = false;

    // Download in progress
    QUrl m_releaseUrl;
    QString m_localFile;
    QString m_partFile;
    std::unique_ptr<QFile> m_part;
    QPointer<QNetworkReply> m_releaseReply;
    bool m_releaseFailed = false;
    QByteArray m_signature;
};

} // namespace zuv
