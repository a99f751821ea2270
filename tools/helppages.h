#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zuv {

class DialogService;
class RegistryStore;
class Shell;

// The maker's web host (for example "http://www.example.com") is the settings key's text value
// "WebHost"; there is no built-in host. Empty when it is not set.
QString makerWebHost(const RegistryStore &store);

// The address of a page on the host: the host followed by the path ("/zuvplayer/index.htm").
// A host without a scheme is taken as http. Nothing for an empty host or one that is not an
// http or https address.
std::optional<QUrl> makerPage(const QString &host, const QString &path);

enum class HelpDocument { Features, HowTo, Changes };

// The local document's file name and the page that stands in for it on the host.
QString helpDocumentFile(HelpDocument document);
QString helpDocumentPage(HelpDocument document);

// Opens the help documents and the maker's pages with the desktop's default handlers.
class HelpPages {
public:
    // documentFolders: where the help documents are looked for, in order.
    HelpPages(Shell &shell, DialogService &dialogs, QStringList documentFolders,
              std::function<QString()> webHost);

    // The local document when one of the folders holds it, else its page on the host.
    bool openDocument(HelpDocument document, QWidget *owner);
    // A page of the maker's host; an empty path is the home page.
    bool openPage(const QString &path, QWidget *owner);

private:
    std::function<void()> whileAlive(std::function<void()> report) const;

    Shell &m_shell;
    DialogService &m_dialogs;
    QStringList m_folders;
    std::function<QString()> m_webHost;
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};

} // namespace zuv
