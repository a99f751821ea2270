/*
 * Drives the main window through file playback: opening and queueing files, resuming, reaching the
 * end, hand-built graphs, subtitles, rates and seeking, and the timeline window. Each test builds
 * its own AppFixture, whose recorded dialogs, registry and power calls are what the checks read.
 * File answers are queued before the click that asks for them, and since opening goes on after
 * that click returns, waitFor then polls until the opening is over or the file plays. Some
 * end-of-file and timer handlers are called directly instead of waiting for the real event.
 * Environment variables that choose devices are set just for the step that needs them and removed
 * again.
 */
#include "support/app_fixture.h"

#include "schedule/sleeptimer.h"
#include "support/clips.h"
#include "support/slowsink.h"

#include "app/secondarywindows.h"
#include "platform/filtergraph.h"
#include "playback/autoresumedialog.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <gst/gst.h>
#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::test;

namespace {

// Positions count in units of 100 ns, so 720 * kSecond is 7,200,000,000, or 12 minutes.
constexpr qint64 kSecond = 10000000LL;
const QString kShutdownWarning =
    QStringLiteral("System is shutting down in 30 seconds. Press OK to abort!");
const QString kComponentsMissing =
    QStringLiteral("Could not find Direct VobSub interface... Please download and run ZUV Player "
                   "Components Installer. Refer to the Help menu for the link.");

// A copy of a clip under another name, in a folder of the test's own.
QString copyClip(ClipKind kind, const QString &folder, const QString &name) {
    QDir().mkpath(folder);
    const QString target = QDir(folder).filePath(name);
    // QFile::copy does not overwrite, so a target left from before would make it fail. A failed
    // copy is recorded, but the path is returned all the same.
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(clip(kind), target));
    return target;
}

QStringList names(TForm1 *form) {
    QStringList result;
    for (const TPlayListItem &entry : form->playlist())
        result.append(entry.name);
    return result;
}

// A settings key as a previous run left it, with one resume entry.
void storeResumeEntry(AppFixture &app, const QString &path, const QString &position) {
    // One full run and close leaves the settings as a real run would. The registry is then
    // reopened to write the entry, which the next start finds. The position is passed as text, so
    // that a test can also store one that is not a number.
    app.start();
    app.close();
    app.reopenRegistry();
    const QString key = settingsKeyPath() + QLatin1Char('\\');
    WriteRegText(*app.registry, Hive::CurrentUser, settingsSubKeyPath(QStringLiteral("Names\\1")),
                 path);
    WriteRegText(*app.registry, Hive::CurrentUser,
                 settingsSubKeyPath(QStringLiteral("Positions\\1")), position);
    WriteRegNumber(*app.registry, Hive::CurrentUser, key + QStringLiteral("VALUE16"), 1);
}

// Answers the Auto Resume question as soon as it shows, counting the times it was asked.
struct ResumeAnswerer {
    ResumeAnswerer(TForm10 *dialog, bool resume) {
        // Looks every 20 ms, because the question appears while the test itself is waiting in
        // waitFor. The slot captures this, but the connection ends together with the timer, which
        // is a member and so does not outlive the object.
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this, dialog, resume] {
            if (!dialog->isVisible())
                return;
            // Counts each look that finds the dialog open. The click below has to close it, or the
            // next look would count the same question again.
            ++asked;
            (resume ? dialog->RadioButton1 : dialog->RadioButton2)->setChecked(true);
            dialog->Button1Click();
        });
        timer.start();
    }
    QTimer timer;
    int asked = 0;
};

} // namespace

TEST(FileOpening, ChosenFilesOrderAndAdd) {
    AppFixture app;
    const QString folder = app.root.filePath(QStringLiteral("films"));
    const QString a = copyClip(ClipKind::AudioOnly, folder, QStringLiteral("A.ogg"));
    const QString b = copyClip(ClipKind::AudioOnly, folder, QStringLiteral("B.ogg"));
    const QString c = copyClip(ClipKind::AudioOnly, folder, QStringLiteral("C.ogg"));
    TForm1 *form = app.start();
    app.showAndSettle();

    // Opening puts the first chosen file last: A, B, C become B, C, A, and B plays. Adding the
    // same three further down appends them in reverse, as C, B, A.
    app.dialogs.queueFileAnswer(QStringList{a, b, c});
    form->Open1Click();
    EXPECT_EQ(names(form), (QStringList{QStringLiteral("B.ogg"), QStringLiteral("C.ogg"),
                                        QStringLiteral("A.ogg")}));
    EXPECT_EQ(form->currentFile(), b);
    EXPECT_TRUE(waitFor([&] { return settledAndPlaying(form); }));
    EXPECT_TRUE(form->ui.SpeedButton7->isEnabled());

    app.dialogs.queueFileAnswer(QStringList{a, b, c});
    form->core().playback().file->Add1Click();
    // mid(3) skips the three entries of the first opening, so just the added ones are compared.
    EXPECT_EQ(names(form).mid(3), (QStringList{QStringLiteral("C.ogg"), QStringLiteral("B.ogg"),
                                               QStringLiteral("A.ogg")}));
    EXPECT_EQ(form->currentFile(), b); // nothing else started

    // Next follows the highlight: the third line highlighted, Next plays the fourth.
    form->playlistBox().select(2);
    form->core().playback().file->SpeedButton7Click();
    // The index is what tells here. The list is B, C, A, C, B, A with B playing at 0: a Next that
    // followed the playing file would go to 1, which is C as well, so the file name alone could
    // not show the difference.
    EXPECT_EQ(form->currentPlaylistIndex(), 3);
    EXPECT_EQ(form->currentFile(), c);
    EXPECT_TRUE(form->ui.SpeedButton6->isEnabled());
    EXPECT_TRUE(waitFor([&] { return settledAndPlaying(form); }));

    // Clear asks first, without waiting for the answer, and lets go of the file.
    form->core().playback().file->Clear1Click();
    ASSERT_TRUE(app.dialogs.answerQuestion(false));
    EXPECT_EQ(form->playlist().size(), 6);
    form->core().playback().file->Clear1Click();
    // Still six entries: the click returns while the question is open, and nothing is cleared
    // before the answer.
    EXPECT_EQ(form->playlist().size(), 6);
    ASSERT_TRUE(app.dialogs.answerQuestion(true));
    EXPECT_TRUE(form->playlist().isEmpty());
    EXPECT_FALSE(form->graph().isActive());
    // Emitting the signal by hand lets the menu bring its items up to date without being shown.
    emit form->ui.PopupMenu2->aboutToShow();
    EXPECT_FALSE(form->ui.action(QStringLiteral("Clear1"))->isEnabled());
}

// A newer open drops the steps still pending of an older one, whether its file was still
// opening or already waiting to start; only the newest completion is called.
TEST(FileOpening, ANewerOpenDropsTheOlderOnesSteps) {
    AppFixture app;
    const QString folder = app.root.filePath(QStringLiteral("films"));
    const QString a = copyClip(ClipKind::AudioOnly, folder, QStringLiteral("a.ogg"));
    const QString b = copyClip(ClipKind::AudioOnly, folder, QStringLiteral("b.ogg"));
    TForm1 *form = app.start();
    app.showAndSettle();

    // The first round opens b right after a, the second waits until a's graph is open but does not
    // play yet. Those are the two stages in which steps of the older open can still be pending.
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "while waiting to start" : "while opening");
        QStringList completions;
        // A completion is noted as the file's letter and 1 or 0, so "b 1" means that b was
        // reported as playing.
        form->PlayFile(a,
                       [&](bool playing) { completions << QStringLiteral("a %1").arg(playing); });
        if (opened) {
            ASSERT_TRUE(waitFor([&] {
                return form->source().mode() == SourceMode::Normal && !form->graph().isOpening();
            }));
            // If a were already playing, the gap this round is meant to hit would be over and the
            // round would prove nothing.
            ASSERT_NE(form->source().playState(), PlayState::Playing); // in the pause before run
        }
        form->PlayFile(b,
                       [&](bool playing) { completions << QStringLiteral("b %1").arg(playing); });
        ASSERT_TRUE(waitFor([&] { return !completions.isEmpty(); }, 15000));
        // Waiting on until b has settled gives a late completion of a the time to show up in the
        // list compared below.
        ASSERT_TRUE(waitFor([&] { return settledAndPlaying(form); }));
        EXPECT_EQ(completions, QStringList{QStringLiteral("b 1")});
        EXPECT_EQ(form->currentFile(), b);
        EXPECT_TRUE(app.dialogs.messageTexts().isEmpty());
        form->SpeedButton3Click();
    }
}

// With "Show Marlowen Logo" the logo takes the place of the video for a file of one stream only;
// the playing pipeline's own count of streams decides.
TEST(FileOpening, TheLogoShowsForAFileOfOneStream) {
    AppFixture app;
    TForm1 *form = app.start();
    app.showAndSettle();
    form->ui.action(QStringLiteral("fs"))->setChecked(true);
    QSignalSpy logo(&form->core(), &PlayerCore::logoRequested);
    ASSERT_TRUE(playFileAndWait(form, clip(ClipKind::AudioOnly)));
    EXPECT_TRUE(waitFor([&] { return logo.count() == 1; }));

    ASSERT_TRUE(playFileAndWait(form, clip(ClipKind::VideoWithAudio)));
    // The condition is never true, so this is a plain pause of half a second in which an unwanted
    // signal could still arrive.
    waitFor([] { return false; }, 500);
    EXPECT_EQ(logo.count(), 1);
}

TEST(FileOpening, BadFilesAreReportedAndThePlayerGoesOn) {
    AppFixture app;
    // Simulated devices give the renderer menu an entry to choose even on a machine without sound
    // hardware. The variable is needed just while the application starts.
    qputenv("ZUVPLAYER_SIMULATED_DEVICES", "1");
    TForm1 *form = app.start();
    qunsetenv("ZUVPLAYER_SIMULATED_DEVICES");
    app.showAndSettle();
    const QString notMedia = clip(ClipKind::NotMedia);
    const QString gone = app.root.filePath(QStringLiteral("gone.avi"));

    struct Case {
        QString file;
        bool custom;
        QString message;
    };
    // The message depends on the way of opening as well as on the file. The normal way gives one
    // text for both files, while the custom way tells a file it cannot render from one that is not
    // there.
    const QList<Case> cases = {
        {notMedia, false, QStringLiteral("Unable to open specified file...")},
        {gone, false, QStringLiteral("Unable to open specified file...")},
        {notMedia, true, QStringLiteral("An error has occurred while rendering...")},
        {gone, true, QStringLiteral("Error opening specified file...")},
    };
    // A file that opens, on a sound device that refuses to start once the graph took the run.
    registerSlowSink();
    // The sink fails in the step from paused to playing alone, so the file opens and prepares
    // normally and the error comes at the very last moment. The sink is registered first because
    // this description refers to it by name.
    qputenv("ZUVPLAYER_AUDIO_SINK", "zuvtestsink fail-transition=" +
                                        QByteArray::number(GST_STATE_CHANGE_PAUSED_TO_PLAYING));
    app.dialogs.queueFileAnswer(clip(ClipKind::AudioOnly));
    form->Open1Click();
    EXPECT_TRUE(waitFor([&] { return !form->filePlayback().isOpening(); }));
    // Without this the files opened further down would get the failing sink too.
    qunsetenv("ZUVPLAYER_AUDIO_SINK");
    EXPECT_EQ(app.dialogs.messageTexts(),
              QStringList{QStringLiteral("An error occured while trying to play the file...")});
    EXPECT_NE(form->source().playState(), PlayState::Playing);
    app.dialogs.clear();

    // "Custom ..." wants an audio renderer first.
    form->core().playback().file->Expert1Click();
    EXPECT_EQ(app.dialogs.messageTexts(),
              QStringList{QStringLiteral("Please select an audio renderer...")});
    ASSERT_FALSE(form->ui.Devices3->actions().isEmpty());
    form->ui.Devices3->actions().first()->trigger();

    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString() + (c.custom ? " custom" : " normal"));
        app.dialogs.clear();
        app.dialogs.queueFileAnswer(c.file);
        if (c.custom)
            form->core().playback().file->Expert1Click();
        else
            form->Open1Click();
        EXPECT_TRUE(waitFor([&] { return !form->filePlayback().isOpening(); }));
        EXPECT_EQ(app.dialogs.messageTexts(), QStringList{c.message});
        // A file that failed to open still becomes the current file, in both ways of opening.
        EXPECT_EQ(form->currentFile(), c.file);
        EXPECT_NE(form->source().playState(), PlayState::Playing);
    }
    // A recent-files entry whose file is gone changes nothing.
    app.dialogs.clear();
    form->core().playback().file->OnSelectFilm(gone);
    EXPECT_EQ(app.dialogs.messageTexts(),
              QStringList{gone + QStringLiteral(" could not be located.")});
    // And afterwards a good file still plays.
    app.dialogs.queueFileAnswer(clip(ClipKind::AudioOnly));
    form->Open1Click();
    EXPECT_TRUE(waitFor([&] { return settledAndPlaying(form); }));
}

TEST(Resume, AskedAutomaticAndBackFromACardMode) {
    AppFixture app;
    const QString film = copyClip(ClipKind::Long40Min, app.root.filePath(QStringLiteral("a")),
                                  QStringLiteral("movie.mkv"));
    // Stored under another folder: the file name alone matches.
    storeResumeEntry(app, QStringLiteral("/elsewhere/movie.mkv"), QString::number(720 * kSecond));

    for (const bool resume : {true, false}) {
        SCOPED_TRACE(resume ? "resume" : "from the start");
        TForm1 *form = app.start({film});
        // The secondary windows have to exist before the window is shown: the question can come as
        // soon as the film opens, and the answerer needs its dialog by then.
        SecondaryWindows::create(form);
        auto *dialog = form->findChild<TForm10 *>();
        ASSERT_TRUE(dialog);
        ResumeAnswerer answerer(dialog, resume);
        app.showAndSettle();
        ASSERT_TRUE(waitFor([&] { return settledAndPlaying(form); }, 10000));
        // Exactly one question in each round, so the stored entry must survive the first round to
        // be asked about again in the second.
        EXPECT_EQ(answerer.asked, 1);
        const double expected = resume ? 720.0 * kSecond : 0.0;
        // The 5 s of tolerance cover the playback between the start and this look: 720 to 725 s
        // after resuming, or 0 to 5 s from the start.
        EXPECT_NEAR(double(form->graph().currentPosition_100ns()), expected, 5.0 * kSecond);
        app.close();
    }

    // "Auto Resume": no question.
    TForm1 *form = app.start({film});
    SecondaryWindows::create(form);
    auto *dialog = form->findChild<TForm10 *>();
    dialog->RadioButton1->setChecked(true);
    form->ui.action(QStringLiteral("AutoResume2"))->setChecked(true);
    // The answerer runs here as well, so that an unexpected question would be answered and counted
    // instead of holding the test up.
    ResumeAnswerer answerer(dialog, true);
    app.showAndSettle();
    ASSERT_TRUE(waitFor([&] { return settledAndPlaying(form); }, 10000));
    EXPECT_EQ(answerer.asked, 0);
    EXPECT_NEAR(double(form->graph().currentPosition_100ns()), 720.0 * kSecond, 5.0 * kSecond);

    // Leaving for a card mode keeps the position; the double click returns there, unasked.
    form->ui.action(QStringLiteral("AutoResume2"))->setChecked(false);
    // 900 s differs from the stored 720 s, so the last check can tell the position kept when
    // leaving from the one in the settings.
    ASSERT_TRUE(form->graph().seek(900 * kSecond));
    // These steps bring the window to where a switch to a card mode would leave it, without a
    // card: the capture toggle saves the position, then the graph is taken down and the mode set
    // by hand. The toggle comes first, while there is still a position to save.
    form->ui.action(QStringLiteral("togglecapture"))->setChecked(true);
    form->ToggleCaptureClick();
    form->ui.action(QStringLiteral("togglecapture"))->setChecked(false);
    ASSERT_TRUE(form->FilterCleanup(SourceMode::Tv));
    form->source().setMode(SourceMode::Tv);
    form->playlistBox().select(0);
    form->core().playback().file->ListBox1DblClick();
    // The saved position is marked as used once the film is back at it, which makes this the sign
    // that the return is complete.
    ASSERT_TRUE(waitFor([&] { return !form->transport().positionSaved(); }, 10000));
    EXPECT_EQ(answerer.asked, 0);
    EXPECT_EQ(form->source().mode(), SourceMode::Normal);
    EXPECT_TRUE(playing(form));
    EXPECT_NEAR(double(form->graph().currentPosition_100ns()), 900.0 * kSecond, 5.0 * kSecond);
}

TEST(Resume, StoredPositionThatIsNotANumber) {
    AppFixture app;
    const QString film = clip(ClipKind::Long40Min);
    storeResumeEntry(app, film, QStringLiteral("12 minutes"));
    TForm1 *form = app.start({film});
    // With automatic resuming the stored text is used without a question, so this test needs no
    // dialog and no answerer.
    form->ui.action(QStringLiteral("AutoResume2"))->setChecked(true);
    app.showAndSettle();
    // Waits for the end of the opening and not for playback, since the bad position stops the file
    // before it plays.
    EXPECT_TRUE(waitFor([&] { return !form->filePlayback().isOpening(); }, 10000));
    EXPECT_EQ(app.dialogs.messageTexts(),
              QStringList{
                  QStringLiteral("An unknown error has occured while trying to play the file...")});
    // The file stays open where the check left it, and plays on request.
    EXPECT_EQ(form->source().mode(), SourceMode::Normal);
    form->SpeedButton1Click();
    EXPECT_TRUE(playing(form));
}

TEST(EndOfFile, LastEntryRepeatAndNextEntry) {
    AppFixture app;
    const QString folder = app.root.filePath(QStringLiteral("films"));
    const QString a = copyClip(ClipKind::AudioOnly, folder, QStringLiteral("a.ogg"));
    const QString b = copyClip(ClipKind::AudioOnly, folder, QStringLiteral("b.ogg"));
    TForm1 *form = app.start();
    app.showAndSettle();
    app.dialogs.queueFileAnswer(QStringList{b, a}); // plays a, then b
    form->Open1Click();
    ASSERT_EQ(form->currentFile(), a);
    ASSERT_TRUE(waitFor([&] { return settledAndPlaying(form); }));

    // The real end of the first entry plays the next one.
    ASSERT_TRUE(waitFor([&] { return form->currentFile() == b; }, 15000));
    ASSERT_TRUE(waitFor([&] { return settledAndPlaying(form); }));
    EXPECT_EQ(form->currentPlaylistIndex(), 1);
    EXPECT_TRUE(form->ui.SpeedButton6->isEnabled());
    // The second of two entries is playing, so there is a previous one to go to but no next one.
    EXPECT_FALSE(form->ui.SpeedButton7->isEnabled());

    // The last entry: rewound and paused, or replayed with Repeat (the check box sets the item).
    for (const bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "repeat" : "no repeat");
        // setChecked alone does not emit clicked(), so the box is first put in the opposite state
        // and then clicked. For repeat = false it goes to checked, and the click clears it.
        form->ui.CheckBox1->setChecked(!repeat);
        form->ui.CheckBox1->click();
        EXPECT_EQ(form->ui.action(QStringLiteral("Repeat1"))->isChecked(), repeat);
        // Moving to 4 s first makes the position below 1 s proof of a rewind; at the start it
        // would hold anyway.
        ASSERT_TRUE(form->graph().seek(4 * kSecond));
        form->core().playback().file->FilterGraph1GraphComplete();
        EXPECT_EQ(form->currentFile(), b);
        EXPECT_LT(form->graph().currentPosition_100ns(), kSecond);
        EXPECT_EQ(form->source().playState(), repeat ? PlayState::Playing : PlayState::Paused);
        EXPECT_EQ(form->graph().state(), repeat ? GraphState::Running : GraphState::Paused);
    }
    // Auto shutdown was never switched on, so none of these file ends may have asked for one.
    EXPECT_TRUE(app.power.calls().isEmpty());
}

TEST(EndOfFile, AutoShutdownWarning) {
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "OK pressed in time" : "left open");
        // A new application for each round, so that the recorded power calls belong to one outcome
        // alone.
        AppFixture app;
        TForm1 *form = app.start({clip(ClipKind::AudioOnly)});
        app.showAndSettle();
        ASSERT_TRUE(waitFor([&] { return settledAndPlaying(form); }));
        form->ui.CheckBox2->click();
        EXPECT_TRUE(form->ui.action(QStringLiteral("AutoShutdown1"))->isChecked());
        form->core().playback().file->FilterGraph1GraphComplete();
        // The warning counts down without holding the window up; the file waits at its end.
        EXPECT_EQ(app.dialogs.openMessageTexts(), QStringList{kShutdownWarning});
        EXPECT_TRUE(form->ui.Timer1->isActive());
        // The file still counts as playing while the warning is open; the rewind further down
        // waits until the warning is gone.
        EXPECT_EQ(form->source().playState(), PlayState::Playing);
        if (cancelled) {
            EXPECT_TRUE(app.dialogs.pressOk());
        } else {
            // Calling the timer's handler directly spares the test the real half minute.
            form->sleepTimer().Timer1Timer(); // the 30 s pass before anyone presses OK
        }
        EXPECT_TRUE(app.dialogs.openMessageTexts().isEmpty());
        EXPECT_FALSE(form->ui.Timer1->isActive());
        // An OK in time leaves no power call at all, while an elapsed warning makes exactly one,
        // with true.
        EXPECT_EQ(app.power.calls(), cancelled ? QList<bool>{} : QList<bool>{true});
        // Either way the file is then rewound as usual.
        EXPECT_EQ(form->source().playState(), PlayState::Paused);
    }
}

TEST(CustomMode, HandBuiltGraphWithOwnSubtitles) {
    AppFixture app;
    const QString folder = app.root.filePath(QStringLiteral("custom"));
    const QString movie = copyClip(ClipKind::VideoWithAudio, folder, QStringLiteral("movie.mkv"));
    const QByteArray srt = "1\r\n00:00:00,500 --> 00:00:03,000\r\nHello\r\n\r\n";
    // Both subtitle files share the movie's base name and folder, so they are picked up with the
    // movie and no file question is needed for them.
    const QByteArray sub = "{5}{30}Hello\n";
    for (const auto &[name, data] : {std::pair{QStringLiteral("movie.srt"), srt},
                                     std::pair{QStringLiteral("movie.sub"), sub}}) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    qputenv("ZUVPLAYER_SIMULATED_DEVICES", "1");
    TForm1 *form = app.start();
    qunsetenv("ZUVPLAYER_SIMULATED_DEVICES");
    app.showAndSettle();
    // A renderer has to be chosen first, because the custom command otherwise stops with a message
    // before it asks for a file.
    form->ui.Devices3->actions().first()->trigger();

    app.dialogs.queueFileAnswer(movie);
    form->core().playback().file->Expert1Click();
    ASSERT_TRUE(waitFor([&] { return settledAndPlaying(form); }, 15000));
    ASSERT_TRUE(app.dialogs.messageTexts().isEmpty())
        << app.dialogs.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(form->source().mode(), SourceMode::Custom);
    EXPECT_EQ(form->graph().mode(), GraphMode::Capture);
    EXPECT_TRUE(playing(form));

    // The log is the record of what was loaded and in which order. mid(17) cuts off "subtitle
    // loaded: ", which is 17 characters long, and fileName() drops the folder. The .sub file comes
    // before the .srt file.
    QStringList loaded;
    for (const QString &line : form->log().lines())
        if (line.startsWith(QStringLiteral("subtitle loaded: ")))
            loaded.append(QFileInfo(line.mid(17)).fileName());
    EXPECT_EQ(loaded, (QStringList{QStringLiteral("movie.sub"), QStringLiteral("movie.srt")}));
    ASSERT_TRUE(form->graph().pipeline());
    // The lookup hands back a reference. Just the presence of the element matters here, so the
    // reference is given up at once.
    GstElement *overlay = gst_bin_get_by_name(GST_BIN(form->graph().pipeline()), "vobsubfilter");
    ASSERT_TRUE(overlay);
    gst_object_unref(overlay);

    // Show and hide act on the overlay; the time panels belong to normal mode only.
    form->core().playback().file->HideSubtitle1Click();
    form->core().playback().file->ShowSubtitle1Click();
    EXPECT_TRUE(app.dialogs.messageTexts().isEmpty());
    // The "x" is a marker: in normal mode the timer would write a time over it, in custom mode it
    // has to stay.
    form->core().setStatusPanel(1, QStringLiteral("x"));
    form->DSTrackBar1Timer();
    EXPECT_EQ(form->ui.statusPanel[1]->text(), QStringLiteral("x"));

    // A subtitle file full of garbage: one message after the retry, and the film plays on.
    const QString garbage = QDir(folder).filePath(QStringLiteral("garbage.srt"));
    QFile noise(garbage);
    ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
    // Noise that is the same on each run: the bytes begin 0, 138, 25 and go through all 251 values
    // before they repeat, so a failure can be reproduced.
    for (int i = 0; i < 2048; ++i)
        noise.putChar(char((i * 7919) % 251));
    noise.close();
    app.dialogs.queueFileAnswer(garbage);
    form->core().playback().file->BrowseforSubtitle1Click();
    // The dialog has to start in the folder of the film that is playing.
    EXPECT_EQ(app.dialogs.fileDialogs().last().options.initialFolder, folder);
    EXPECT_TRUE(waitFor([&] { return !app.dialogs.messageTexts().isEmpty(); }, 15000));
    // The message comes first; the film then has to settle and play again, which is why the two
    // waits stand in this order.
    EXPECT_TRUE(waitFor([&] { return settledAndPlaying(form); }, 15000));
    // A file that is no subtitle is the file's fault, not a missing component's.
    EXPECT_EQ(app.dialogs.messageTexts(),
              QStringList{QFileInfo(garbage).fileName() +
                          QStringLiteral(" is not a subtitle file ZUV Player can read.")});
    EXPECT_EQ(form->source().mode(), SourceMode::Custom);
    EXPECT_TRUE(waitFor([&] { return playing(form); }));
}

TEST(Subtitles, NormalModeWithoutTextStreams) {
    AppFixture app;
    TForm1 *form = app.start({clip(ClipKind::VideoWithAudio)});
    app.showAndSettle();
    ASSERT_TRUE(waitFor([&] { return settledAndPlaying(form); }));
    // This clip brings no text stream and none was loaded, so each command has nothing to act on.
    // Hide and show each give their own text, hence two different messages in the order of the
    // calls.
    form->core().playback().file->HideSubtitle1Click();
    form->core().playback().file->ShowSubtitle1Click();
    EXPECT_EQ(app.dialogs.messageTexts(),
              (QStringList{kComponentsMissing,
                           QStringLiteral("Could not find Direct VobSub interface... Please "
                                          "download and run ZUV Player SubTitle Installation "
                                          "Utility. Refer to the Help menu for the link.")}));
}

TEST(Position, TimePanelsRatesAndFiveSecondSeek) {
    AppFixture app;
    TForm1 *form = app.start({clip(ClipKind::VideoWithAudio)});
    app.showAndSettle();
    ASSERT_TRUE(waitFor([&] { return settledAndPlaying(form); }));

    form->ui.action(QStringLiteral("Remaining1"))->setChecked(true);
    ASSERT_TRUE(form->graph().seek(3 * kSecond));
    // Pausing keeps the position from moving on between the seek and the panel checks, which need
    // the exact second.
    form->graph().pause();
    ASSERT_TRUE(waitFor([&] { return form->graph().currentPosition_100ns() >= 3 * kSecond; }));
    form->DSTrackBar1Timer();
    // The clip lasts 10 s and stands at 3 s, so 7 s remain. Panel 2 shows the full length, and
    // once Elapsed1 is checked panel 1 shows the 3 s instead.
    EXPECT_EQ(form->ui.statusPanel[1]->text(), QStringLiteral("0:00:07"));
    EXPECT_EQ(form->ui.statusPanel[2]->text(), QStringLiteral("0:00:10"));
    form->ui.action(QStringLiteral("Elapsed1"))->setChecked(true);
    form->DSTrackBar1Timer();
    EXPECT_EQ(form->ui.statusPanel[1]->text(), QStringLiteral("0:00:03"));

    // Pairs a button of the transport with the rate the graph must have right after the press, so
    // that the table can be run through a member pointer.
    struct Rate {
        void (Transport::*button)();
        double rate;
    };
    // The order matters, since each press starts from the rate before it. A second fast press
    // stays at 2.0 instead of doubling, and the slow button then goes straight to 0.5.
    for (const Rate &r :
         {Rate{&Transport::SpeedButton12Click, 2.0}, Rate{&Transport::SpeedButton12Click, 2.0},
          Rate{&Transport::SpeedButton11Click, 0.5}, Rate{&Transport::SpeedButton14Click, 1.0}}) {
        (form->core().transport().*r.button)();
        EXPECT_EQ(form->graph().rate(), r.rate);
    }

    // Back five seconds at 0:03: the graph is asked for a place before the start and copes.
    form->core().transport().SeekFiveSeconds(false);
    EXPECT_TRUE(playing(form));
    EXPECT_LT(form->graph().currentPosition_100ns(), kSecond);
    form->core().transport().SeekFiveSeconds(true);
    EXPECT_GE(form->graph().currentPosition_100ns(), 4 * kSecond);

    // With nothing active the rate buttons do nothing.
    form->graph().setActive(false);
    form->core().transport().SpeedButton12Click();
    EXPECT_EQ(form->graph().rate(), 1.0);
}

TEST(Timeline, ShowsWhereItWasAndHidesWhenLeft) {
    AppFixture app;
    TForm1 *form = app.start();
    SecondaryWindows windows = SecondaryWindows::create(form);
    app.showAndSettle();
    form->imeline1Click();
    TForm18 *timeline = windows.Form18;
    EXPECT_TRUE(timeline->isVisible());
    EXPECT_EQ(timeline->pos(), QPoint(200, 300));
    // Fails just when the window has a title hint without being frameless; the hint on its own is
    // harmless if the frameless flag is set too.
    EXPECT_FALSE(timeline->windowFlags() & Qt::WindowTitleHint &&
                 !(timeline->windowFlags() & Qt::FramelessWindowHint));
    timeline->move(250, 320);
    // Calling the handler directly stands for the window losing the focus. It has to hide the
    // window and store its place, which the next opening then uses.
    timeline->FormDeactivate();
    EXPECT_FALSE(timeline->isVisible());
    EXPECT_EQ(form->settings().timelineLeft, 250);
    EXPECT_EQ(form->settings().timelineTop, 320);
    form->imeline1Click();
    EXPECT_EQ(timeline->pos(), QPoint(250, 320));
    // Its buttons drive the main window: "H" hides it.
    timeline->buttons[8]->click();
    EXPECT_FALSE(timeline->isVisible());
}

// A file with its own text stream takes another subtitle file through "Browse For Subtitle" and
// goes on playing where it was.
TEST(Subtitles, NormalModeLoadsAFileBesideItsOwnTextStream) {
    AppFixture app;
    const QString folder = app.root.filePath(QStringLiteral("subs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString srt = folder + QStringLiteral("/film.srt");
    {
        QFile file(srt);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Long enough for playbin's type finder, which ignores very short files.
        for (int cue = 0; cue < 9; ++cue)
            file.write(QStringLiteral("%1\n00:00:%2,000 --> 00:00:%2,900\nLine %1\n\n")
                           .arg(cue + 1)
                           .arg(cue, 2, 10, QLatin1Char('0'))
                           .toUtf8());
    }
    const QString film = folder + QStringLiteral("/film.mkv");
    // Makes a film with a text stream of its own: 100 pictures at 10 per second give 10 s of
    // video, and the subtitle file is muxed in beside them. %1 is the film to write, %2 the
    // subtitle file to read.
    const QString launch =
        QStringLiteral("videotestsrc num-buffers=100 ! video/x-raw,width=160,height=120,"
                       "framerate=10/1 ! theoraenc ! matroskamux name=mux ! filesink "
                       "location=\"%1\" filesrc location=\"%2\" ! subparse ! "
                       "text/x-raw,format=utf8 ! mux.")
            .arg(film, srt);
    GError *error = nullptr;
    GstElement *maker = gst_parse_launch(launch.toUtf8().constData(), &error);
    ASSERT_TRUE(maker) << (error ? error->message : "");
    ASSERT_NE(gst_element_set_state(maker, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    GstBus *bus = gst_element_get_bus(maker);
    // Starting the pipeline does not wait for its work, so the end is taken from the bus. End of
    // stream means that the film is fully written; the result is null if neither message comes
    // within 30 s, hence the check of done before its type.
    GstMessage *done = gst_bus_timed_pop_filtered(
        bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool made = done && GST_MESSAGE_TYPE(done) == GST_MESSAGE_EOS;
    if (done)
        gst_message_unref(done);
    gst_object_unref(bus);
    // A pipeline has to be in the null state before its last reference goes. The outcome is kept
    // in made and asserted after that, so a failed film does not leave the pipeline running.
    gst_element_set_state(maker, GST_STATE_NULL);
    gst_object_unref(maker);
    ASSERT_TRUE(made);

    TForm1 *form = app.start({film});
    app.showAndSettle();
    ASSERT_TRUE(waitFor([&] { return settledAndPlaying(form); }));
    ASSERT_TRUE(form->graph().seek(3 * 10000000LL));
    app.dialogs.queueFileAnswer(srt);
    form->core().playback().file->BrowseforSubtitle1Click();
    // The file reopens with the subtitles and goes on where it was.
    ASSERT_TRUE(waitFor([&] { return form->graph().isOpening(); }));
    ASSERT_TRUE(waitFor([&] { return !form->graph().isOpening() && playing(form); }));
    EXPECT_TRUE(app.dialogs.messages().isEmpty())
        << app.dialogs.messageTexts().join(u'|').toStdString();
    // Fetched after the reopening, so that the checks look at the pipeline that now has the
    // subtitles.
    GstElement *playbin = form->graph().pipeline();
    ASSERT_TRUE(playbin);
    // The file's own text stream and the loaded one.
    gint textStreams = 0;
    g_object_get(playbin, "n-text", &textStreams, nullptr);
    EXPECT_EQ(textStreams, 2);
    EXPECT_TRUE(playing(form));
    // The film was at 3 s when the subtitles were chosen; 2 s leaves a second of slack and still
    // rules out a restart from the beginning.
    EXPECT_GE(form->graph().currentPosition_100ns(), 2 * 10000000LL);

    // Hide and show reach the text overlay; neither is refused.
    const auto overlayNamed = [&](const char *name) {
        // The pointer is compared with null and not used otherwise, so its reference can be given
        // up before the answer is returned.
        GstElement *found = gst_bin_get_by_name(GST_BIN(playbin), name);
        if (found)
            gst_object_unref(found);
        return found != nullptr;
    };
    EXPECT_TRUE(overlayNamed("suboverlay"));
    const auto textFlag = [&] {
        // Reads the property anew on each call, because the hide and show commands change it in
        // between, and looks at the one bit while ignoring the others.
        guint flags = 0;
        g_object_get(playbin, "flags", &flags, nullptr);
        return (flags & 0x4) != 0; // playbin's "text"
    };
    form->core().playback().file->HideSubtitle1Click();
    EXPECT_FALSE(textFlag());
    form->core().playback().file->ShowSubtitle1Click();
    EXPECT_TRUE(textFlag());
    EXPECT_TRUE(app.dialogs.messages().isEmpty());
}
