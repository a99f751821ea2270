#include "app/mainwindow.h"
#include "platform/localpath.h"
#include "platform/textfile.h"
#include "playback/playlist.h"
#include "playback/playlisteditor.h"
#include "playback/subtitles.h"
#include "playback/timedisplay.h"
#include "support/scripteddialogservice.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zuv;

namespace {

constexpr qint64 kSecond = 10000000LL;

QByteArray readAll(const QString &fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &fileName, const QByteArray &data) {
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

TEST(Playlist, EntriesSplitAfterTheLastSeparator) {
    struct Case {
        QString path, name, folder, joined;
    };
    const QList<Case> cases = {
        {QStringLiteral("/d/a.avi"), QStringLiteral("a.avi"), QStringLiteral("/d/"),
         QStringLiteral("/d/a.avi")},
        {QStringLiteral("/d/clips/b.mpg"), QStringLiteral("b.mpg"), QStringLiteral("/d/clips/"),
         QStringLiteral("/d/clips/b.mpg")},
        // The editor's placeholder line stays an entry of its own, with no folder.
        {QStringLiteral("Filename"), QStringLiteral("Filename"), QString(),
         QStringLiteral("Filename")},
    };
    for (const Case &c : cases) {
        const TPlayListItem item = TPlayListItem::fromPath(c.path);
        EXPECT_EQ(item.name, c.name);
        EXPECT_EQ(item.folder, c.folder);
        EXPECT_EQ(item.path(), c.joined);
    }
    EXPECT_EQ((TPlayListItem{QStringLiteral("a.avi"), QStringLiteral("/d")}).path(),
              QStringLiteral("/d/a.avi"));
}

TEST(Playlist, OrderOfChosenFilesSortAndDrag) {
    const QStringList abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    EXPECT_EQ(dialogOrder(abc),
              (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
    EXPECT_EQ(dialogOrder({QStringLiteral("A")}), QStringList{QStringLiteral("A")});

    QStringList lines{QStringLiteral("b.avi"), QStringLiteral("A.avi"), QStringLiteral("c.avi")};
    sortPlaylistLines(lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("A.avi"), QStringLiteral("b.avi"),
                                  QStringLiteral("c.avi")}));

    struct Move {
        int from, to;
        QStringList result;
    };
    const QList<Move> moves = {
        {0, 2, {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}},
        {2, 0, {QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}},
        {1, 1, abc},
        {0, 3, abc},
        {-1, 0, abc},
    };
    for (const Move &m : moves) {
        QStringList moved = abc;
        moveLine(moved, m.from, m.to);
        EXPECT_EQ(moved, m.result) << m.from << "->" << m.to;
    }
}

TEST(AplFile, RoundTripAndBadInput) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("party.apl"));
    // U+1F4F7's second UTF-16 unit lies where bytes that are not UTF-8 are kept.
    const QStringList lines{QStringLiteral("/films/a.avi"), QString(),
                            QStringLiteral("/films/é ü.mkv"),
                            QStringLiteral("/films/\U0001F4F7.mkv")};
    QString error;
    ASSERT_TRUE(apl::write(file, lines, &error)) << error.toStdString();
    EXPECT_EQ(readAll(file), QByteArray("/films/a.avi\r\n\r\n/films/\xc3\xa9 \xc3\xbc.mkv\r\n"
                                        "/films/\xf0\x9f\x93\xb7.mkv\r\n"));
    QStringList loaded{QStringLiteral("kept")};
    ASSERT_TRUE(apl::read(file, &loaded, &error));
    EXPECT_EQ(loaded, QStringList{QStringLiteral("kept")} + lines);

    // Bare LF endings, a missing last line end, the longest line taken (its CR counts) and a
    // Windows code page line.
    const QByteArray longLine(kPlaylistLimits.maxLineLength - 1, 'x');
    writeAll(file, "/a.avi\n" + longLine +
                       "\r\nC:\\Filme\\M\xfc"
                       "de.avi");
    loaded.clear();
    ASSERT_TRUE(apl::read(file, &loaded, &error));
    ASSERT_EQ(loaded.size(), 3);
    EXPECT_EQ(loaded[1].size(), longLine.size());
    // A name in a Windows code page is kept byte for byte: those bytes name the file here, and
    // saved back the file holds them again.
    EXPECT_EQ(encodeLocalPath(loaded[2]), QByteArray("C:\\Filme\\M\xfc"
                                                     "de.avi"));
    const QByteArray latin1 = "media/\xe9t\xe9.mkv\r\n/a.avi\r\n";
    writeAll(file, latin1);
    loaded.clear();
    ASSERT_TRUE(apl::read(file, &loaded, &error));
    const QString saved = dir.filePath(QStringLiteral("saved.apl"));
    ASSERT_TRUE(apl::write(saved, loaded, &error)) << error.toStdString();
    EXPECT_EQ(readAll(saved), latin1);

    loaded.clear();
    EXPECT_FALSE(apl::read(dir.filePath(QStringLiteral("missing.apl")), &loaded, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(apl::write(dir.filePath(QStringLiteral("no/such/folder/x.apl")), lines, &error));
}

TEST(PlaylistEditor, EditSortDragSaveLoadAndOk) {
    QTemporaryDir dir;
    ScriptedDialogService dialogs;
    TForm16 editor;
    QStringList accepted{QStringLiteral("untouched")};
    editor.setWiring({&dialogs, dir.path(), QStringLiteral("Media|*.*"),
                      [] {
                          return QStringList{QStringLiteral("/m/A"), QStringLiteral("/m/B"),
                                             QStringLiteral("/m/C")};
                      },
                      [&accepted](const QStringList &lines) { accepted = lines; }});
    editor.FormShow();
    EXPECT_EQ(editor.lines().size(), 3);

    editor.ListBox1MouseDown(0);
    editor.ListBox1MouseUp(2);
    EXPECT_EQ(editor.lines(), (QStringList{QStringLiteral("/m/B"), QStringLiteral("/m/C"),
                                           QStringLiteral("/m/A")}));
    editor.ListBox1MouseDown(1);
    editor.ListBox1MouseUp(1);
    editor.ListBox1MouseUp(0); // a release without a press moves nothing
    EXPECT_EQ(editor.lines().first(), QStringLiteral("/m/B"));

    // Add with an empty edit box only complains; editing a line replaces it.
    editor.Button1Click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{QStringLiteral("Please select a file...")});
    editor.ListBox1->setCurrentRow(1);
    editor.ListBox1Click();
    EXPECT_TRUE(editor.Button4->isEnabled());
    editor.LabeledEdit1->setText(QStringLiteral("/m/c2"));
    editor.Button1Click();
    EXPECT_EQ(editor.lines().at(1), QStringLiteral("/m/c2"));
    EXPECT_FALSE(editor.Button1->isEnabled());
    editor.Button8Click();
    EXPECT_EQ(editor.lines().last(), QStringLiteral("Filename"));
    editor.Button7Click();
    EXPECT_EQ(editor.lines().first(), QStringLiteral("/m/A"));

    // ".apl" is always appended to the chosen name.
    dialogs.queueFileAnswer(dir.filePath(QStringLiteral("list.apl")));
    editor.Button2Click();
    EXPECT_EQ(dialogs.fileDialogs().last().options.filter,
              QStringLiteral("ZUV Player Playlist Files (*.apl)|*.apl"));
    EXPECT_EQ(dialogs.fileDialogs().last().options.initialFolder, dir.path());
    const QString saved = dir.filePath(QStringLiteral("list.apl.apl"));
    EXPECT_EQ(readAll(saved), QByteArray("/m/A\r\n/m/B\r\n/m/c2\r\nFilename\r\n"));

    // Loading appends to what the list holds.
    editor.Button10Click();
    editor.Button8Click();
    dialogs.queueFileAnswer(saved);
    editor.Button6Click();
    EXPECT_EQ(editor.lines(), (QStringList{QStringLiteral("Filename"), QStringLiteral("/m/A"),
                                           QStringLiteral("/m/B"), QStringLiteral("/m/c2"),
                                           QStringLiteral("Filename")}));
    editor.Button5Click(); // Cancel reaches nothing
    EXPECT_EQ(accepted, QStringList{QStringLiteral("untouched")});
    editor.Button3Click();
    EXPECT_EQ(accepted.size(), 5);
}

TEST(TimeDisplay, PanelTexts) {
    struct Case {
        qint64 current, stop;
        bool elapsed;
        const char *first, *total;
    };
    const Case cases[] = {
        {0, (3600 + 2 * 60 + 5) * kSecond + 9 * kSecond / 10, false, "1:02:05", "1:02:05"},
        {10 * kSecond, 90 * kSecond, false, "0:01:20", "0:01:30"},
        {10 * kSecond, 90 * kSecond, true, "0:00:10", "0:01:30"},
        {0, 123LL * 3600 * kSecond + 59 * kSecond, true, "0:00:00", "123:00:59"},
    };
    for (const Case &c : cases) {
        const TimeTexts texts = timeTexts(c.current, c.stop, c.elapsed);
        EXPECT_EQ(texts.first, QLatin1String(c.first));
        EXPECT_EQ(texts.total, QLatin1String(c.total));
    }
    // Near the start the backward jump asks for a position before it.
    EXPECT_EQ(fiveSecondSeekTarget(3 * kSecond, false), -2 * kSecond);
    EXPECT_EQ(fiveSecondSeekTarget(3 * kSecond, true), 8 * kSecond);
}

TEST(Subtitles, OwnNamesAndFileCheck) {
    EXPECT_EQ(ownSubtitleNames(QStringLiteral("/v/film.mpeg")),
              (QStringList{QStringLiteral("/v/film..sub"), QStringLiteral("/v/film..srt"),
                           QStringLiteral("/v/film..txt")}));
    EXPECT_EQ(ownSubtitleNames(QStringLiteral("/v/movie.avi")).first(),
              QStringLiteral("/v/movie.sub"));

    QTemporaryDir dir;
    const QString srt = dir.filePath(QStringLiteral("a.srt"));
    writeAll(srt, "1\r\n00:00:01,000 --> 00:00:03,000\r\nHello\r\n\r\n"
                  "2\r\n00:00:04,000 --> 00:00:05,000\r\nWorld\r\n");
    const QString sub = dir.filePath(QStringLiteral("a.sub"));
    writeAll(sub, "{10}{30}Hello\n{40}{50}World\n");
    const QString garbage = dir.filePath(QStringLiteral("g.srt"));
    QByteArray noise;
    for (int i = 0; i < 4096; ++i)
        noise.append(char((i * 7919) % 251));
    writeAll(garbage, noise);
    const QString empty = dir.filePath(QStringLiteral("e.srt"));
    writeAll(empty, QByteArray());
    EXPECT_TRUE(isSubtitleFile(srt));
    EXPECT_TRUE(isSubtitleFile(sub));
    EXPECT_FALSE(isSubtitleFile(garbage));
    EXPECT_FALSE(isSubtitleFile(empty));
    EXPECT_FALSE(isSubtitleFile(dir.filePath(QStringLiteral("missing.srt"))));
}
