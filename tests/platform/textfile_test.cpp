/*
 * Checks that reading text files is bounded and that the readers built on it pass a refusal on.
 * Each case creates real files in a temporary folder, reads them through the public calls and
 * compares the outcome with the exact reason expected. The first test gives the reader small
 * limits of its own; the second builds input just past the limits the program itself uses.
 */
#include "core/startup.h"
#include "platform/inifile.h"
#include "platform/textfile.h"
#include "playback/playlist.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zuv;

namespace {

void writeFile(const QString &fileName, const QByteArray &bytes) {
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readAll(const QString &fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Nothing we read as text may stall the caller or fill the memory: a named pipe without a
// writer, a folder, a file too large or with a line too long is refused at once, with a reason.
TEST(TextFile, RefusesWhatWouldStallOrFillMemory) {
    QTemporaryDir dir;
    const TextFileLimits limits{1000, 100};
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    // No writer ever opens this pipe, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString fine = dir.filePath(QStringLiteral("fine"));
    // Two lines of 99 characters in 200 bytes stay within both limits; even with its carriage
    // return counted, the first line is 100 long.
    writeFile(fine, QByteArray(99, 'a') + "\r\n" + QByteArray(99, 'b'));
    const QString large = dir.filePath(QStringLiteral("large"));
    // 1010 newlines break the size limit alone, since each line is empty.
    writeFile(large, QByteArray(10, '\n').repeated(101));
    const QString longLine = dir.filePath(QStringLiteral("long"));
    // At 108 bytes the size is fine, and the second line is one character over the limit of 100.
    writeFile(longLine, "short\n" + QByteArray(101, 'x') + "\n");
    const struct {
        QString path;
        const char *refusal; // empty: read
    } cases[] = {
        {fine, ""},
        {pipe, "it is not a regular file"},
        {dir.path(), "it is not a regular file"},
        {large, "it is larger than 1000 bytes"},
        {longLine, "it has a line longer than 100 characters"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QElapsedTimer clock;
        clock.start();
        const TextFileRead read = readTextFile(c.path, limits);
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(read.refusal, QString::fromLatin1(c.refusal));
        // A refused file must give no bytes at all, not the part that fitted.
        EXPECT_EQ(read.bytes, *c.refusal ? QByteArray() : readAll(c.path));
        EXPECT_EQ(checkTextFile(c.path, limits), QString::fromLatin1(c.refusal));
    }
    const TextFileRead missing = readTextFile(dir.filePath(QStringLiteral("none")), limits);
    EXPECT_TRUE(missing.missing);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(textFileRefusedMessage(large, QStringLiteral("it is larger than 1000 bytes")),
              QStringLiteral("large was not read: it is larger than 1000 bytes."));
}

// The readers built on it: an ini file (lang.pak, autorun.inf) that was refused reads as empty,
// says why, and is never written over; a playlist says why.
TEST(TextFile, ReadersReportRefusedFilesAndKeepThem) {
    QTemporaryDir dir;
    const QString autorun = dir.filePath(QStringLiteral("autorun.inf"));
    // The entry stands at the front, so an empty result further down shows that the file was not
    // read up to the limit and then parsed.
    const QByteArray huge =
        "[PlayZUV]\r\nfile=a.avi\r\n" + QByteArray(kIniFileLimits.maxBytes, ';');
    writeFile(autorun, huge);
    const AutorunOptions options = readAutorun(autorun);
    EXPECT_TRUE(options.file.isEmpty());
    EXPECT_FALSE(options.refusal.isEmpty());

    IniFile ini(autorun);
    EXPECT_FALSE(ini.refusal().isEmpty());
    EXPECT_FALSE(ini.writeString(QStringLiteral("PlayZUV"), QStringLiteral("file"),
                                 QStringLiteral("b.avi")));
    EXPECT_EQ(readAll(autorun).size(), huge.size());

    const QString pipe = dir.filePath(QStringLiteral("list.apl"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QStringList lines;
    QString error;
    EXPECT_FALSE(apl::read(pipe, &lines, &error));
    EXPECT_EQ(error, QStringLiteral("it is not a regular file"));
    const QString playlist = dir.filePath(QStringLiteral("long.apl"));
    writeFile(playlist, "/a.avi\r\n" + QByteArray(kPlaylistLimits.maxLineLength + 1, 'x'));
    // The first line alone would be valid, yet the list must stay empty: a refusal gives no
    // partial playlist.
    EXPECT_FALSE(apl::read(playlist, &lines, &error));
    EXPECT_TRUE(lines.isEmpty());
}
