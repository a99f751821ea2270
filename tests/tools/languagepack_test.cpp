#include "app/commandbinding.h"
#include "app/mainwindow_ui.h"
#include "core/commandtable.h"
#include "platform/inifile.h"
#include "tools/languagepack.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zuv;

namespace {

using Target = LanguageEntry::Target;

// The main window's widgets and menus bound to their commands, without the window's behaviour.
struct BareWindow {
    CommandTable commands;
    QMainWindow window;
    MainWindowUi ui;
    BareWindow() {
        ui.setupUi(&window, commands);
        bindCommandActions(commands, &window);
    }
    // As the language selector does: the controls and dialog slots, then the menus' commands.
    void applyEnglish(LanguageTexts &texts) {
        applyEnglishTexts(&window, texts);
        commands.restoreEnglishCaptions();
    }
    bool applyFile(LanguageTexts &texts, const QString &pak, const QString &language) {
        const std::optional<LanguageSection> section = readLanguageSection(pak, language);
        if (!section)
            return false;
        applyLanguageTexts(&window, texts, *section);
        commands.translateCaptions([&section](const QString &key) { return section->text(key); });
        return true;
    }
};

QString currentText(QWidget *window, const LanguageTexts &texts, const LanguageEntry &entry) {
    switch (entry.target) {
    case Target::MenuItem:
        return window->findChild<QAction *>(entry.name)->text();
    case Target::Text:
        if (auto *label = window->findChild<QLabel *>(entry.name))
            return label->text();
        return window->findChild<QAbstractButton *>(entry.name)->text();
    case Target::Hint:
        return window->findChild<QWidget *>(entry.name)->toolTip();
    case Target::DialogSlot:
        break;
    }
    return texts.text(entry.dialog, entry.key);
}

// The text each target ends up with: a later entry for the same target wins.
QMap<QString, QString> finalTexts(QWidget *window, const LanguageTexts &texts) {
    QMap<QString, QString> result;
    for (const LanguageEntry &entry : languageEntries())
        result.insert(QString::number(int(entry.target)) + entry.name +
                          QString::number(int(entry.dialog)) + entry.key,
                      currentText(window, texts, entry));
    return result;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(LanguageTable, EveryKeyReachesAControlOfTheMainWindow) {
    const QList<LanguageEntry> &entries = languageEntries();
    ASSERT_EQ(entries.size(), 190);
    QMap<Target, int> perTarget;
    BareWindow bare;
    for (const LanguageEntry &entry : entries) {
        ++perTarget[entry.target];
        SCOPED_TRACE(entry.key.toStdString() + " -> " + entry.name.toStdString());
        switch (entry.target) {
        case Target::MenuItem:
            EXPECT_TRUE(bare.window.findChild<QAction *>(entry.name));
            break;
        case Target::Text:
            EXPECT_TRUE(bare.window.findChild<QLabel *>(entry.name) ||
                        bare.window.findChild<QAbstractButton *>(entry.name));
            break;
        case Target::Hint:
            EXPECT_TRUE(bare.window.findChild<QWidget *>(entry.name));
            break;
        case Target::DialogSlot:
            EXPECT_TRUE(entry.name.isEmpty());
            break;
        }
    }
    EXPECT_EQ(perTarget[Target::MenuItem], 70 + 20 + 2);
    EXPECT_EQ(perTarget[Target::Text] + perTarget[Target::Hint], 29);
    EXPECT_EQ(perTarget[Target::DialogSlot], 6 + 5 + 3 + 4 + 10 + 22 + 12 + 7);
}

TEST(LanguageTable, EnglishRestoresEveryTextAfterAForeignLanguage) {
    BareWindow bare;
    LanguageTexts texts;
    // The window is built with the English texts that the start-up step applies.
    const QMap<QString, QString> designed = finalTexts(&bare.window, texts);
    bare.applyEnglish(texts);
    EXPECT_EQ(finalTexts(&bare.window, texts), designed);

    // A language that translates every key; the header and the keys in other letter case.
    QTemporaryDir dir;
    const QString pak = dir.filePath(QStringLiteral("lang.pak"));
    QByteArray lines = "[Declarations]\r\ncount=1\r\n1=Pig Latin\r\n[PIG LATIN]\r\n";
    QSet<QString> seen;
    for (const LanguageEntry &entry : languageEntries())
        if (!seen.contains(entry.key)) {
            seen.insert(entry.key);
            lines += entry.key.toUpper().toUtf8() + "=~" + entry.key.toUtf8() + "~\r\n";
        }
    writeFile(pak, lines);
    ASSERT_TRUE(bare.applyFile(texts, pak, QStringLiteral("Pig Latin")));
    for (const LanguageEntry &entry : languageEntries()) {
        const QString now = currentText(&bare.window, texts, entry);
        EXPECT_TRUE(now.startsWith(u'~') && now.endsWith(u'~')) << now.toStdString();
    }
    // The later of two keys for one target wins.
    EXPECT_EQ(bare.ui.menu(QStringLiteral("ShowOSD1"))->menuAction()->text(),
              QStringLiteral("~Time Settings~"));
    EXPECT_EQ(texts.text(LanguageDialog::ChannelSetup, QStringLiteral("Frequency sufix")),
              QStringLiteral("~Frequency sufix~"));

    bare.commands.setCaption(QStringLiteral("English1"), QStringLiteral("changed"));
    bare.applyEnglish(texts);
    EXPECT_EQ(finalTexts(&bare.window, texts), designed);
    EXPECT_EQ(bare.ui.action(QStringLiteral("English1"))->text(), QStringLiteral("English"));
    EXPECT_EQ(texts.text(LanguageDialog::BroadcastingOptions,
                         QStringLiteral("preview video while broadcasting")),
              QStringLiteral("Preview video while broadcast"));
}

TEST(LanguageTable, AnEmptySectionGivesTheKeys) {
    BareWindow bare;
    LanguageTexts texts;
    QTemporaryDir dir;
    const QString pak = dir.filePath(QStringLiteral("lang.pak"));
    writeFile(pak, "[Declarations]\ncount=2\n1=Empty\n2=Other\n[Empty]\n[Other]\nSources=S\n");
    ASSERT_TRUE(bare.applyFile(texts, pak, QStringLiteral("Empty")));
    for (const LanguageEntry &entry : languageEntries()) {
        if (entry.name != QLatin1String("ShowOSD1")) { // takes the later key, "Time Settings"
            EXPECT_EQ(currentText(&bare.window, texts, entry), entry.key);
        }
    }
    // The few targets whose English text differs from the key show the key.
    EXPECT_EQ(bare.ui.action(QStringLiteral("Broadcast1"))->text(), QStringLiteral("Broadcast"));
    EXPECT_EQ(bare.ui.action(QStringLiteral("FileProprieties1"))->text(),
              QStringLiteral("File Proprieties"));
    EXPECT_EQ(bare.ui.action(QStringLiteral("CaptureOptions1"))->text(),
              QStringLiteral("Capture Options"));
    EXPECT_EQ(bare.ui.SpeedButton9->toolTip(), QStringLiteral("TV Broadcasting"));
    EXPECT_EQ(texts.text(LanguageDialog::ChannelSetup, QStringLiteral("Frequency sufix")),
              QStringLiteral("Frequency sufix"));

    // No file: nothing changes.
    EXPECT_FALSE(
        bare.applyFile(texts, dir.filePath(QStringLiteral("none")), QStringLiteral("Other")));
    EXPECT_EQ(bare.ui.menu(QStringLiteral("File1"))->menuAction()->text(),
              QStringLiteral("Sources"));
}

TEST(LanguageNames, DeclarationsOfGoodAndBadFiles) {
    struct Case {
        const char *what;
        QByteArray bytes;
        QStringList names;
    };
    const Case cases[] = {
        {"two names",
         "[Declarations]\r\ncount=2\r\n1=Deutsch\r\n2=Fran\xc3\xa7"
         "ais\r\n",
         {QStringLiteral("Deutsch"), QStringLiteral("Fran\u00e7ais")}},
        {"header and key in other letter case",
         "[DECLARATIONS]\nCOUNT = 1\n 1 = Deutsch \n",
         {QStringLiteral("Deutsch")}},
        {"a missing name reads as Language",
         "[Declarations]\ncount=3\n2=Two\n",
         {QStringLiteral("Language"), QStringLiteral("Two"), QStringLiteral("Language")}},
        {"count not a number", "[Declarations]\ncount=two\n1=Deutsch\n", {}},
        {"negative count", "[Declarations]\ncount=-4\n1=Deutsch\n", {}},
        {"no declarations", "[Deutsch]\nSources=Quellen\n", {}},
        {"binary rubbish", QByteArray("\x00\x01[\xff\xfe]\x00=\x00", 10), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString pak = dir.filePath(QStringLiteral("lang.pak"));
        writeFile(pak, c.bytes);
        EXPECT_EQ(readLanguageNames(pak), c.names);
    }
    // A corrupt count does not build a menu without end.
    QTemporaryDir dir;
    const QString pak = dir.filePath(QStringLiteral("lang.pak"));
    writeFile(pak, "[Declarations]\ncount=2000000000\n");
    EXPECT_LE(readLanguageNames(pak).size(), 1000);
    EXPECT_TRUE(readLanguageNames(dir.filePath(QStringLiteral("missing.pak"))).isEmpty());
}

TEST(LanguageTable, DialogTextsFollowTheLanguageAndLeaveOtherTextsAlone) {
    QWidget dialog;
    dialog.setWindowTitle(QStringLiteral("ZUV Player Auto Resume Playback"));
    auto *group = new QGroupBox(QStringLiteral("What do you want to do?"), &dialog);
    auto *own = new QLabel(QStringLiteral("/films/long.mkv"), &dialog);

    LanguageTexts german;
    german.setText(LanguageDialog::AutoResume, QStringLiteral("What do you want to do?"),
                   QStringLiteral("Was nun?"));
    applyDialogTexts(&dialog, LanguageDialog::AutoResume, german);
    EXPECT_EQ(group->title(), QStringLiteral("Was nun?"));
    EXPECT_EQ(own->text(), QStringLiteral("/films/long.mkv"));

    // The dialog changes its own text meanwhile; English then restores only the listed one.
    own->setText(QStringLiteral("/films/other.mkv"));
    applyDialogTexts(&dialog, LanguageDialog::AutoResume, LanguageTexts());
    EXPECT_EQ(group->title(), QStringLiteral("What do you want to do?"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ZUV Player Auto Resume Playback"));
    EXPECT_EQ(own->text(), QStringLiteral("/films/other.mkv"));
}

// The pack that ships with the program translates every key of its languages, and each of its
// keys is one the table reads (a misspelt key would leave its text English without a word).
TEST(ShippedLanguagePack, EveryLanguageTranslatesEveryKey) {
    const QString pak = QStringLiteral(ZUV_TEST_BINARY_DIR "/lang.pak");
    QString refusal;
    const QStringList languages = readLanguageNames(pak, &refusal);
    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    ASSERT_TRUE(languages.contains(QStringLiteral("Deutsch")));
    QSet<QString> keys;
    for (const LanguageEntry &entry : languageEntries())
        keys.insert(entry.key.toCaseFolded());
    const IniFile file(pak);
    for (const QString &language : languages) {
        SCOPED_TRACE(language.toStdString());
        QSet<QString> translated;
        for (const auto &[key, value] : file.readSection(language)) {
            EXPECT_TRUE(keys.contains(key.toCaseFolded())) << "unknown key " << key.toStdString();
            EXPECT_FALSE(value.isEmpty()) << key.toStdString();
            translated.insert(key.toCaseFolded());
        }
        for (const LanguageEntry &entry : languageEntries())
            EXPECT_TRUE(translated.contains(entry.key.toCaseFolded()))
                << "untranslated " << entry.key.toStdString();
    }
}
