#include "app/toolcommands.h"

#include "platform/textfile.h"

#include "app/mainwindow_ui.h"
#include "app/secondarywindows.h"
#include "app/urldialog.h"
#include "chat/remotechat.h"
#include "core/playercore.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "playback/urlplayback.h"
#include "tools/aboutbox.h"
#include "tools/fileproperties.h"
#include "tools/framerate.h"
#include "tools/helppages.h"
#include "tools/newversiondialog.h"
#include "tools/updatecheck.h"
#include "tools/websettings.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMenu>
#include <QNetworkAccessManager>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace zuv {

ToolCommands::ToolCommands(MainWindowUi &ui_, QMainWindow &window, PlayerCore &core,
                           std::function<void()> terminate)
    : QObject(&window), ui(ui_), m_window(window), m_core(core), m_terminate(std::move(terminate)) {
    m_remoteChat = std::make_unique<RemoteChatLauncher>(
        *m_core.services().registry, *m_core.services().shell,
        m_core.services().paths.programFolder(), QCoreApplication::applicationDirPath());
    m_settingsTransfer = std::make_unique<SettingsTransfer>(
        *m_core.services().registry, *m_core.services().dialogs,
        m_core.services().paths.programFolder(), [this] { m_terminate(); });
    m_helpPages = std::make_unique<HelpPages>(
        *m_core.services().shell, *m_core.services().dialogs, m_core.services().paths.dataFolders(),
        [this] { return makerWebHost(*m_core.services().registry); });
    m_network = new QNetworkAccessManager(this);
    UpdateCheck::Hooks updateHooks;
    updateHooks.setStatus = [this](const QString &text) { m_core.setStatusPanel(0, text); };
    updateHooks.bringMainWindowForward = [this] {
        m_window.raise();
        m_window.activateWindow();
    };
    updateHooks.autoDownload = [this] { return m_core.options().autoDownloadUpdates(); };
    updateHooks.showNewVersion = [this](const QString &latest) { showNewVersion(latest); };
    updateHooks.endProgram = [this] { m_window.close(); };
    updateHooks.log = [this](const QString &line) { m_core.log().add(line); };
    m_updateCheck = std::make_unique<UpdateCheck>(
        m_network, m_core.services().registry, *m_core.services().dialogs, *m_core.services().shell,
        m_core.services().paths, std::move(updateHooks));

    bindCommands();
}

ToolCommands::~ToolCommands() = default;

void ToolCommands::bindCommands() {
    CommandTable &c = m_core.commands();
    const auto bind = [&c](const char *id, std::function<void()> handler) {
        c.bind(QString::fromLatin1(id), std::move(handler));
    };
    bind("CheckNow1", [this] { CheckNow1Click(false); });
    bind("lastart", [this] { lastartClick(); });
    bind("Url1", [this] { Url1Click(); });
    for (const char *id : {"FileProprieties1", "FileProprieties2"})
        bind(id, [this] { FileProprieties1Click(); });
    bind("InfoFile1", [this] { InfoFile1Click(); });
    bind("English1", [this] { selectLanguage(QString::fromLatin1(kEnglishLanguage)); });
    bind("ExportZUVPlayerSettings1", [this] { ExportZUVPlayerSettings(RegSubtree::Settings); });
    bind("ImportZUVPlayerSettings1", [this] { ImportZUVPlayerSettings(RegSubtree::Settings); });
    bind("arun", [this] { arunClick(); });
    bind("FAQ1", [this] { m_helpPages->openDocument(HelpDocument::Features, &m_window); });
    bind("HowTos1", [this] { m_helpPages->openDocument(HelpDocument::HowTo, &m_window); });
    bind("Changes1", [this] { m_helpPages->openDocument(HelpDocument::Changes, &m_window); });
    bind("About1", [this] { About1Click(); });
    bind("Donate1", [this] { openMakerPage(QStringLiteral("/services/donate.htm")); });
    bind("Shortcuts1", [this] { Shortcuts1Click(); });
}

TForm4 *ToolCommands::urlDialog() {
    if (m_urlDialog)
        return m_urlDialog;
    m_urlDialog = m_window.findChild<TForm4 *>();
    if (!m_urlDialog)
        return nullptr;
    m_urlDialog->setHooks({[this] { return m_core.settings().lastUrl; },
                           [this](const QString &url) { m_core.playback().url->PlayUrl(url); },
                           [this](const QString &url) { m_remoteChat->launch(url); },
                           [this](QWidget *dialog) {
                               applyDialogTexts(dialog, LanguageDialog::OpenUrl, m_languageTexts);
                           }});
    // The address field is the editor of the address the stream playback keeps.
    UrlPlayback &streams = *m_core.playback().url;
    streams.setDialogAddress(m_urlDialog->Edit1->text());
    connect(m_urlDialog->Edit1, &QLineEdit::textChanged, &streams, &UrlPlayback::setDialogAddress);
    return m_urlDialog;
}

void ToolCommands::Url1Click() {
    if (TForm4 *dialog = urlDialog()) {
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    }
}

void ToolCommands::CheckNow1Click(bool atStartup) {
    m_updateCheck->CheckNow(atStartup);
}

void ToolCommands::showNewVersion(const QString &latest) {
    if (!m_newVersion && (m_newVersion = m_window.findChild<TForm11 *>())) {
        m_newVersion->attach({m_core.services().shell,
                              [this] { return updateHost(m_core.services().registry); },
                              [this] { return m_core.options().checkUpdatesAtStart(); },
                              [this](bool on) {
                                  m_core.options().setCheckUpdatesAtStart(on);
                                  lastartClick();
                              }});
    }
    if (m_newVersion)
        m_newVersion->showRelease(latest);
}

void ToolCommands::lastartClick() {
    m_core.commands().setEnabled(QStringLiteral("autodownload"),
                                 m_core.options().checkUpdatesAtStart());
}

TForm5 *ToolCommands::fileProperties() {
    if (m_fileProperties)
        return m_fileProperties;
    m_fileProperties = m_window.findChild<TForm5 *>();
    if (!m_fileProperties)
        return nullptr;
    m_fileProperties->attach({m_core.services().dialogs, m_core.services().registry, m_network,
                              m_window.findChild<TForm20 *>(),
                              [this] { return m_core.statusPanel(0); },
                              [this] { return m_core.playback().file->currentFile(); },
                              [this] { return m_core.statusPanel(2); },
                              [this] { return CurrentFrameRate(m_core.graph()); }});
    // The box mirrors the setting, which its clicks write.
    m_fileProperties->setAutomaticQuery(m_core.settings().autoMovieLookup);
    connect(m_fileProperties->AutoQueryBox, &QCheckBox::toggled, this,
            [this](bool on) { m_core.settings().autoMovieLookup = on; });
    return m_fileProperties;
}

void ToolCommands::FileProprieties1Click() {
    if (m_core.playback().file->currentFile().isEmpty()) {
        m_core.services().dialogs->showMessage(QStringLiteral("Please open a file first..."));
        return;
    }
    if (TForm5 *form5 = fileProperties()) {
        form5->requestDescription();
        form5->showOnTop();
    }
}

void ToolCommands::InfoFile1Click() {
    if (TForm5 *form5 = fileProperties())
        form5->showOnTop();
}

void ToolCommands::fillLanguageMenu() {
    const QString pakFile = languagePackFile(m_core.services().paths);
    QString refusal;
    const QStringList names = readLanguageNames(pakFile, &refusal);
    if (!refusal.isEmpty())
        m_core.services().dialogs->showMessage(textFileRefusedMessage(pakFile, refusal),
                                               DialogService::Icon::Warning);
    for (const QString &name : names) {
        QString caption = name;
        caption.replace(QLatin1Char('&'),
                        QStringLiteral("&&")); // a name is shown as written, not as a shortcut mark
        QAction *item = ui.Language1->addAction(caption);
        connect(item, &QAction::triggered, this, [this, name] { selectLanguage(name); });
    }
}

void ToolCommands::selectLanguage(const QString &name) {
    if (name == QLatin1String(kEnglishLanguage)) {
        applyEnglishTexts(&m_window, m_languageTexts);
        m_core.commands().restoreEnglishCaptions();
        m_core.settings().language = name;
        applyDialogLanguage();
        emit languageApplied();
        return;
    }
    // Without lang.pak a stored foreign name stays stored but is not applied.
    const std::optional<LanguageSection> section =
        readLanguageSection(languagePackFile(m_core.services().paths), name);
    if (section) {
        applyLanguageTexts(&m_window, m_languageTexts, *section);
        m_core.commands().translateCaptions(
            [&section](const QString &key) { return section->text(key); });
        m_core.settings().language = name;
        applyDialogLanguage();
        m_window.update();
        emit languageApplied();
    }
}

void ToolCommands::applyDialogLanguage() {
    applyDialogTexts(m_window.findChild<TForm4 *>(), LanguageDialog::OpenUrl, m_languageTexts);
    applyDialogTexts(m_window.findChild<TForm10 *>(), LanguageDialog::AutoResume, m_languageTexts);
    applyDialogTexts(m_window.findChild<TForm16 *>(), LanguageDialog::PlaylistEditor,
                     m_languageTexts);
}

// --- Tools and help ---------------------------------------------------------------------------

void ToolCommands::ExportZUVPlayerSettings(RegSubtree subtree) {
    m_settingsTransfer->exportSettings(subtree, &m_window);
}

void ToolCommands::ImportZUVPlayerSettings(RegSubtree subtree) {
    m_settingsTransfer->importSettings(subtree, &m_window);
}

void ToolCommands::arunClick() {
    const QString file = m_core.playback().file->currentFile();
    if (m_core.graph().mode() != GraphMode::Normal || m_core.statusPanel(0).isEmpty() ||
        file.isEmpty()) {
        m_core.services().dialogs->showMessage(
            QStringLiteral("You must play a video file in order to make an autorun.inf file."));
        return;
    }
    if (auto *form7 = m_window.findChild<TForm7 *>())
        form7->showFor(file, *m_core.services().dialogs);
    else
        qCWarning(lcApp) << "the autorun.inf maker window does not exist";
}

void ToolCommands::openMakerPage(const QString &path) {
    m_helpPages->openPage(path, &m_window);
}

void ToolCommands::About1Click() {
    auto *about = m_window.findChild<TAboutBox *>();
    if (!about) {
        qCWarning(lcApp) << "the About box does not exist";
        return;
    }
    connect(about, &TAboutBox::pageRequested, this, &ToolCommands::openMakerPage,
            Qt::UniqueConnection);
    const auto home = makerPage(makerWebHost(*m_core.services().registry), QString());
    about->setMakerAddress(home ? home->toString() : QString());
    about->show();
    about->raise();
}

void ToolCommands::Shortcuts1Click() {
    if (auto *shortcuts = m_window.findChild<TForm2 *>())
        shortcuts->showOnTop();
}

} // namespace zuv
