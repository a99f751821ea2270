#include "support/app_fixture.h"
#include "support/clips.h"
#include "support/recordingshell.h"

#include "app/secondarywindows.h"
#include "platform/filtergraph.h"
#include "platform/paths.h"
#include "tools/helppages.h"
#include "tools/languagepack.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::test;

namespace {

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList languageItems(TForm1 *form) {
    QStringList captions;
    for (QAction *item : form->ui.Language1->actions())
        captions.append(item->text());
    return captions;
}

QAction *languageItem(TForm1 *form, const QString &caption) {
    for (QAction *item : form->ui.Language1->actions())
        if (item->text() == caption)
            return item;
    return nullptr;
}

std::optional<QString> storedLanguage(AppFixture &app) {
    app.reopenRegistry();
    return ReadRegText(*app.registry, Hive::CurrentUser,
                       settingsKeyPath() + QStringLiteral("\\VALUE41"));
}

const QByteArray kPak = "[Declarations]\r\ncount=2\r\n1=Deutsch\r\n2=Leer\r\n"
                        "[DEUTSCH]\r\nSources=Quellen\r\nBroadcast=Sendung\r\n"
                        "[Leer]\r\n";

} // namespace

TEST(LanguageMenu, ChoosingALanguageAndStartingWithoutTheFile) {
    AppFixture app;
    writeFile(app.programFile(QStringLiteral("lang.pak")), kPak);
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    EXPECT_EQ(languageItems(form),
              (QStringList{QStringLiteral("English"), QStringLiteral("Deutsch"),
                           QStringLiteral("Leer")}));

    languageItem(form, QStringLiteral("Leer"))->trigger(); // an empty section: the keys
    EXPECT_EQ(form->ui.menu(QStringLiteral("File1"))->menuAction()->text(),
              QStringLiteral("Sources"));
    EXPECT_EQ(form->ui.action(QStringLiteral("Broadcast1"))->text(), QStringLiteral("Broadcast"));
    EXPECT_EQ(form->languageName(), QStringLiteral("Leer"));

    // The section header is written in capitals; the menu's name still finds it.
    languageItem(form, QStringLiteral("Deutsch"))->trigger();
    EXPECT_EQ(form->ui.menu(QStringLiteral("File1"))->menuAction()->text(),
              QStringLiteral("Quellen"));
    EXPECT_EQ(form->ui.action(QStringLiteral("Broadcast1"))->text(), QStringLiteral("Sendung"));
    EXPECT_EQ(form->ui.menu(QStringLiteral("Broadcast2"))->menuAction()->text(),
              QStringLiteral("Sendung"));
    app.close();
    EXPECT_EQ(storedLanguage(app), QStringLiteral("Deutsch"));

    // The next start applies the stored language.
    form = app.start();
    EXPECT_EQ(form->ui.menu(QStringLiteral("File1"))->menuAction()->text(),
              QStringLiteral("Quellen"));
    form->ui.action(QStringLiteral("English1"))->trigger();
    EXPECT_EQ(form->ui.menu(QStringLiteral("File1"))->menuAction()->text(),
              QStringLiteral("Sources"));
    EXPECT_EQ(form->ui.action(QStringLiteral("Broadcast1"))->text(), QStringLiteral("From TV"));
    languageItem(form, QStringLiteral("Deutsch"))->trigger();
    app.close();

    // Without lang.pak: English texts, only the English item, the stored name kept.
    ASSERT_TRUE(QFile::remove(app.programFile(QStringLiteral("lang.pak"))));
    form = app.start();
    EXPECT_EQ(languageItems(form), QStringList{QStringLiteral("English")});
    EXPECT_EQ(form->ui.menu(QStringLiteral("File1"))->menuAction()->text(),
              QStringLiteral("Sources"));
    EXPECT_EQ(form->ui.SpeedButton1->toolTip(), QStringLiteral("Play"));
    EXPECT_EQ(form->languageName(), QStringLiteral("Deutsch"));
    app.close();
    EXPECT_EQ(storedLanguage(app), QStringLiteral("Deutsch"));
}

TEST(SettingsImport, MenuImportEndsTheRunWithoutSavingOverIt) {
    AppFixture app;
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    app.close(); // a normal exit writes the settings key
    const QString exported = app.programFile(QStringLiteral("zuvplayer_settings.reg"));

    form = app.start();
    app.dialogs.queueFileAnswer(exported);
    form->ui.action(QStringLiteral("ExportZUVPlayerSettings1"))->trigger();
    ASSERT_EQ(app.dialogs.fileDialogs().size(), 1);
    EXPECT_EQ(app.dialogs.fileDialogs()[0].options.initialFolder,
              app.services.paths.programFolder());
    EXPECT_EQ(app.dialogs.openMessageTexts(),
              QStringList{QStringLiteral("Your settings were exported succesfully.")});
    app.dialogs.pressOk();
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    ASSERT_TRUE(text.contains("\"VALUE41\"=\"English\"\r\n"));
    text.replace("\"VALUE41\"=\"English\"", "\"VALUE41\"=\"Deutsch\"");
    writeFile(exported, text);

    app.dialogs.clear();
    app.dialogs.queueAnswer(true);
    app.dialogs.queueFileAnswer(exported);
    form->ui.action(QStringLiteral("ImportZUVPlayerSettings1"))->trigger();
    EXPECT_EQ(app.dialogs.fileDialogs()[0].options.filter,
              QStringLiteral("Text Files (*.reg)|*.reg"));
    ASSERT_TRUE(waitFor([&] {
        return app.dialogs.openMessageTexts() ==
               QStringList{QStringLiteral("The application needs to be restarted.")};
    }));
    app.dialogs.pressOk();
    app.close(); // the close sequence no longer runs
    EXPECT_EQ(storedLanguage(app), QStringLiteral("Deutsch"));
}

TEST(AutorunMaker, OnlyForAPlayingFile) {
    AppFixture app;
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    const SecondaryWindows windows = SecondaryWindows::create(form);
    const QString refusal =
        QStringLiteral("You must play a video file in order to make an autorun.inf file.");

    form->ui.action(QStringLiteral("arun"))->trigger(); // nothing plays
    EXPECT_EQ(app.dialogs.messageTexts(), QStringList{refusal});
    EXPECT_FALSE(windows.Form7->isVisible());

    QString error;
    const QString clip = makeClip(ClipKind::VideoWithAudio, &error);
    ASSERT_FALSE(clip.isEmpty()) << error.toStdString();
    ASSERT_TRUE(test::playFileAndWait(form, clip));
    ASSERT_TRUE(waitFor([&] { return !form->ui.statusPanel[0]->text().isEmpty(); }));

    // A card or DVD graph is not a file graph.
    form->graph().setMode(GraphMode::Capture);
    form->ui.action(QStringLiteral("arun"))->trigger();
    EXPECT_EQ(app.dialogs.messageTexts().size(), 2);
    EXPECT_FALSE(windows.Form7->isVisible());

    form->graph().setMode(GraphMode::Normal);
    form->ui.action(QStringLiteral("arun"))->trigger();
    EXPECT_EQ(app.dialogs.messageTexts().size(), 2);
    EXPECT_TRUE(windows.Form7->isVisible());
    EXPECT_TRUE(windows.Form7->instructionMemo->toPlainText().contains(
        QFileInfo(clip).completeBaseName() + QStringLiteral(".srt")));
}

TEST(HelpMenu, LocalDocumentsElseTheWebHost) {
    AppFixture app;
    TForm1 *form = app.start();
    ASSERT_TRUE(form);
    const SecondaryWindows windows = SecondaryWindows::create(form);
    for (const char *name : {"features.mht", "howto.mht", "changes.mht"})
        writeFile(app.programFile(QLatin1String(name)), "MIME-Version: 1.0\r\n");
    ASSERT_TRUE(QFile::remove(app.programFile(QStringLiteral("howto.mht"))));

    // No host is built in: the missing document's page cannot be opened, and the user is told.
    form->ui.action(QStringLiteral("HowTos1"))->trigger();
    EXPECT_TRUE(app.shell.calls().isEmpty());
    EXPECT_EQ(app.dialogs.messages().size(), 1);

    ASSERT_TRUE(WriteRegText(*app.registry, Hive::CurrentUser,
                             settingsKeyPath() + QStringLiteral("\\WebHost"),
                             QStringLiteral("www.example.org/")));
    form->ui.action(QStringLiteral("FAQ1"))->trigger();
    form->ui.action(QStringLiteral("HowTos1"))->trigger();
    form->ui.action(QStringLiteral("Changes1"))->trigger();
    form->ui.action(QStringLiteral("Donate1"))->trigger();
    using Kind = RecordingShell::Kind;
    EXPECT_EQ(app.shell.calls(),
              (QList<RecordingShell::Call>{
                  {Kind::Document, app.programFile(QStringLiteral("features.mht")), {}, {}},
                  {Kind::Url, QStringLiteral("http://www.example.org/zuvplayer/howto.htm"), {}, {}},
                  {Kind::Document, app.programFile(QStringLiteral("changes.mht")), {}, {}},
                  {Kind::Url, QStringLiteral("http://www.example.org/services/donate.htm"), {}, {}},
              }));

    app.shell.clear();
    form->ui.action(QStringLiteral("About1"))->trigger();
    TAboutBox *about = windows.AboutBox;
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->Version->text(), QStringLiteral("version 0.66 released on 8th December 2004"));
    form->ui.action(QStringLiteral("About1"))
        ->trigger(); // shown again: still one connection per button
    for (QPushButton *button :
         {about->donateButton, about->productButton, about->forumButton, about->makerButton})
        button->click();
    QStringList opened;
    for (const RecordingShell::Call &call : app.shell.calls())
        opened.append(call.target);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("http://www.example.org/services/donate.htm"),
                                   QStringLiteral("http://www.example.org/zuvplayer/index.htm"),
                                   QStringLiteral("http://www.example.org/forum/index.php"),
                                   QStringLiteral("http://www.example.org/")}));
    about->okButton->click();
    EXPECT_FALSE(about->isVisible());

    // Without a program for them, the desktop says so only after the call: the user is told.
    app.dialogs.clear();
    app.shell.setFailsLater(RecordingShell::Kind::Document, true);
    app.shell.setFailsLater(RecordingShell::Kind::Url, true);
    form->ui.action(QStringLiteral("FAQ1"))->trigger();
    form->ui.action(QStringLiteral("HowTos1"))->trigger();
    EXPECT_TRUE(waitFor([&] { return app.dialogs.messageTexts().size() == 2; }));
    EXPECT_EQ(app.dialogs.messageTexts(),
              (QStringList{QStringLiteral("No program could open the help document ") +
                               app.programFile(QStringLiteral("features.mht")) + u'.',
                           QStringLiteral("No web browser could open "
                                          "http://www.example.org/zuvplayer/howto.htm.")}));
}

TEST(HelpPages, HostTexts) {
    struct Case {
        const char *host;
        const char *path;
        const char *url; // empty: no page
    };
    const Case cases[] = {
        {"http://www.example.org", "/forum/index.php", "http://www.example.org/forum/index.php"},
        {"https://example.org//", "", "https://example.org/"},
        {"example.org", "/zuvplayer/features.htm", "http://example.org/zuvplayer/features.htm"},
        {"", "/x", ""},
        {"   ", "/x", ""},
        {"ftp://example.org", "/x", ""},
        {"file:///etc", "/passwd", ""},
        {"http://", "/x", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        const auto url = makerPage(QLatin1String(c.host), QLatin1String(c.path));
        if (*c.url) {
            EXPECT_EQ(url.value_or(QUrl()).toString(), QLatin1String(c.url));
        } else {
            EXPECT_FALSE(url);
        }
    }
}

// An installed program's "bin" may be writable (~/.local/bin); its own files still go to the
// data home, and the help documents and the shipped language pack are found under the prefix's
// share folder, until the program folder has a language pack of its own.
TEST(HelpPages, InstalledLayoutUsesTheDataHomeAndFindsItsDocuments) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString prefix = root.filePath(QStringLiteral("prefix"));
    const QString share = prefix + QStringLiteral("/share/zuvplayer");
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(share));
    writeFile(share + QStringLiteral("/features.mht"), "MIME-Version: 1.0\r\n");

    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), root.filePath(QStringLiteral("nowhere")));
    QStringList args{QStringLiteral("zuvplayer")};
    const ProgramPaths paths = ProgramPaths::resolve(args, prefix + QStringLiteral("/bin"), env);
    EXPECT_EQ(paths.programFolder(), root.filePath(QStringLiteral("data/zuvplayer")));

    RecordingShell shell;
    ScriptedDialogService dialogs;
    HelpPages help(shell, dialogs, paths.dataFolders(), [] { return QString(); });
    EXPECT_TRUE(help.openDocument(HelpDocument::Features, nullptr));
    ASSERT_EQ(shell.calls().size(), 1);
    EXPECT_EQ(shell.calls().first().target,
              QDir::cleanPath(share + QStringLiteral("/features.mht")));

    EXPECT_EQ(languagePackFile(paths), paths.programFile(QStringLiteral("lang.pak")));
    writeFile(share + QStringLiteral("/lang.pak"), "[Declarations]\r\ncount=0\r\n");
    EXPECT_EQ(languagePackFile(paths), QDir::cleanPath(share + QStringLiteral("/lang.pak")));
    writeFile(paths.programFile(QStringLiteral("lang.pak")), "[Declarations]\r\ncount=0\r\n");
    EXPECT_EQ(languagePackFile(paths), paths.programFile(QStringLiteral("lang.pak")));
}
