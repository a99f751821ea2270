#include "app/secondarywindows.h"
#include "platform/registry.h"
#include "support/app_fixture.h"

#include "app/toolcommands.h"
#include "support/clips.h"
#include "support/tickprobe.h"
#include "tools/fileproperties.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace zuv {
namespace {

// The File Properties window as the main window opens it.
class FilePropertiesWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        clip = test::makeClip(test::ClipKind::VideoWithAudio);
        ASSERT_FALSE(clip.isEmpty());
        start();
    }

    void start() {
        ASSERT_NE(app.start(), nullptr);
        SecondaryWindows::create(app.form.get());
        form5 = app.form->tools().fileProperties();
        ASSERT_NE(form5, nullptr);
    }

    test::AppFixture app;
    QString clip;
    TForm5 *form5 = nullptr;
};

TEST_F(FilePropertiesWindowTest, DescribesThePlayingFileAndShowsItsFrameRate) {
    app.form->tools().FileProprieties1Click();
    EXPECT_EQ(app.dialogs.messageTexts(), QStringList{u"Please open a file first..."_s});
    EXPECT_FALSE(form5->isVisible());

    ASSERT_TRUE(test::playFileAndWait(app.form.get(), clip));
    app.form->core().setStatusPanel(0, u"video-audio.avi.mpg"_s);
    app.form->core().setStatusPanel(2, u"0:00:10"_s);
    app.form->ui.action(QStringLiteral("FileProprieties2"))->trigger();
    ASSERT_TRUE(form5->isVisible());
    EXPECT_TRUE(form5->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form5->SearchEdit->text(), u"video-audio"_s);
    ASSERT_TRUE(test::waitFor([&] { return !form5->describing(); }));
    EXPECT_EQ(form5->FileNameEdit->text(), clip);
    EXPECT_EQ(form5->VideoMajorEdit->text(), u"Video"_s);
    EXPECT_EQ(form5->DurationEdit->text(), u"0:00:10"_s);
    EXPECT_EQ(form5->WidthEdit->text(), u"160"_s);
    EXPECT_EQ(form5->HeightEdit->text(), u"120"_s);
    EXPECT_EQ(form5->AudioMajorEdit->text(), u"Audio"_s);
    EXPECT_EQ(form5->SampleRateEdit->text(), u"44100"_s);
    EXPECT_EQ(form5->ChannelsEdit->text(), u"1"_s);
    EXPECT_FALSE(form5->BitrateEdit->isVisible());
    EXPECT_TRUE(form5->FpsEdit->isVisible());
    EXPECT_TRUE(form5->Timer1->isActive());
    EXPECT_TRUE(test::waitFor([&] { return form5->FpsEdit->text().size() > 3; }))
        << form5->FpsEdit->text().toStdString();

    form5->OkButton->click();
    EXPECT_FALSE(form5->isVisible());
    EXPECT_FALSE(form5->Timer1->isActive());
    EXPECT_FALSE(form5->FpsEdit->isVisible());

    // "Info File ...": the window opens without describing anything.
    form5->FileNameEdit->clear();
    app.form->ui.action(QStringLiteral("InfoFile1"))->trigger();
    EXPECT_TRUE(form5->isVisible());
    EXPECT_TRUE(form5->FileNameEdit->text().isEmpty());
    EXPECT_FALSE(form5->Timer1->isActive());
}

TEST_F(FilePropertiesWindowTest, BrowseShowsTheTailOfLongPaths) {
    app.dialogs.queueFileAnswer(clip);
    form5->BrowseClick();
    ASSERT_TRUE(test::waitFor([&] { return !form5->describing(); }));
    ASSERT_EQ(app.dialogs.fileDialogs().size(), 1);
    EXPECT_TRUE(app.dialogs.fileDialogs()[0].options.filter.startsWith(
        u"Media Files|*.AVI;*.MPG;*.MPEG;*.ASF;*.WMV;"_s));
    ASSERT_GT(clip.size(), 38);
    EXPECT_EQ(form5->FileNameEdit->text(), clip.right(38));
    EXPECT_EQ(form5->DurationEdit->text(), u"00:10"_s);
    EXPECT_EQ(form5->CompressorEdit->text(), u"Unknown Codec"_s);

    // A file that is not media leaves the boxes as they were.
    app.dialogs.queueFileAnswer(test::makeClip(test::ClipKind::NotMedia));
    form5->BrowseClick();
    EXPECT_TRUE(form5->describing());
    ASSERT_TRUE(test::waitFor([&] { return !form5->describing(); }));
    EXPECT_EQ(form5->FileNameEdit->text(), clip.right(38));
}

// A file whose description takes seconds (the discoverer reads a hole of gigabytes looking for
// a stream) is described while the window goes on; a newer choice takes the boxes meanwhile.
TEST_F(FilePropertiesWindowTest, ASlowDescriptionLeavesTheUiThreadFree) {
    const QString slow = app.root.filePath(u"slow.ts"_s);
    {
        QFile file(slow);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray nullPacket(188, '\0');
        nullPacket[0] = 0x47; // transport stream null packets: enough to be taken for a stream
        nullPacket[1] = 0x1f;
        nullPacket[2] = char(0xff);
        nullPacket[3] = 0x10;
        for (int i = 0; i < 20; ++i)
            file.write(nullPacket);
        ASSERT_TRUE(file.resize(qint64(4) << 30)); // sparse: no disk space taken
    }
    test::TickProbe probe;
    QElapsedTimer clock;
    clock.start();
    app.dialogs.queueFileAnswer(slow);
    form5->BrowseClick();
    EXPECT_TRUE(form5->describing());
    ASSERT_TRUE(test::waitFor([&] { return clock.elapsed() > 600; }));
    ASSERT_TRUE(form5->describing()) << "the description was not slow";
    EXPECT_LT(probe.worstLateness_ms(), 100);

    app.dialogs.queueFileAnswer(clip);
    form5->BrowseClick();
    ASSERT_TRUE(test::waitFor([&] { return !form5->describing(); }));
    EXPECT_EQ(form5->FileNameEdit->text(), clip.right(38));
    EXPECT_LT(probe.worstLateness_ms(), 100);
}

TEST_F(FilePropertiesWindowTest, MediaSummaryForTheOnScreenMemo) {
    ASSERT_TRUE(test::playFileAndWait(app.form.get(), clip));
    // A summary called off (the memo was hidden) never reaches its memo.
    QPlainTextEdit hidden;
    form5->AppendMediaSummary(&hidden);
    form5->cancelMediaSummary();
    QPlainTextEdit memo;
    form5->MovieStatus->setText(u"Data received..."_s);
    form5->AppendMediaSummary(&memo);
    ASSERT_TRUE(test::waitFor([&] { return !memo.toPlainText().isEmpty(); }));
    test::waitFor([] { return false; }, 300);
    EXPECT_TRUE(hidden.toPlainText().isEmpty());
    EXPECT_EQ(memo.toPlainText(), u"Video Compressor: Unknown Codec\nFourCC: theo\n"
                                  "Resolution: 160 x 120\nDuration: 00:10\nAudio Format: Unknown\n"
                                  "Sample Rate: 44100\nChannels: 1\n\nStatus: Data received..."_s);

    memo.clear();
    form5->YearEdit->setText(u"1977"_s);
    form5->CountryEdit->setText(u"USA"_s);
    form5->GenreEdit->setText(u"Action"_s);
    form5->RatingEdit->setText(u"8.8/10"_s);
    form5->PlotMemo->setPlainText(u"Luke."_s);
    form5->CastMemo->setPlainText(u"1\n2\n3\n4\n5\n6\n7"_s);
    form5->AppendMediaSummary(&memo);
    ASSERT_TRUE(test::waitFor([&] { return !memo.toPlainText().isEmpty(); }));
    EXPECT_TRUE(memo.toPlainText().endsWith(
        u"Channels: 1\n\nYear: 1977\nCountry: USA\nGenre: Action\nRating: 8.8/10\n\n"
        "Plot Outline: Luke.\n\n1\n2\n3\n4\n5"_s))
        << memo.toPlainText().toStdString();
}

TEST_F(FilePropertiesWindowTest, AutomaticQueryOptionIsKeptInTheSettings) {
    EXPECT_FALSE(form5->AutoQueryBox->isChecked());
    form5->AutoQueryBox->setChecked(true);
    app.close();
    app.reopenRegistry();
    const auto stored = ReadRegValue(*app.registry, Hive::CurrentUser,
                                     u"Software\\Marlowen\\ZUVPlayer\\VALUE77"_s, RegType::Dword);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(decodeRegDword(*stored), 1u);
    start();
    EXPECT_TRUE(form5->AutoQueryBox->isChecked());
}

TEST_F(FilePropertiesWindowTest, UpdateMenuItems) {
    app.form->ui.action(QStringLiteral("lastart"))->setChecked(true);
    app.form->ui.action(QStringLiteral("autodownload"))->setChecked(true);
    app.form->ui.action(QStringLiteral("lastart"))->trigger(); // unticks
    EXPECT_FALSE(app.form->ui.action(QStringLiteral("autodownload"))->isEnabled());
    EXPECT_TRUE(app.form->ui.action(QStringLiteral("autodownload"))->isChecked());
    app.form->ui.action(QStringLiteral("lastart"))->trigger();
    EXPECT_TRUE(app.form->ui.action(QStringLiteral("autodownload"))->isEnabled());

    // No maker's web host is set here: the manual check says so and fetches nothing.
    app.form->ui.action(QStringLiteral("CheckNow1"))->trigger();
    ASSERT_EQ(app.dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(app.dialogs.messageTexts()[0].startsWith(u"No update server is set"_s));
}

} // namespace
} // namespace zuv
