#include "platform/registry.h"
#include "support/scripteddialogservice.h"
#include "tools/regfile.h"
#include "tools/settingstransfer.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <random>

using namespace zuv;
using namespace Qt::StringLiterals;

namespace {

const QString kSettings = QStringLiteral("Software\\Marlowen\\ZUVPlayer");
const QString kChannels = kSettings + QStringLiteral("\\Channels");

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray counting(int size) {
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char(i));
    return bytes;
}

void put(RegistryStore &store, const QString &key, const QString &name, RegType type,
         const QByteArray &data) {
    ASSERT_TRUE(store.setValue(Hive::CurrentUser, key, RegValue{name, type, data}));
}

// A registry store in a real file, as the program keeps it.
struct Home {
    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store =
        RegistryStore::open(dir.filePath(QStringLiteral("registry.sqlite"))).store;
    QString file(const QString &name) const { return dir.filePath(name); }
};

// The import as the user runs it, with the answer to the confirmation given.
struct Import {
    ScriptedDialogService dialogs;
    int ended = 0;
    // The user answers the question, then closes the box that ends the import.
    bool run(Home &home, RegSubtree subtree, const QString &file, bool confirm = true) {
        dialogs.queueAnswer(confirm);
        SettingsTransfer transfer(*home.store, dialogs, home.dir.path(), [this] { ++ended; });
        std::optional<bool> merged;
        transfer.importFile(subtree, file, nullptr, [&merged](bool m) { merged = m; });
        if (!QTest::qWaitFor([&merged] { return merged.has_value(); }, 5000))
            return false;
        // The program goes on until the last box is closed.
        if (dialogs.openMessageTexts().isEmpty() || ended != 0)
            return false;
        dialogs.pressOk();
        return *merged;
    }
};

} // namespace

TEST(RegeditExport, ValueLines) {
    struct Case {
        const char *what;
        RegValue value;
        QString line;
    };
    const QString sixty = QStringLiteral(
        "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F,10,11,12,13,14,15,16,"
        "17,18,19,\\\r\n1A,1B,1C,1D,1E,1F,20,21,22,23,24,25,26,27,28,29,2A,2B,2C,2D,2E,2F,30,31,"
        "32,\\\r\n33,34,35,36,37,38,39,3A,3B");
    const Case cases[] = {
        {"60 bytes: 26, 25 and 9 per line",
         {QStringLiteral("Blob"), RegType::Binary, counting(60)},
         sixty},
        {"26 bytes: no break after the last byte",
         {QStringLiteral("B"), RegType::Binary, counting(26)},
         QStringLiteral("\"B\"=hex:") +
             QStringLiteral("00,01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F,10,11,12,13,14,15,"
                            "16,17,18,19")},
        {"27 bytes: one break",
         {QStringLiteral("B"), RegType::Binary, QByteArray(27, '\xab')},
         QStringLiteral("\"B\"=hex:") + QStringLiteral("AB,").repeated(26) +
             QStringLiteral("\\\r\nAB")},
        {"empty binary", {QStringLiteral("E"), RegType::Binary, {}}, QStringLiteral("\"E\"=hex:")},
        {"backslash doubled",
         {QStringLiteral("Dir"), RegType::Sz, encodeRegText(QStringLiteral("C:\\Temp"))},
         QStringLiteral("\"Dir\"=\"C:\\\\Temp\"")},
        {"quotes escaped in name and text",
         {QStringLiteral("a\"b\\c"), RegType::Sz, encodeRegText(QStringLiteral("say \"hi\""))},
         QStringLiteral("\"a\\\"b\\\\c\"=\"say \\\"hi\\\"\"")},
        {"line ends in a name escaped",
         {QStringLiteral("a\nb\r"), RegType::Dword, encodeRegDword(1)},
         QStringLiteral("\"a\\nb\\r\"=dword:00000001")},
        {"a text with a line feed as hex(1), in UTF-8",
         {QStringLiteral("T"), RegType::Sz, encodeRegText(QStringLiteral("a\n\u00e9"))},
         QStringLiteral("\"T\"=hex(1):61,0A,C3,A9,00")},
        {"a text without its terminating zero",
         {QStringLiteral("T"), RegType::Sz, QByteArray("a\0", 2)},
         QStringLiteral("\"T\"=hex(1):61")},
        {"expandable text keeps its type",
         {QStringLiteral("P"), RegType::ExpandSz, encodeRegText(QStringLiteral("%A%"))},
         QStringLiteral("\"P\"=hex(2):25,41,25,00")},
        {"multi-string",
         {QStringLiteral("M"), RegType::MultiSz, QByteArray("a\0\0\0b\0\0\0\0\0", 10)},
         QStringLiteral("\"M\"=hex(7):61,00,62,00,00")},
        {"64-bit number",
         {QStringLiteral("Q"), RegType::Qword, QByteArray::fromHex("0102030405060708")},
         QStringLiteral("\"Q\"=hex(b):01,02,03,04,05,06,07,08")},
        {"a dword of the wrong size",
         {QStringLiteral("N"), RegType::Dword, QByteArray::fromHex("ff01")},
         QStringLiteral("\"N\"=hex(4):FF,01")},
        {"no type", {QStringLiteral("Z"), RegType::None, {}}, QStringLiteral("\"Z\"=hex(0):")},
        {"a type of its own",
         {QStringLiteral("U"), RegType(0x1234), QByteArray("\x7f", 1)},
         QStringLiteral("\"U\"=hex(1234):7F")},
        {"default value",
         {QString(), RegType::Sz, encodeRegText(QStringLiteral("x"))},
         QStringLiteral("@=\"x\"")},
        {"dword 255",
         {QStringLiteral("N"), RegType::Dword, encodeRegDword(255)},
         QStringLiteral("\"N\"=dword:000000FF")},
        {"dword -1",
         {QStringLiteral("N"), RegType::Dword, encodeRegDword(quint32(-1))},
         QStringLiteral("\"N\"=dword:FFFFFFFF")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(regeditValueLine(c.value), c.line);
    }
}

TEST(RegeditExport, WholeTreeAndChannelVariant) {
    Home home;
    RegistryStore &store = *home.store;
    // Created out of name order: subkeys still list in name order, values in creation order.
    put(store, kSettings + QStringLiteral("\\Schedule"), QStringLiteral("count"), RegType::Dword,
        encodeRegDword(0));
    put(store, kChannels + QStringLiteral("\\Extra"), QStringLiteral("x"), RegType::Sz,
        encodeRegText(QStringLiteral("y")));
    put(store, kChannels, QStringLiteral("canale"), RegType::Dword, encodeRegDword(2));
    put(store, kSettings, QStringLiteral("VALUE0"), RegType::Sz,
        encodeRegText(QStringLiteral("0.66")));
    put(store, kSettings, QStringLiteral("VALUE86"), RegType::Dword, encodeRegDword(quint32(-1)));
    put(store, QStringLiteral("Software\\Marlowen\\ZUVRemote"), QStringLiteral("ip"), RegType::Sz,
        encodeRegText(QStringLiteral("not exported")));

    const QString all = home.file(QStringLiteral("all.reg"));
    ASSERT_TRUE(ExportKeyTree(store, Hive::CurrentUser,
                              SettingsTransfer::subtreePath(RegSubtree::Settings) + u'\\', all));
    EXPECT_EQ(readAll(all),
              QByteArray("REGEDIT4\r\n"
                         "\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Marlowen\\ZUVPlayer]\r\n"
                         "\"VALUE0\"=\"0.66\"\r\n"
                         "\"VALUE86\"=dword:FFFFFFFF\r\n"
                         "\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Marlowen\\ZUVPlayer\\Channels]\r\n"
                         "\"canale\"=dword:00000002\r\n"
                         "\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Marlowen\\ZUVPlayer\\Channels\\Extra]"
                         "\r\n\"x\"=\"y\"\r\n"
                         "\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Marlowen\\ZUVPlayer\\Schedule]\r\n"
                         "\"count\"=dword:00000000\r\n"));

    const QString channels = home.file(QStringLiteral("channels.reg"));
    ASSERT_TRUE(ExportKeyTree(store, Hive::CurrentUser,
                              SettingsTransfer::subtreePath(RegSubtree::Channels), channels));
    EXPECT_EQ(readAll(channels),
              QByteArray("REGEDIT4\r\n"
                         "\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Marlowen\\ZUVPlayer\\Channels]\r\n"
                         "\"canale\"=dword:00000002\r\n"
                         "\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Marlowen\\ZUVPlayer\\Channels\\Extra]"
                         "\r\n\"x\"=\"y\"\r\n"));

    // A key that does not exist gives its key line only, and is not created by the export.
    const QString none = home.file(QStringLiteral("none.reg"));
    ASSERT_TRUE(ExportKeyTree(store, Hive::CurrentUser, QStringLiteral("Software\\Nobody"), none));
    EXPECT_EQ(readAll(none),
              QByteArray("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Nobody]\r\n"));
    EXPECT_FALSE(store.keyExists(Hive::CurrentUser, QStringLiteral("Software\\Nobody")));

    EXPECT_FALSE(ExportKeyTree(store, Hive::CurrentUser, kSettings,
                               home.file(QStringLiteral("missing-folder/x.reg"))));
}

TEST(SettingsTransfer, ExportDialogAndMessages) {
    Home home;
    put(*home.store, kSettings, QStringLiteral("VALUE0"), RegType::Sz,
        encodeRegText(QStringLiteral("0.66")));
    ScriptedDialogService dialogs;
    SettingsTransfer transfer(*home.store, dialogs, home.dir.path(), [] {});

    transfer.exportSettings(RegSubtree::Settings, nullptr); // cancelled: nothing happens
    ASSERT_EQ(dialogs.fileDialogs().size(), 1);
    const FileDialogOptions &asked = dialogs.fileDialogs()[0].options;
    EXPECT_EQ(asked.fileName, QStringLiteral("zuvplayer_settings.reg"));
    EXPECT_EQ(asked.filter, QStringLiteral("Reg Files (*.reg)|*.reg"));
    EXPECT_EQ(asked.initialFolder, home.dir.path());
    EXPECT_TRUE(dialogs.messages().isEmpty());

    const QString file = home.file(QStringLiteral("out.reg"));
    dialogs.queueFileAnswer(file);
    transfer.exportSettings(RegSubtree::Channels, nullptr);
    EXPECT_EQ(dialogs.fileDialogs().last().options.fileName,
              QStringLiteral("zuvplayer_channels.reg"));
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{QStringLiteral("Your settings were exported succesfully.")});
    EXPECT_TRUE(readAll(file).startsWith("REGEDIT4\r\n"));

    // A file that cannot be written is reported as such, not as a success.
    dialogs.clear();
    dialogs.queueFileAnswer(home.file(QStringLiteral("no/such/folder/out.reg")));
    transfer.exportSettings(RegSubtree::Settings, nullptr);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].text.startsWith(
        QStringLiteral("Your settings could not be exported to ")));
    EXPECT_EQ(dialogs.messages()[0].icon, DialogService::Icon::Error);
}

TEST(SettingsTransfer, ExportImportedIntoAFreshHomeGivesBackEveryValue) {
    Home first;
    const QList<std::pair<QString, RegValue>> values = {
        {kSettings, {QStringLiteral("VALUE0"), RegType::Sz, encodeRegText(QStringLiteral("0.66"))}},
        {kSettings, {QString(), RegType::Sz, encodeRegText(QStringLiteral("default"))}},
        {kSettings,
         {QStringLiteral("VALUE81"), RegType::Sz,
          encodeRegText(QStringLiteral("C:\\Temp\\\"quoted\" \u00e9\u4e2d"))}},
        {kSettings, {QStringLiteral("VALUE65"), RegType::Sz, encodeRegText(QString())}},
        {kSettings, {QStringLiteral("VALUE86"), RegType::Dword, encodeRegDword(quint32(-1))}},
        {kSettings, {QStringLiteral("VALUE2"), RegType::Dword, encodeRegDword(768)}},
        {kSettings, {QStringLiteral("Blob0"), RegType::Binary, {}}},
        {kSettings, {QStringLiteral("Blob26"), RegType::Binary, counting(26)}},
        {kSettings, {QStringLiteral("Blob60"), RegType::Binary, counting(60)}},
        {kSettings, {QStringLiteral("Blob256"), RegType::Binary, counting(256)}},
        {kChannels, {QStringLiteral("canale"), RegType::Dword, encodeRegDword(3)}},
        {kChannels, {QStringLiteral("1"), RegType::Sz, encodeRegText(QStringLiteral("TVR 1"))}},
        {kSettings + QStringLiteral("\\Names"),
         {QStringLiteral("1"), RegType::Sz, encodeRegText(QStringLiteral("/movies/a.avi"))}},
    };
    for (const auto &[key, value] : values)
        put(*first.store, key, value.name, value.type, value.data);
    const QString file = first.file(QStringLiteral("zuvplayer_settings.reg"));
    ASSERT_TRUE(ExportKeyTree(*first.store, Hive::CurrentUser,
                              SettingsTransfer::subtreePath(RegSubtree::Settings), file));

    Home fresh;
    Import import;
    ASSERT_TRUE(import.run(fresh, RegSubtree::Settings, file));
    EXPECT_EQ(import.ended, 1);
    ASSERT_EQ(import.dialogs.messages().size(), 2);
    EXPECT_EQ(import.dialogs.messages()[0].kind, ScriptedDialogService::Kind::Question);
    EXPECT_EQ(import.dialogs.messages()[0].text,
              QStringLiteral("Are you sure you want to add the information in ") + file +
                  QStringLiteral(" to the registry?"));
    EXPECT_EQ(import.dialogs.messages()[1].text,
              QStringLiteral("The application needs to be restarted."));
    for (const auto &[key, value] : values) {
        SCOPED_TRACE(value.name.toStdString());
        const auto back = fresh.store->value(Hive::CurrentUser, key, value.name);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->type, value.type);
        EXPECT_EQ(back->data, value.data);
    }
    // The order of the values survives as well.
    QStringList names;
    for (const RegValue &value : fresh.store->values(Hive::CurrentUser, kSettings))
        names.append(value.name);
    EXPECT_EQ(names.first(), QStringLiteral("VALUE0"));
    EXPECT_EQ(names.last(), QStringLiteral("Blob256"));
}

TEST(SettingsTransfer, ImportRefusesKeysOutsideTheExportedSubtree) {
    struct Case {
        RegSubtree subtree;
        const char *keyLine;
        const char *named;
    };
    const Case cases[] = {
        {RegSubtree::Settings, "[HKEY_CURRENT_USER\\Software\\Marlowen\\ZUVRemote]",
         "HKEY_CURRENT_USER\\Software\\Marlowen\\ZUVRemote"},
        {RegSubtree::Settings, "[HKEY_LOCAL_MACHINE\\Software\\Marlowen\\ZUVPlayer]",
         "HKEY_LOCAL_MACHINE\\Software\\Marlowen\\ZUVPlayer"},
        {RegSubtree::Settings, "[HKEY_CURRENT_USER\\Software\\Marlowen\\ZUVPlayerX]",
         "HKEY_CURRENT_USER\\Software\\Marlowen\\ZUVPlayerX"},
        {RegSubtree::Settings, "[-HKEY_CURRENT_USER\\Software]", "HKEY_CURRENT_USER\\Software"},
        {RegSubtree::Channels, "[HKEY_CURRENT_USER\\Software\\Marlowen\\ZUVPlayer]",
         "HKEY_CURRENT_USER\\Software\\Marlowen\\ZUVPlayer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyLine);
        Home home;
        const QString file = home.file(QStringLiteral("x.reg"));
        writeAll(file, QByteArray("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\MARLOWEN\\"
                                  "zuvplayer\\Channels]\r\n\"canale\"=dword:00000001\r\n\r\n") +
                           c.keyLine + "\r\n\"ip\"=\"10.0.0.1\"\r\n");
        Import import;
        EXPECT_FALSE(import.run(home, c.subtree, file));
        EXPECT_EQ(import.ended, 0);
        ASSERT_EQ(import.dialogs.messages().size(), 1); // no confirmation was asked
        EXPECT_TRUE(import.dialogs.messages()[0].text.contains(QLatin1String(c.named)))
            << import.dialogs.messages()[0].text.toStdString();
        EXPECT_FALSE(home.store->keyExists(Hive::CurrentUser, kChannels));
    }
}

TEST(SettingsTransfer, ImportOfBadFilesChangesNothingAndKeepsRunning) {
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"binary rubbish", QByteArray("\x00\xff\x13\x88\x00\x00garbage", 14)},
        {"no header", "[HKEY_CURRENT_USER\\Software\\Marlowen\\ZUVPlayer]\r\n\"a\"=\"b\"\r\n"},
        {"other header", "REGEDIT5\r\n"},
        {"a plain text file", "hello world\nREGEDIT4\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Home home;
        const QString file = home.file(QStringLiteral("bad.reg"));
        writeAll(file, c.bytes);
        Import import;
        EXPECT_FALSE(import.run(home, RegSubtree::Settings, file));
        EXPECT_EQ(import.ended, 0);
        ASSERT_EQ(import.dialogs.messages().size(), 1);
        EXPECT_TRUE(import.dialogs.messages()[0].text.startsWith(QStringLiteral("Cannot import ")));
        EXPECT_FALSE(home.store->keyExists(Hive::CurrentUser, kSettings));
    }

    // Declining the confirmation writes nothing and keeps the program running.
    Home home;
    const QString file = home.file(QStringLiteral("ok.reg"));
    writeAll(file, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Marlowen\\ZUVPlayer]\r\n"
                   "\"VALUE0\"=\"0.66\"\r\n");
    Import declined;
    EXPECT_FALSE(declined.run(home, RegSubtree::Settings, file, false));
    EXPECT_EQ(declined.ended, 0);
    EXPECT_FALSE(home.store->keyExists(Hive::CurrentUser, kSettings));
}

TEST(SettingsTransfer, ImportSkipsBrokenLinesAndReadsTheOtherFormats) {
    Home home;
    put(*home.store, kSettings, QStringLiteral("Old"), RegType::Sz,
        encodeRegText(QStringLiteral("gone")));
    put(*home.store, kSettings + QStringLiteral("\\Schedule"), QStringLiteral("count"),
        RegType::Dword, encodeRegDword(4));
    const QString file = home.file(QStringLiteral("mixed.reg"));
    const QByteArray huge(3 * 1024 * 1024, 'z');
    writeAll(file, "\r\nREGEDIT4\r\n"
                   "\"orphan\"=\"before any key\"\r\n"
                   "[HKEY_CURRENT_USER\\Software\\Marlowen\\ZUVPlayer\r\n"
                   "[HKEY_CURRENT_USER\\Software\\Marlowen\\ZUVPlayer]\r\n"
                   "; a comment\r\n"
                   "\"unterminated\"=\"abc\r\n"
                   "\"badhex\"=hex:0g,12\r\n"
                   "\"baddword\"=dword:123456789\r\n"
                   "\"noequals\" \"x\"\r\n"
                   "\"Old\"=-\r\n"
                   "  \"Spaced\" = dword:1f\r\n"
                   "\"Escapes\"=\"a\\\\b\\\"c\\qd\"\r\n"
                   "\"Continued\"=hex:01,02,\\\r\n"
                   "    03,04\r\n"
                   "\"Expand\"=hex(2):25,48,4f,4d,45,25,00\r\n"
                   "\"Huge\"=\"" +
                       huge +
                       "\"\r\n"
                       "[-HKEY_CURRENT_USER\\Software\\Marlowen\\ZUVPlayer\\Schedule]\r\n");
    Import import;
    ASSERT_TRUE(import.run(home, RegSubtree::Settings, file));
    // The confirmation says how much of the file is left out.
    ASSERT_FALSE(import.dialogs.messages().isEmpty());
    EXPECT_TRUE(import.dialogs.messages()[0].text.endsWith(
        QStringLiteral(" to the registry? 6 lines that cannot be read will be skipped.")))
        << import.dialogs.messages()[0].text.toStdString();
    RegistryStore &store = *home.store;
    const auto value = [&store](const QString &name) {
        return store.value(Hive::CurrentUser, kSettings, name);
    };
    for (const char *skipped : {"orphan", "unterminated", "badhex", "baddword", "noequals"})
        EXPECT_FALSE(value(QLatin1String(skipped))) << skipped;
    EXPECT_FALSE(value(QStringLiteral("Old")));
    EXPECT_EQ(value(QStringLiteral("Spaced"))->data, encodeRegDword(0x1f));
    EXPECT_EQ(decodeRegText(value(QStringLiteral("Escapes"))->data), QStringLiteral("a\\b\"c\\qd"));
    EXPECT_EQ(value(QStringLiteral("Continued"))->data, QByteArray::fromHex("01020304"));
    EXPECT_EQ(value(QStringLiteral("Expand"))->type, RegType::ExpandSz);
    EXPECT_EQ(decodeRegText(value(QStringLiteral("Expand"))->data), QStringLiteral("%HOME%"));
    EXPECT_EQ(decodeRegText(value(QStringLiteral("Huge"))->data).size(), huge.size());
    EXPECT_FALSE(store.keyExists(Hive::CurrentUser, kSettings + QStringLiteral("\\Schedule")));

    // "Windows Registry Editor Version 5.00" files are UTF-16 with continuation indents.
    const QString five = home.file(QStringLiteral("five.reg"));
    QStringEncoder utf16(QStringConverter::Utf16LE);
    writeAll(five,
             "\xff\xfe" + QByteArray(utf16(QStringLiteral(
                              "Windows Registry Editor Version 5.00\r\n\r\n"
                              "[HKEY_CURRENT_USER\\Software\\Marlowen\\ZUVPlayer\\Channels]\r\n"
                              "\"1\"=\"\u00c9cran \u4e2d\"\r\n"
                              "\"Path\"=hex(2):25,00,41,00,25,00,00,00\r\n"
                              "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,\\\r\n"
                              "  00\r\n"))));
    Import again;
    ASSERT_TRUE(again.run(home, RegSubtree::Channels, five));
    EXPECT_EQ(ReadRegText(store, Hive::CurrentUser, kChannels + QStringLiteral("\\1")),
              QStringLiteral("\u00c9cran \u4e2d"));
    const auto path = store.value(Hive::CurrentUser, kChannels, QStringLiteral("Path"));
    EXPECT_EQ(decodeRegText(path->data), QStringLiteral("%A%"));
    EXPECT_EQ(store.value(Hive::CurrentUser, kChannels, QStringLiteral("Multi"))->type,
              RegType::MultiSz);
}

namespace {

// Every key below `key` with its values, in the store's order, as comparable lines.
std::vector<std::string> dumpTree(const RegistryStore &store, const QString &key) {
    std::vector<std::string> lines;
    QStringList pending{key};
    while (!pending.isEmpty()) {
        const QString path = pending.takeFirst();
        lines.push_back("[" + path.toStdString() + "]");
        for (const RegValue &value : store.values(Hive::CurrentUser, path))
            lines.push_back(value.name.toStdString() + " = " + std::to_string(quint32(value.type)) +
                            ":" + value.data.toHex().toStdString());
        for (const QString &child : store.subKeys(Hive::CurrentUser, path))
            pending.append(path + u'\\' + child);
    }
    return lines;
}

std::unique_ptr<RegistryStore> imported(const QByteArray &file) {
    auto store = RegistryStore::openInMemory();
    const RegFileContents contents = parseRegFile(file);
    EXPECT_EQ(contents.status, RegFileContents::Status::Ok);
    EXPECT_TRUE(contents.brokenLines.isEmpty()) << contents.brokenLines.size() << " lines";
    EXPECT_TRUE(applyRegFile(*store, Hive::CurrentUser, contents));
    return store;
}

// Random keys and values of every type, written as a "Windows Registry Editor Version 5.00"
// file whose hex lists carry the data byte for byte.
class RandomRegFile {
public:
    explicit RandomRegFile(quint32 seed) : m_random(seed) {}

    QByteArray make() {
        m_text = u"Windows Registry Editor Version 5.00\r\n"_s;
        m_expected.clear();
        const int keys = pick(1, 4);
        for (int k = 0; k < keys; ++k) {
            // Tagged in the middle so that names stay apart without keeping the ends fixed.
            QString path = kSettings + u'\\' + keyName(k);
            if (pick(0, 2) == 0)
                path += u'\\' + keyName(k);
            addKey(path);
        }
        QStringEncoder utf16(QStringConverter::Utf16LE);
        return "\xff\xfe" + QByteArray(utf16(m_text));
    }
    // The settings key with what the file put below it.
    const QList<std::pair<QString, RegValue>> &expected() const { return m_expected; }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    // Characters that tend to break a line, a quote or an encoding.
    QString text(const QString &alphabet, int maxLength) {
        QString out;
        const int length = pick(0, maxLength);
        for (int i = 0; i < length; ++i) {
            const int choice = pick(0, int(alphabet.size()) + 1);
            if (choice < alphabet.size())
                out += alphabet.at(choice);
            else if (choice == alphabet.size())
                out += QChar(char16_t(pick(0x20, 0xd7ff)));
            else
                out += u"\U0001F4FA"_s; // a surrogate pair
        }
        return out;
    }

    QString keyName(int index) {
        static const QString alphabet = u"aZ9 []\"=@;-.\u00e9\u4e2d\u00a0\ufffe"_s;
        return text(alphabet, 5) + u'#' + QString::number(index) + u'#' + text(alphabet, 5);
    }

    QByteArray bytes(int maxLength) {
        QByteArray out;
        for (int i = pick(0, maxLength); i > 0; --i)
            out += char(pick(0, 255));
        return out;
    }

    QByteArray textData(bool multi) {
        static const QString alphabet =
            u"a \\\"\n\r\t\x01\x1f\x7f=[]\u00e9\u4e2d\ufffe\uffff"_s + QChar(u'\0');
        QString units = text(alphabet, 12);
        if (multi)
            units += QChar(u'\0') + text(alphabet, 6) + QChar(u'\0');
        QByteArray data = encodeRegText(units);
        if (pick(0, 3) == 0)
            data.chop(2); // no terminating zero
        return data;
    }

    RegValue value(int index) {
        static const quint32 types[] = {0, 1, 2, 3, 4, 7, 11, 5, 0x100, 0xffffffff};
        RegValue v;
        static const QString alphabet = u"a \\\"\n\r\t\x01\x1f=@[]\u00e9\ufffe"_s;
        v.name =
            index == 0 && pick(0, 3) == 0 ? QString() : text(alphabet, 4) + QString::number(index);
        const quint32 type = types[pick(0, std::size(types) - 1)];
        v.type = RegType(type);
        if (type == 1 || type == 2 || type == 7)
            v.data = textData(type == 7);
        else if (type == 4)
            v.data = pick(0, 4) == 0 ? bytes(7) : bytes(4).leftJustified(4, '\x5a', true);
        else
            v.data = bytes(70);
        return v;
    }

    void addKey(const QString &path) {
        m_text += u"\r\n["_s + hiveName(Hive::CurrentUser) + u'\\' + path + u"]\r\n"_s;
        for (int i = pick(0, 5) - 1; i >= 0; --i) {
            const RegValue v = value(i);
            QString name = v.name;
            name.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s);
            name.replace(u'\n', u"\\n"_s).replace(u'\r', u"\\r"_s);
            m_text += v.name.isEmpty() ? u"@"_s : u'"' + name + u'"';
            m_text += u"=hex("_s + QString::number(quint32(v.type), 16) + u"):"_s;
            for (qsizetype b = 0; b < v.data.size(); ++b) {
                if (b > 0)
                    m_text += b % 20 == 0 ? u",\\\r\n  "_s : u","_s;
                m_text += QString::asprintf("%02x", uint(quint8(v.data.at(b))));
            }
            m_text += u"\r\n"_s;
            m_expected.append({path, v});
        }
    }

    std::mt19937 m_random;
    QString m_text;
    QList<std::pair<QString, RegValue>> m_expected;
};

} // namespace

// Import, export, import again: both imports hold the same keys and values, and the second
// export is the first one byte for byte.
TEST(RegeditExport, WhatIsImportedExportsAndImportsBackUnchanged) {
    for (quint32 seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        RandomRegFile random(seed);
        const QByteArray file = random.make();
        const auto first = imported(file);
        for (const auto &[key, value] : random.expected()) {
            const auto stored = first->value(Hive::CurrentUser, key, value.name);
            ASSERT_TRUE(stored) << key.toStdString() << " " << value.name.toStdString();
            ASSERT_EQ(stored->type, value.type);
            ASSERT_EQ(stored->data.toHex(), value.data.toHex());
        }
        const QByteArray exported = regeditText(*first, Hive::CurrentUser, kSettings);
        const auto second = imported(exported);
        ASSERT_EQ(dumpTree(*second, kSettings), dumpTree(*first, kSettings))
            << exported.toStdString();
        ASSERT_EQ(regeditText(*second, Hive::CurrentUser, kSettings), exported);
    }
}
