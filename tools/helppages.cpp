#include "tools/helppages.h"

#include "model/program.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "platform/shell.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>

Q_LOGGING_CATEGORY(lcHelp, "zuv.help")

using namespace Qt::StringLiterals;

namespace zuv {

QString makerWebHost(const RegistryStore &store) {
    return ReadRegText(store, Hive::CurrentUser, settingsKeyPath() + u"\\WebHost"_s)
        .value_or(QString())
        .trimmed();
}

std::optional<QUrl> makerPage(const QString &host, const QString &path) {
    QString base = host.trimmed();
    if (base.isEmpty())
        return std::nullopt;
    if (!base.contains(u"://"_s))
        base.prepend(u"http://"_s);
    while (base.endsWith(u'/'))
        base.chop(1);
    const QUrl url(base + (path.isEmpty() ? u"/"_s : path), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != u"http"_s && url.scheme() != u"https"_s))
        return std::nullopt;
    return url;
}

QString helpDocumentFile(HelpDocument document) {
    switch (document) {
    case HelpDocument::Features:
        return u"features.mht"_s;
    case HelpDocument::HowTo:
        return u"howto.mht"_s;
    case HelpDocument::Changes:
        break;
    }
    return u"changes.mht"_s;
}

QString helpDocumentPage(HelpDocument document) {
    switch (document) {
    case HelpDocument::Features:
        return u"/zuvplayer/features.htm"_s;
    case HelpDocument::HowTo:
        return u"/zuvplayer/howto.htm"_s;
    case HelpDocument::Changes:
        break;
    }
    return u"/zuvplayer/changes.htm"_s;
}

HelpPages::HelpPages(Shell &shell, DialogService &dialogs, QStringList documentFolders,
                     std::function<QString()> webHost)
    : m_shell(shell), m_dialogs(dialogs), m_folders(std::move(documentFolders)),
      m_webHost(std::move(webHost)) {}

bool HelpPages::openDocument(HelpDocument document, QWidget *owner) {
    const QString fileName = helpDocumentFile(document);
    for (const QString &folder : std::as_const(m_folders)) {
        const QString path = QDir(folder).filePath(fileName);
        if (!QFileInfo(path).isFile())
            continue;
        const auto noProgram = [this, path, box = QPointer<QWidget>(owner)] {
            m_dialogs.showMessage(u"No program could open the help document "_s + path + u"."_s,
                                  DialogService::Icon::Error, box);
        };
        if (m_shell.openDocument(path, whileAlive(noProgram)))
            return true;
        noProgram();
        return false;
    }
    qCInfo(lcHelp) << fileName << "not found; opening its web page";
    return openPage(helpDocumentPage(document), owner);
}

bool HelpPages::openPage(const QString &path, QWidget *owner) {
    const QString host = m_webHost ? m_webHost() : QString();
    const std::optional<QUrl> url = makerPage(host, path);
    if (!url) {
        m_dialogs.showMessage(
            host.isEmpty()
                ? u"This page is on the ZUV Player web site, whose address is not set. Set the "
                  u"address as the text value WebHost of the settings key."_s
                : u"The ZUV Player web site address \""_s + host + u"\" is not a web address."_s,
            DialogService::Icon::Information, owner);
        return false;
    }
    const auto noBrowser = [this, text = url->toString(), box = QPointer<QWidget>(owner)] {
        m_dialogs.showMessage(u"No web browser could open "_s + text + u"."_s,
                              DialogService::Icon::Error, box);
    };
    if (m_shell.openUrl(*url, whileAlive(noBrowser)))
        return true;
    noBrowser();
    return false;
}

// The desktop may answer after this object has gone with its window.
Shell::Failed HelpPages::whileAlive(std::function<void()> report) const {
    return [alive = std::weak_ptr<const int>(m_alive), report = std::move(report)] {
        if (alive.lock())
            report();
    };
}

} // namespace zuv
