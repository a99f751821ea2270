#include "platform/inifile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zuv;

namespace {

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray utf16(const QString &text, bool little) {
    QStringEncoder encode(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return (little ? QByteArray("\xff\xfe") : QByteArray("\xfe\xff")) + QByteArray(encode(text));
}

} // namespace

TEST(IniFileRules, SectionsKeysAndValues) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ini"));
    writeFile(path, "orphan=before any section\r\n"
                    "[ Lang ]\r\n"
                    "  Sources  =  Quellen  \r\n"
                    "sources=second of the same key\r\n"
                    "[Other]\r\n"
                    "a=1\r\n"
                    "[broken header\r\n"
                    "b=2\r\n"
                    "[LANG]\r\n"
                    "Exit=Ende\r\n"
                    "[Last] ; comment\r\n"
                    "empty=\r\n");
    const IniFile ini(path);
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("Lang"), QStringLiteral("Other"),
                                           QStringLiteral("LANG"), QStringLiteral("Last")}));
    // The first section of a name counts; its first key of a name counts.
    EXPECT_EQ(ini.readString(QStringLiteral("lang"), QStringLiteral("SOURCES")),
              QStringLiteral("Quellen"));
    EXPECT_EQ(ini.readString(QStringLiteral("Lang"), QStringLiteral("Exit"), QStringLiteral("-")),
              QStringLiteral("-"));
    EXPECT_EQ(ini.readSection(QStringLiteral("LANG")),
              (QList<std::pair<QString, QString>>{
                  {QStringLiteral("Sources"), QStringLiteral("Quellen")},
                  {QStringLiteral("sources"), QStringLiteral("second of the same key")}}));
    // A line that is not a header leaves the lines below it in the section before.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Other"), QStringLiteral("b"), 0), 2);
    EXPECT_TRUE(ini.hasSection(QStringLiteral("last")));
    EXPECT_EQ(ini.readString(QStringLiteral("Last"), QStringLiteral("empty"), QStringLiteral("d")),
              QString());
    EXPECT_EQ(ini.readString(QString(), QStringLiteral("orphan"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_TRUE(IniFile(dir.filePath(QStringLiteral("missing.ini"))).sections().isEmpty());
}

TEST(IniFileRules, EncodingsAreReadAndKeptWhenWriting) {
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const QString text = QStringLiteral("[Declarations]\r\ncount=1\r\n1=Fran\u00e7ais\r\n");
    const Case cases[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with byte order mark", "\xef\xbb\xbf" + text.toUtf8()},
        {"UTF-16 little endian", utf16(text, true)},
        {"UTF-16 big endian", utf16(text, false)},
        {"Latin-1", text.toLatin1()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lang.pak"));
        writeFile(path, c.bytes);
        IniFile ini(path);
        EXPECT_EQ(ini.readString(QStringLiteral("declarations"), QStringLiteral("1")),
                  QStringLiteral("Fran\u00e7ais"));
        ASSERT_TRUE(ini.writeString(QStringLiteral("Declarations"), QStringLiteral("count"),
                                    QStringLiteral("2")));
        const QByteArray written = readFile(path);
        EXPECT_EQ(written.left(3), c.bytes.left(3)); // the byte order mark, if any, stays
        EXPECT_EQ(written.contains('\0'), c.bytes.contains('\0'));
        EXPECT_EQ(
            IniFile(path).readInteger(QStringLiteral("Declarations"), QStringLiteral("count"), 0),
            2);
        EXPECT_EQ(IniFile(path).readString(QStringLiteral("Declarations"), QStringLiteral("1")),
                  QStringLiteral("Fran\u00e7ais"));
    }
}

// A file that is not UTF-8 is read as Latin-1, also when its only byte that is not UTF-8 ends
// it; writing over its only bytes that are not UTF-8 must not make its other texts read back
// as UTF-8.
TEST(IniFileRules, Latin1FilesStayLatin1) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("autorun.inf"));
    writeFile(path, "[PlayZUV]\r\nfile=caf\xe9");
    EXPECT_EQ(IniFile(path).readString(QStringLiteral("PlayZUV"), QStringLiteral("file")),
              QStringLiteral("caf\u00e9"));

    writeFile(path, "[Info]\r\nname=\xc3\xa9t\xc3\xa9\r\n[PlayZUV]\r\nfile=\xe9t\xe9.mkv\r\n");
    const QString name = QString::fromLatin1("\xc3\xa9t\xc3\xa9");
    IniFile ini(path);
    ASSERT_EQ(ini.readString(QStringLiteral("Info"), QStringLiteral("name")), name);
    ASSERT_TRUE(ini.writeString(QStringLiteral("PlayZUV"), QStringLiteral("file"),
                                QStringLiteral("a.mkv")));
    const IniFile again(path);
    EXPECT_EQ(again.readString(QStringLiteral("Info"), QStringLiteral("name")), name);
    EXPECT_EQ(again.readString(QStringLiteral("PlayZUV"), QStringLiteral("file")),
              QStringLiteral("a.mkv"));
}

TEST(IniFileRules, WritingRefusesTextsThatWouldAddLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("autorun.inf"));
    IniFile ini(path);
    ASSERT_TRUE(ini.writeString(QStringLiteral("PlayZUV"), QStringLiteral("file"),
                                QStringLiteral("a.avi")));
    const QByteArray before = readFile(path);
    const std::tuple<QString, QString, QString> refused[] = {
        {QStringLiteral("PlayZUV"), QStringLiteral("file"),
         QStringLiteral("x\r\n[OtherOptions]\r\nstartfullscreen=1")},
        {QStringLiteral("PlayZUV"), QStringLiteral("file"), QStringLiteral("x\ny")},
        {QStringLiteral("Play]ZUV"), QStringLiteral("file"), QStringLiteral("x")},
        {QStringLiteral("PlayZUV"), QStringLiteral("fi=le"), QStringLiteral("x")},
        {QStringLiteral("PlayZUV"), QStringLiteral("  "), QStringLiteral("x")},
    };
    for (const auto &[section, key, value] : refused) {
        EXPECT_FALSE(ini.writeString(section, key, value)) << value.toStdString();
        EXPECT_EQ(readFile(path), before);
    }
}
