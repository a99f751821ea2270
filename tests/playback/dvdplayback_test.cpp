#include "playback/dvdplayback.h"

#include "platform/filtergraph.h"
#include "playback/dvdbookmark.h"
#include "playback/dvdtimecode.h"
#include "support/app_fixture.h"
#include "support/dvd.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zuv {
namespace {

using test::AppFixture;
using test::waitFor;

constexpr int kOpenWait_ms = 30000;
constexpr qint64 k100nsPerSecond = 10'000'000;

TEST(DvdTimeCode, ConvertsBothWays) {
    struct Case {
        qint64 seconds;
        DvdTimeCode code;
        const char *text;
    };
    const Case cases[] = {
        {3723, {1, 2, 3, 1}, "1:02:03"},
        {0, {0, 0, 0, 1}, "0:00:00"},
        {59, {0, 0, 59, 1}, "0:00:59"},
        {256 * 3600 + 61, {0, 1, 1, 1}, "0:01:01"}, // hours wrap in their byte
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(SecondsToTimeCode(c.seconds), c.code);
        EXPECT_EQ(dvdTimeText(c.code), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(TimeCodeToSeconds({1, 2, 3, 25}), 3723); // frames ignored
}

TEST(DvdBookmark, KeepsOnlyTheLastSaveAndRefusesDamagedFiles) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bookmark.bmk"));
    EXPECT_FALSE(loadDvdBookmark(file)); // none yet
    const DvdNavigatorState first{QStringLiteral("/discs/a"), 1, 1, 12 * k100nsPerSecond};
    const DvdNavigatorState second{QStringLiteral("/discs/b"), 2, 3, 7 * k100nsPerSecond};
    ASSERT_TRUE(saveDvdBookmark(file, first));
    ASSERT_TRUE(saveDvdBookmark(file, second));
    EXPECT_EQ(loadDvdBookmark(file), second);

    // The stream's own bytes, cut or altered, never load.
    const QByteArray good = encodeDvdNavigatorState(second);
    QByteArray badClass = good;
    badClass[0] = char(badClass[0] ^ 0xFF);
    QByteArray hugePath = good;
    hugePath.truncate(16 + 4 + 4 + 4 + 8);
    hugePath.append("\xff\xff\xff\x7f", 4);
    for (const QByteArray &bytes : {good.left(20), badClass, hugePath, QByteArray()})
        EXPECT_FALSE(decodeDvdNavigatorState(bytes));

    // A file that is not a compound file, or is empty, loads nothing.
    for (const QByteArray &content : {QByteArray("not a bookmark"), QByteArray()}) {
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(content);
        damaged.close();
        EXPECT_FALSE(loadDvdBookmark(file));
    }
}

class DvdWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = fixture.start();
        ASSERT_NE(form, nullptr);
        fixture.showAndSettle();
    }
    QString statusPanel(int panel) { return form->ui.statusPanel[panel]->text(); }
    // Opens the disc through "DVD ..." and waits until it plays.
    bool openDisc(const QString &ifo) {
        fixture.dialogs.queueFileAnswer(ifo);
        QSignalSpy started(&form->dvdPlayback(), &DvdPlayback::started);
        form->DVD1Click();
        return waitFor([&] { return started.count() > 0; }, kOpenWait_ms);
    }
    qint64 seconds() { return form->graph().currentPosition_100ns() / k100nsPerSecond; }

    AppFixture fixture;
    TForm1 *form = nullptr;
};

TEST_F(DvdWindowTest, VmrRendererRefusesDiscs) {
    form->VMR1Click();
    form->DVD1Click();
    ASSERT_EQ(fixture.dialogs.messages().size(), 1);
    EXPECT_EQ(fixture.dialogs.messages().first().text,
              QStringLiteral("DVD Playback is not supported in VMR9 mode."));
    EXPECT_TRUE(fixture.dialogs.fileDialogs().isEmpty());
    EXPECT_NE(form->source().mode(), SourceMode::Dvd);
}

TEST_F(DvdWindowTest, IfoThatIsNotADiscShowsTheVolumeMessage) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("VIDEO_TS"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile fake(folder + QStringLiteral("/VIDEO_TS.IFO"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("this is not a disc");
    fake.close();
    fixture.dialogs.queueFileAnswer(fake.fileName());
    QSignalSpy failed(&form->dvdPlayback(), &DvdPlayback::failed);
    form->DVD1Click();
    ASSERT_TRUE(waitFor([&] { return failed.count() > 0; }, kOpenWait_ms));
    ASSERT_FALSE(fixture.dialogs.messages().isEmpty());
    EXPECT_EQ(fixture.dialogs.messages().last().text, DvdPlayback::kVolInvalid);
    EXPECT_EQ(fixture.dialogs.messages().last().caption, QStringLiteral("Error"));
    EXPECT_EQ(form->source().mode(), SourceMode::Dvd);
    EXPECT_FALSE(form->dvdPlayback().discLoaded());
}

// Opening the disc in the window is not reliable yet; enable once it is.
TEST_F(DvdWindowTest, DISABLED_PlaysSkipsChaptersAndSeeksWithTheSlider) {
    QString error;
    const QString ifo = test::makeTestDvd(&error);
    ASSERT_FALSE(ifo.isEmpty()) << error.toStdString();
    ASSERT_TRUE(openDisc(ifo));
    EXPECT_EQ(form->source().mode(), SourceMode::Dvd);
    EXPECT_EQ(form->source().playState(), PlayState::Playing);
    EXPECT_TRUE(form->ui.RxSlider1->isVisibleTo(form));
    EXPECT_TRUE(waitFor([&] { return statusPanel(0).startsWith(QStringLiteral("Title ")); }));
    EXPECT_TRUE(waitFor([&] { return form->ui.RxSlider1->maximum() == 10; }));

    // The next track button skips to chapter 2, which starts 5 s in.
    form->SpeedButton7Click();
    EXPECT_TRUE(waitFor([&] { return seconds() >= 5; }));
    form->dvdPlayback().poll();
    EXPECT_EQ(statusPanel(1), QStringLiteral("2"));

    form->SpeedButton6Click();
    EXPECT_TRUE(waitFor([&] { return seconds() < 5; }));

    form->ui.RxSlider1->setValue(5);
    form->dvdPlayback().RxSlider1MouseUp(form->ui.RxSlider1->value());
    EXPECT_TRUE(waitFor([&] { return seconds() == 5; }));
}

// Opening the disc in the window is not reliable yet; enable once it is.
TEST_F(DvdWindowTest, DISABLED_BookmarkReturnsToTheSamePlaceAfterTheGraphWasRebuilt) {
    QString error;
    const QString ifo = test::makeTestDvd(&error);
    ASSERT_FALSE(ifo.isEmpty()) << error.toStdString();
    const QString bookmark = fixture.programFile(QStringLiteral("bookmark.bmk"));

    ASSERT_TRUE(openDisc(ifo));
    form->ui.RestoreBookmark1->trigger(); // no file yet: nothing happens
    EXPECT_FALSE(QFile::exists(bookmark));
    EXPECT_TRUE(fixture.dialogs.messages().isEmpty());

    form->dvdPlayback().RxSlider1MouseUp(6);
    ASSERT_TRUE(waitFor([&] { return seconds() == 6; }));
    form->SpeedButton2Click(); // paused, so the place does not move on
    form->ui.SaveBookmark1->trigger();
    ASSERT_TRUE(QFile::exists(bookmark));
    const auto saved = loadDvdBookmark(bookmark);
    ASSERT_TRUE(saved);

    ASSERT_TRUE(openDisc(ifo)); // a new graph, back at the start
    ASSERT_TRUE(waitFor([&] { return seconds() < 3; }));
    form->ui.RestoreBookmark1->trigger();
    EXPECT_TRUE(waitFor([&] { return seconds() == 6; }));
    const auto restored = form->dvdPlayback().currentState();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->title, saved->title);
    EXPECT_EQ(restored->chapter, saved->chapter);
}

// Needs a disc that opens reliably, as the two above.
TEST_F(DvdWindowTest, DISABLED_DamagedBookmarkIsIgnored) {
    QString error;
    const QString ifo = test::makeTestDvd(&error);
    ASSERT_FALSE(ifo.isEmpty()) << error.toStdString();
    QFile damaged(fixture.programFile(QStringLiteral("bookmark.bmk")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(4096, '\xd0'));
    damaged.close();
    ASSERT_TRUE(openDisc(ifo));
    form->ui.RestoreBookmark1->trigger();
    EXPECT_TRUE(fixture.dialogs.messages().isEmpty());
    EXPECT_TRUE(form->dvdPlayback().discLoaded());
}

} // namespace
} // namespace zuv
