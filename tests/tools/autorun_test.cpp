#include "platform/inifile.h"
#include "support/scripteddialogservice.h"
#include "tools/autorunmaker.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zuv;

namespace {

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(Autorun, InstructionTextNamesTheSubtitleFiles) {
    EXPECT_EQ(autorunInstructionText(QStringLiteral("/home/ana/Movies/film.avi")),
              QStringLiteral("Make a CD compilation with autorun.inf, zuvplayer.exe and film.avi. "
                             "Make sure you put them in the root folder of the CD. If you have a "
                             "subtitle file make sure its file name is film.sub (or film.srt)."));
    // Only the last extension is replaced.
    EXPECT_TRUE(autorunInstructionText(QStringLiteral("/m/a.b.mkv"))
                    .endsWith(QStringLiteral("is a.b.sub (or a.b.srt).")));
}

TEST(Autorun, KeysFollowTheChoices) {
    struct Case {
        const char *what;
        AutorunChoices choices;
        QByteArray filterLines;
        const char *fullScreen;
    };
    const Case cases[] = {
        {"no filter",
         {},
         "usezuvcomp=0\r\nvobsub=0\r\nac3=0\r\nrealmedia=0\r\nmatroska=0\r\n",
         "0"},
        {"only Matroska",
         {false, false, false, true, false},
         "usezuvcomp=1\r\nvobsub=0\r\nac3=0\r\nrealmedia=0\r\nmatroska=1\r\n",
         "0"},
        {"everything",
         {true, true, true, true, true},
         "usezuvcomp=1\r\nvobsub=1\r\nac3=1\r\nrealmedia=1\r\nmatroska=1\r\n",
         "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString inf = dir.filePath(QStringLiteral("autorun.inf"));
        ASSERT_TRUE(writeAutorunInf(inf, QStringLiteral("/home/ana/Movies/film.avi"), c.choices));
        EXPECT_EQ(readAll(inf), "[AutoRun]\r\nopen=zuvplayer.exe\r\n[PlayZUV]\r\nfile=film.avi\r\n"
                                "[AutoInstallFilters]\r\n" +
                                    c.filterLines +
                                    "[OtherOptions]\r\nstartfullscreen=" + c.fullScreen + "\r\n");
    }
}

TEST(Autorun, WritingOverAnExistingFileKeepsItsOtherSections) {
    QTemporaryDir dir;
    const QString inf = dir.filePath(QStringLiteral("autorun.inf"));
    {
        QFile file(inf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[autorun]\r\nOPEN=setup.exe\r\nicon=disc.ico\r\n"
                   "[Content]\r\nMusicFiles=false\r\n[playzuv]\r\nfile=old.avi\r\n");
    }
    ASSERT_TRUE(writeAutorunInf(inf, QStringLiteral("/v/new film.mkv"), {}));
    const IniFile result(inf);
    EXPECT_EQ(result.readString(QStringLiteral("AutoRun"), QStringLiteral("open")),
              QStringLiteral("zuvplayer.exe"));
    EXPECT_EQ(result.readString(QStringLiteral("autorun"), QStringLiteral("icon")),
              QStringLiteral("disc.ico"));
    EXPECT_EQ(result.readString(QStringLiteral("Content"), QStringLiteral("MusicFiles")),
              QStringLiteral("false"));
    EXPECT_EQ(result.readString(QStringLiteral("PlayZUV"), QStringLiteral("file")),
              QStringLiteral("new film.mkv"));
    EXPECT_EQ(result.sections(),
              (QStringList{QStringLiteral("autorun"), QStringLiteral("Content"),
                           QStringLiteral("playzuv"), QStringLiteral("AutoInstallFilters"),
                           QStringLiteral("OtherOptions")}));
}

TEST(Autorun, MakerWindowAsksWhereAndHidesWhenWritten) {
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("film.avi"));
    ScriptedDialogService dialogs;
    TForm7 form;
    form.showFor(movie, dialogs);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form.instructionMemo->toPlainText().contains(QStringLiteral("film.srt")));

    // Cancel: nothing written, the window stays.
    form.createAutorunInf();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(dialogs.fileDialogs().size(), 1);
    const FileDialogOptions &asked = dialogs.fileDialogs()[0].options;
    EXPECT_EQ(asked.fileName, QStringLiteral("autorun.inf"));
    EXPECT_EQ(asked.filter, QStringLiteral("Inf Files (*.inf)|*.inf"));
    EXPECT_EQ(asked.initialFolder, dir.path());

    // A file that cannot be written is reported and the window stays.
    dialogs.queueFileAnswer(dir.filePath(QStringLiteral("missing/autorun.inf")));
    form.createAutorunInf();
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(form.isVisible());

    form.matroskaBox->setChecked(true);
    form.fullScreenBox->setChecked(true);
    const QString inf = dir.filePath(QStringLiteral("autorun.inf"));
    dialogs.queueFileAnswer(inf);
    form.createAutorunInf();
    EXPECT_FALSE(form.isVisible());
    const IniFile written(inf);
    EXPECT_EQ(written.readString(QStringLiteral("AutoInstallFilters"), QStringLiteral("matroska")),
              QStringLiteral("1"));
    EXPECT_TRUE(
        written.readBool(QStringLiteral("OtherOptions"), QStringLiteral("startfullscreen"), false));
}

TEST(Autorun, AFileNameWithALineBreakCannotAddKeys) {
    QTemporaryDir dir;
    const QString inf = dir.filePath(QStringLiteral("autorun.inf"));
    EXPECT_FALSE(writeAutorunInf(
        inf, dir.filePath(QStringLiteral("x\n[OtherOptions]\nstartfullscreen=1.avi")), {}));
    const IniFile written(inf);
    EXPECT_FALSE(
        written.readBool(QStringLiteral("OtherOptions"), QStringLiteral("startfullscreen"), false));
    EXPECT_TRUE(written.sections().isEmpty()); // nothing at all was written
}
