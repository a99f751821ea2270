/*
 * Checks command-line parsing, autorun options, ini text and update hand-over by their visible
 * results. Tests that need files write exact bytes into a temporary folder, call one function,
 * then compare what it returns and leaves on disk. The folders go away with their test; the update
 * test also changes the process's current folder and has to put it back.
 */
#include "core/startup.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zuv;

namespace {

QStringList args(std::initializer_list<const char *> list) {
    QStringList result;
    for (const char *a : list)
        result.append(QString::fromUtf8(a));
    return result;
}

// The ASSERT returns from this helper alone, so the calling test runs on after a failed open. The
// QFile destructor closes the file, which puts the bytes on disk before the next reader opens it.
void writeFile(const QString &fileName, const QByteArray &bytes) {
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(StartArguments, Cases) {
    struct Case {
        QStringList arguments;
        StartCommand::Kind kind;
        QString channel;
        QString file;
    };
    // Switches are case-sensitive, so /HELP counts as a file name, as does the unknown /x. After
    // /b at most five words are joined: a to f gives "a b c d e". An empty word adds no second
    // blank, and a file need not exist.
    const QList<Case> cases = {
        {{}, StartCommand::Kind::None, {}, {}},
        {args({"/?"}), StartCommand::Kind::Help, {}, {}},
        {args({"/help"}), StartCommand::Kind::Help, {}, {}},
        {args({"/HELP"}), StartCommand::Kind::File, {}, QStringLiteral("/HELP")},
        {args({"/t", "Pro", "TV"}), StartCommand::Kind::Tv, QStringLiteral("Pro TV"), {}},
        {args({"/b", "a", "b", "c", "d", "e", "f"}),
         StartCommand::Kind::Broadcast,
         QStringLiteral("a b c d e"),
         {}},
        {args({"/t", "One", "", "Two"}), StartCommand::Kind::Tv, QStringLiteral("One Two"), {}},
        {args({"/x"}), StartCommand::Kind::File, {}, QStringLiteral("/x")},
        {args({"/no/such/file.avi"}),
         StartCommand::Kind::File,
         {},
         QStringLiteral("/no/such/file.avi")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const StartCommand command = parseStartArguments(c.arguments);
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.channelName, c.channel);
        EXPECT_EQ(command.fileName, c.file);
    }
}

TEST(StartArguments, HelpTextLinesJoinedByLineFeedCarriageReturn) {
    const QString text = commandLineHelpText();
    EXPECT_EQ(text.count(QStringLiteral("\n\r")), 3);
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("zuvplayer.exe /? or /help - shows this message\n\r")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("zuvplayer.exe <file name> - opens specefied file")));
}

TEST(Autorun, MissingGarbageAndCaseInsensitiveFiles) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("autorun.inf"));
    AutorunOptions missing = readAutorun(file);
    EXPECT_TRUE(missing.file.isEmpty());
    EXPECT_FALSE(missing.installFilters);
    EXPECT_FALSE(missing.startFullScreen);

    // Mixes lines without a key, names in varying letter case and both line endings. The blanks
    // around the value must go, while the one inside "movies/a b.avi" stays.
    writeFile(file, "\x01\x02 garbage line\r\n= no key\r\n[playzuv]\r\n  FILE =  movies/a b.avi  "
                    "\r\n[AutoInstallFilters]\r\nusezuvcomp=maybe\r\n[OtherOptions]\n"
                    "startfullscreen=1\n");
    const AutorunOptions options = readAutorun(file);
    EXPECT_EQ(options.file, QStringLiteral("movies/a b.avi"));
    EXPECT_FALSE(options.installFilters); // not a number: the default
    EXPECT_TRUE(options.startFullScreen);
}

TEST(IniFile, WritingKeepsOtherSectionsAndKeys) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.ini"));
    writeFile(file, "; comment\r\n[Keep]\r\nA=1\r\n\r\n[PlayZUV]\r\nfile=old\r\nother=2\r\n");
    IniFile ini(file);
    ASSERT_TRUE(
        ini.writeString(QStringLiteral("playzuv"), QStringLiteral("FILE"), QStringLiteral("new")));
    ASSERT_TRUE(ini.writeString(QStringLiteral("Keep"), QStringLiteral("B"), QStringLiteral("3")));
    ASSERT_TRUE(ini.writeString(QStringLiteral("Fresh"), QStringLiteral("k"), QStringLiteral("v")));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // B goes behind the last key of Keep, before the blank line. FILE replaces file in its old
    // place with the caller's spelling, while the header stays [PlayZUV]; the new section goes to
    // the end.
    EXPECT_EQ(f.readAll(), QByteArray("; comment\r\n[Keep]\r\nA=1\r\nB=3\r\n\r\n[PlayZUV]\r\n"
                                      "FILE=new\r\nother=2\r\n[Fresh]\r\nk=v\r\n"));
    const IniFile again(file);
    EXPECT_EQ(again.readString(QStringLiteral("PLAYZUV"), QStringLiteral("file")),
              QStringLiteral("new"));
    EXPECT_EQ(again.readString(QStringLiteral("none"), QStringLiteral("x"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST(IniFile, LongValuesAreCutAndQuotesDropped) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.ini"));
    // The 5000 characters must exceed kMaxValueLength, or the cut would not show.
    writeFile(file, "[s]\nq=\"quoted value\"\nlong=" + QByteArray(5000, 'x') + "\n");
    const IniFile ini(file);
    EXPECT_EQ(ini.readString(QStringLiteral("s"), QStringLiteral("q")),
              QStringLiteral("quoted value"));
    EXPECT_EQ(ini.readString(QStringLiteral("s"), QStringLiteral("long")).size(),
              IniFile::kMaxValueLength);
}

// The hand-over file can be written by whoever can write the program folder; it may make the
// start delete the release the update check downloaded there, and nothing else.
TEST(UpdateInfo, OnlyTheDownloadedReleaseIsDeleted) {
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim.txt"));
    writeFile(victim, "keep me");
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString info = QDir(folder).filePath(QStringLiteral("updateinfo.zuv"));
    // False means there was no hand-over file. True below means one was found and used up, even
    // when its entry is refused.
    EXPECT_FALSE(consumeUpdateInfo(info));

    const QString release = QDir(folder).filePath(QStringLiteral("zuvplayer067.exe"));
    const QString other = QDir(folder).filePath(QStringLiteral("channels.xml"));
    const QString link = QDir(folder).filePath(QStringLiteral("zuvplayer068.exe"));
    writeFile(other, "x");
    ASSERT_TRUE(QFile::link(victim, link));
    // The second line begins with the folder's own path yet leads through ../ to the victim, so
    // comparing prefixes would not be enough to refuse it. For the link, the file that matters is
    // the one it points to.
    const struct {
        const char *what;
        QString line;
        QString target; // the file that must stay
    } refused[] = {
        {"a file outside the folder", victim, victim},
        {"a way out of the folder",
         folder + QStringLiteral("/../") + QDir(dir.path()).relativeFilePath(victim), victim},
        {"a name relative to the current folder", QStringLiteral("victim.txt"), victim},
        {"a file of the folder that is no release", other, other},
        {"a link named like a release", link, victim},
    };
    const QString current = QDir::currentPath();
    // Makes the bare name victim.txt really reach the victim. The loop uses EXPECT, so a failed
    // check still gets to the line that restores the folder.
    QDir::setCurrent(outside.path());
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        // Written anew each round, because the call removes it whether or not it obeys the line.
        writeFile(info, (c.line + QStringLiteral("\r\n")).toUtf8());
        EXPECT_TRUE(consumeUpdateInfo(info));
        EXPECT_FALSE(QFile::exists(info));
        EXPECT_TRUE(QFile::exists(c.target));
    }
    QDir::setCurrent(current);

    writeFile(release, "x");
    writeFile(info, (release + QStringLiteral("\r\nignored\r\n")).toUtf8());
    EXPECT_TRUE(consumeUpdateInfo(info));
    EXPECT_FALSE(QFile::exists(info));
    EXPECT_FALSE(QFile::exists(release));
    // Binary rubbish: the hand-over file still goes, nothing else is touched.
    writeFile(info, QByteArray("\0\xff\xfe", 3));
    // The array above is given its length because it starts with a zero byte, where a plain C
    // string would end.
    EXPECT_TRUE(consumeUpdateInfo(info));
    EXPECT_FALSE(QFile::exists(info));
    EXPECT_TRUE(QFile::exists(other));
}
