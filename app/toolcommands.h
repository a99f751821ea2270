#pragma once

#include "tools/languagepack.h"
#include "tools/settingstransfer.h"

#include <QObject>

#include <functional>
#include <memory>

class QMainWindow;
class QNetworkAccessManager;

namespace zuv {

class HelpPages;
class PlayerCore;
class RemoteChatLauncher;
class TForm11;
class TForm4;
class TForm5;
class UpdateCheck;
struct MainWindowUi;

// The main window's tools, help and language commands: the Open From URL dialog, file
// properties, settings export and import, the autorun maker, help documents and pages, the
// About box, the update check and the language selector.
class ToolCommands : public QObject {
    Q_OBJECT
public:
    // `terminate` ends the run without saving (after an import).
    ToolCommands(MainWindowUi &ui, QMainWindow &window, PlayerCore &core,
                 std::function<void()> terminate);
    ~ToolCommands() override;

    // The Open From URL dialog, wired on first use; null before the secondary windows exist.
    TForm4 *urlDialog();
    void Url1Click();
    RemoteChatLauncher &remoteChat() { return *m_remoteChat; }
    void CheckNow1Click(bool atStartup);
    UpdateCheck &updateCheck() { return *m_updateCheck; }
    void lastartClick();
    // The file properties window, wired on first use; null before it exists.
    TForm5 *fileProperties();
    // "File Proprieties" describes CurrentFile; "Info File ..." waits for "Browse".
    void FileProprieties1Click();
    void InfoFile1Click();

    // Language packs: the dialogs take their texts from languageTexts() when they are shown.
    LanguageTexts &languageTexts() { return m_languageTexts; }
    void fillLanguageMenu();
    // "English", or a language of lang.pak.
    void selectLanguage(const QString &name);
    // The dialogs that take texts from the language (they exist after the main window).
    void applyDialogLanguage();

    // The Channel Setup dialog calls these with RegSubtree::Channels.
    void ExportZUVPlayerSettings(RegSubtree subtree);
    void ImportZUVPlayerSettings(RegSubtree subtree);
    void arunClick();
    void About1Click();
    void Shortcuts1Click();

signals:
    // The window's texts changed language; their widths may have changed with them.
    void languageApplied();

private:
    void bindCommands();
    void showNewVersion(const QString &latest);
    void openMakerPage(const QString &path);

    MainWindowUi &ui;
    QMainWindow &m_window;
    PlayerCore &m_core;
    std::function<void()> m_terminate;
    LanguageTexts m_languageTexts;
    std::unique_ptr<RemoteChatLauncher> m_remoteChat;
    std::unique_ptr<SettingsTransfer> m_settingsTransfer;
    std::unique_ptr<HelpPages> m_helpPages;
    QNetworkAccessManager *m_network = nullptr;
    std::unique_ptr<UpdateCheck> m_updateCheck;
    TForm4 *m_urlDialog = nullptr;      // wired once, owned by the window tree
    TForm5 *m_fileProperties = nullptr; // wired once, owned by the window tree
    TForm11 *m_newVersion = nullptr;
};

} // namespace zuv
