#include "support/app_fixture.h"
#include "support/clips.h"

#include "app/secondarywindows.h"
#include "app/toolcommands.h"
#include "app/urldialog.h"
#include "tools/languagepack.h"

#include "core/startup.h"
#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace zuv;
using namespace zuv::test;

namespace {

constexpr qint64 kSecond = 10000000LL;

bool itemVisible(TForm1 *form, const QString &name) {
    if (auto *menu = form->findChild<QMenu *>(name))
        return menu->menuAction()->isVisible();
    return form->ui.action(name)->isVisible();
}

QStringList attachedNames(TForm1 *form) {
    QStringList names;
    for (FilterPlaceholder *filter : form->graph().attachedFilters())
        names.append(filter->name());
    names.sort();
    return names;
}

} // namespace

TEST(Transport, StopLeavesTheFirstFramePausedAtZero) {
    AppFixture app;
    TForm1 *form = app.start({clip(ClipKind::VideoWithAudio)});
    ASSERT_TRUE(form);
    app.showAndSettle();
    ASSERT_TRUE(waitFor([&] { return playing(form); }));
    ASSERT_TRUE(waitFor([&] { return form->graph().currentPosition_100ns() > kSecond; }));

    form->SpeedButton3Click();
    EXPECT_EQ(form->source().playState(), PlayState::Paused);
    EXPECT_EQ(form->graph().state(), GraphState::Paused);
    EXPECT_LT(form->graph().currentPosition_100ns(), kSecond / 2);
    EXPECT_EQ(form->ui.Panel2->text(), QStringLiteral("Stopped"));
    EXPECT_TRUE(form->ui.Panel2->isVisibleTo(form));
    EXPECT_EQ(form->ui.statusPanel[0]->text(), QStringLiteral("Stopped"));

    // Play again shows "Playing" in the panel without changing its visibility.
    form->SpeedButton1Click();
    EXPECT_TRUE(playing(form));
    EXPECT_EQ(form->ui.Panel2->text(), QStringLiteral("Playing"));
}

TEST(Transport, ToggleReleaseTakesBackAtTheSamePositionAndState) {
    for (const bool wasPlaying : {true, false}) {
        SCOPED_TRACE(wasPlaying ? "playing" : "paused");
        AppFixture app;
        TForm1 *form = app.start({clip(ClipKind::Long40Min)});
        app.showAndSettle();
        ASSERT_TRUE(waitFor([&] { return playing(form); }));
        const qint64 fiveMinutes = 300 * kSecond;
        ASSERT_TRUE(form->graph().seek(fiveMinutes));
        if (!wasPlaying)
            form->SpeedButton2Click();

        form->ui.action(QStringLiteral("togglecapture"))->setChecked(true);
        form->ToggleCaptureClick();
        EXPECT_FALSE(form->ui.action(QStringLiteral("Play1"))->isEnabled());
        EXPECT_EQ(form->source().playState(), PlayState::Paused);
        EXPECT_EQ(form->graph().duration_100ns(), 0); // the file was let go

        form->ui.action(QStringLiteral("togglecapture"))->setChecked(false);
        form->ToggleCaptureClick();
        EXPECT_TRUE(form->ui.action(QStringLiteral("Play1"))->isEnabled());
        // The file opens again and settles before the seek back.
        EXPECT_TRUE(waitFor([&] {
            return std::abs(form->graph().currentPosition_100ns() - fiveMinutes) < 2 * kSecond;
        }));
        EXPECT_EQ(form->source().playState(), wasPlaying ? PlayState::Playing : PlayState::Paused);
        EXPECT_EQ(form->source().mode(), SourceMode::Normal);
    }
}

TEST(Transport, NothingPlayedYet) {
    AppFixture app;
    TForm1 *form = app.start();
    app.showAndSettle();
    // Release with nothing ever played does nothing.
    form->ui.action(QStringLiteral("togglecapture"))->setChecked(true);
    form->ToggleCaptureClick();
    EXPECT_TRUE(form->ui.action(QStringLiteral("Play1"))->isEnabled());
    // Pause acts as Play, which asks for a file when there is no playlist and no resume entry.
    form->SpeedButton2Click();
    ASSERT_EQ(app.dialogs.fileDialogs().size(), 1);
    EXPECT_TRUE(app.dialogs.fileDialogs()[0].options.filter.startsWith(
        QStringLiteral("Media Files|*.AVI;")));
    EXPECT_EQ(form->source().mode(), SourceMode::None);
}

TEST(FilterCleanup, EachModeShowsItsItemsAndAttachesItsFilters) {
    struct Case {
        SourceMode mode;
        QStringList visible;
        QStringList attached;
        GraphMode graphMode;
    };
    const QStringList file = {
        QStringLiteral("Repeat1"),          QStringLiteral("AutoResume1"),
        QStringLiteral("AutoResume2"),      QStringLiteral("FileProprieties1"),
        QStringLiteral("FileProprieties2"), QStringLiteral("ShowOSD1"),
        QStringLiteral("Subtitles1"),       QStringLiteral("Subtitles2"),
        QStringLiteral("imeline1")};
    const QStringList custom = {QStringLiteral("Devices3"), QStringLiteral("ApplyDeinterlace1")};
    const QStringList fm = {QStringLiteral("Devices"),
                            QStringLiteral("Devices2"),
                            QStringLiteral("CaptureView1"),
                            QStringLiteral("AudioOptions1"),
                            QStringLiteral("SilentChannelChange1"),
                            QStringLiteral("Mute1")};
    const QStringList tv = fm + QStringList{QStringLiteral("BroadcastingOptions1"),
                                            QStringLiteral("ChannelSetup1"),
                                            QStringLiteral("ChannelSetup2"),
                                            QStringLiteral("OSDChannelNames1"),
                                            QStringLiteral("Channels1"),
                                            QStringLiteral("RecallChannel1"),
                                            QStringLiteral("CaptureOptions1")};
    const QList<Case> cases = {
        {SourceMode::Normal, file, {}, GraphMode::Normal},
        {SourceMode::Custom,
         file + custom,
         {QStringLiteral("AudioRender"), QStringLiteral("FileSource"),
          QStringLiteral("vobsubfilter")},
         GraphMode::Capture},
        {SourceMode::Tv, tv, {QStringLiteral("VideoFilter")}, GraphMode::Capture},
        {SourceMode::Fm, fm, {QStringLiteral("VideoFilter")}, GraphMode::Capture},
        {SourceMode::BcastPrev,
         tv,
         {QStringLiteral("ASFWriter1"), QStringLiteral("AudioFilter"),
          QStringLiteral("VideoFilter")},
         GraphMode::Capture},
        {SourceMode::Url, {}, {}, GraphMode::Capture},
        {SourceMode::Dvd, {}, {}, GraphMode::Dvd},
        {SourceMode::FromFile,
         {QStringLiteral("BroadcastingOptions1")},
         {QStringLiteral("ASFWriter1"), QStringLiteral("FileSource")},
         GraphMode::Capture},
        {SourceMode::FromDesktop,
         {QStringLiteral("BroadcastingOptions1"), QStringLiteral("Devices2")},
         {QStringLiteral("ASFWriter1"), QStringLiteral("AudioFilter"),
          QStringLiteral("PushSource")},
         GraphMode::Capture},
    };
    QStringList every = file + custom + tv;
    every.removeDuplicates();

    AppFixture app;
    TForm1 *form = app.start();
    for (const Case &c : cases) {
        SCOPED_TRACE(sourceModeText(c.mode).toStdString());
        ASSERT_TRUE(form->FilterCleanup(c.mode));
        form->source().setMode(c.mode);
        EXPECT_EQ(form->graph().mode(), c.graphMode);
        EXPECT_TRUE(form->graph().isActive());
        QStringList attached = c.attached;
        attached.sort();
        EXPECT_EQ(attachedNames(form), attached);
        for (const QString &name : every)
            EXPECT_EQ(itemVisible(form, name), c.visible.contains(name)) << name.toStdString();
        EXPECT_EQ(form->ui.SoundLevel2->isVisibleTo(form), isTvMode(c.mode));

        // Leaving with no target hides the mode's items and lets its filters go; the mode
        // itself is kept.
        ASSERT_TRUE(form->FilterCleanup(SourceMode::None));
        EXPECT_EQ(form->source().mode(), c.mode);
        EXPECT_EQ(form->source().playState(), PlayState::Stopped);
        for (const QString &name : every)
            EXPECT_FALSE(itemVisible(form, name)) << name.toStdString();
        EXPECT_TRUE(attachedNames(form).isEmpty()) << attachedNames(form).join(u',').toStdString();
    }
}

TEST(Shutdown, SettingsDebugLogAndTerminate) {
    AppFixture app;
    // "Terminate" saves nothing.
    app.start();
    app.showAndSettle();
    app.form->erminate1Click();
    app.form.reset();
    app.reopenRegistry();
    EXPECT_FALSE(app.registry->keyExists(Hive::CurrentUser, settingsKeyPath()));

    // A normal exit on a first run writes every value; dev.txt only in Debugging Mode.
    const QString devTxt = app.programFile(QStringLiteral("dev.txt"));
    app.start();
    app.showAndSettle();
    app.close();
    EXPECT_FALSE(QFile::exists(devTxt));
    app.reopenRegistry();
    const QString key = settingsKeyPath() + QLatin1Char('\\');
    EXPECT_EQ(ReadRegText(*app.registry, Hive::CurrentUser, key + QStringLiteral("VALUE0")),
              QStringLiteral("0.66"));
    EXPECT_EQ(decodeRegDword(*ReadRegValue(*app.registry, Hive::CurrentUser,
                                           key + QStringLiteral("VALUE27"), RegType::Dword)),
              0u);

    qint64 lastSize = 0;
    for (int run = 1; run <= 2; ++run) {
        TForm1 *form = app.start();
        ASSERT_TRUE(form);
        EXPECT_FALSE(form->firstRun());
        app.showAndSettle();
        form->ui.action(QStringLiteral("DebuggingMode1"))->setChecked(true);
        app.close();
        QFile file(devTxt);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        EXPECT_GT(text.size(), lastSize);
        lastSize = text.size();
        EXPECT_EQ(text.count("ZUV Player debug log"), run);
        EXPECT_EQ(text.count("session terminated, over and out!\r\n"), run);
        EXPECT_TRUE(text.endsWith(QString(47, u'-').toLatin1() + "\r\n \r\n"));
    }
}

// Files play at the volume they were last played at; a first run that plays none leaves them
// at full volume, not at the slider's resting 0.
TEST(Shutdown, FileVolumeIsOneAFileWasPlayedAt) {
    AppFixture app;
    const auto storedVolume = [&] {
        app.reopenRegistry();
        return decodeRegDword(*ReadRegValue(*app.registry, Hive::CurrentUser,
                                            settingsKeyPath() + QStringLiteral("\\VALUE97"),
                                            RegType::Dword));
    };
    app.start();
    app.showAndSettle();
    app.close();
    EXPECT_EQ(storedVolume(), quint32(FilterGraph::MaxVolume));

    const QString file = clip(ClipKind::VideoWithAudio);
    for (const int volume : {int(FilterGraph::MaxVolume), 4000}) {
        TForm1 *form = app.start();
        ASSERT_TRUE(form);
        app.showAndSettle();
        ASSERT_TRUE(playFileAndWait(form, file));
        EXPECT_EQ(form->core().fileVolume(), volume);
        EXPECT_EQ(form->ui.SoundLevel->value(), volume);
        form->ui.SoundLevel->setValue(4000);
        app.close();
        EXPECT_EQ(storedVolume(), 4000u);
    }
}

TEST(Shutdown, ResumePositionOfALongFile) {
    AppFixture app;
    const QString film = clip(ClipKind::Long40Min);
    TForm1 *form = app.start({film});
    app.showAndSettle();
    ASSERT_TRUE(waitFor([&] { return playing(form); }));
    ASSERT_TRUE(form->graph().seek(720 * kSecond));
    app.close();
    app.reopenRegistry();
    EXPECT_EQ(ReadRegText(*app.registry, Hive::CurrentUser,
                          settingsSubKeyPath(QStringLiteral("Names\\1"))),
              film);
    const qint64 stored = ReadRegText(*app.registry, Hive::CurrentUser,
                                      settingsSubKeyPath(QStringLiteral("Positions\\1")))
                              ->toLongLong();
    EXPECT_NEAR(double(stored), 720.0 * kSecond, 2.0 * kSecond);

    // The next start offers it under Sources > File and keeps it as the last file.
    form = app.start();
    EXPECT_EQ(form->lastFile(), film);
    EXPECT_EQ(form->ui.File2->actions().last()->text(), film);
}

TEST(StartStuff, CommandLineAndAutorun) {
    {
        AppFixture app;
        app.start({QStringLiteral("/?")});
        app.showAndSettle();
        ASSERT_EQ(app.dialogs.messageTexts(), QStringList{commandLineHelpText()});
        EXPECT_EQ(app.form->source().mode(), SourceMode::None);
    }
    {
        AppFixture app;
        app.start({QStringLiteral("/t"), QStringLiteral("Pro"), QStringLiteral("TV")});
        app.showAndSettle();
        EXPECT_EQ(app.form->startupChannelName(), QStringLiteral("Pro TV"));
    }
    {
        AppFixture app; // a name that is no file still goes to file playback, which reports it
        app.start({QStringLiteral("/no/such/film.avi")});
        app.showAndSettle();
        // Opening runs on after the start-up steps, and its failure comes when it comes.
        EXPECT_TRUE(waitFor([&app] { return !app.dialogs.messageTexts().isEmpty(); }));
        EXPECT_EQ(app.dialogs.messageTexts(),
                  QStringList{QStringLiteral("Unable to open specified file...")});
        // The name is spent: the next Open asks for a file.
        EXPECT_TRUE(app.form->commands().trigger(QStringLiteral("Open1")));
        EXPECT_EQ(app.dialogs.fileDialogs().size(), 1);
    }
    {
        AppFixture app; // no argument, no autorun file: nothing is opened
        app.start();
        app.showAndSettle();
        EXPECT_EQ(app.form->source().mode(), SourceMode::None);
        EXPECT_TRUE(app.dialogs.messages().isEmpty());
        EXPECT_TRUE(app.dialogs.fileDialogs().isEmpty());
    }
    {
        AppFixture app; // autorun.inf names a file relative to the program folder
        const QString film = clip(ClipKind::VideoWithAudio);
        ASSERT_TRUE(QFile::copy(film, app.programFile(QStringLiteral("film.mkv"))));
        QFile inf(app.programFile(QStringLiteral("autorun.inf")));
        ASSERT_TRUE(inf.open(QIODevice::WriteOnly));
        inf.write("[PlayZUV]\r\nfile=film.mkv\r\n");
        inf.close();
        TForm1 *form = app.start();
        app.showAndSettle();
        EXPECT_TRUE(waitFor([&] { return playing(form); }));
        EXPECT_EQ(form->currentFile(), app.programFile(QStringLiteral("film.mkv")));
    }
    {
        AppFixture app; // the components installer runs first; the film opens once it has ended
        ASSERT_TRUE(QFile::copy(clip(ClipKind::VideoWithAudio),
                                app.programFile(QStringLiteral("film.mkv"))));
        const QString marker = app.programFile(QStringLiteral("installed"));
        QFile installer(app.programFile(QStringLiteral("zuvcomp")));
        ASSERT_TRUE(installer.open(QIODevice::WriteOnly));
        installer.write("#!/bin/sh\nsleep 1\ntouch \"" + marker.toUtf8() + "\"\n");
        installer.close();
        installer.setPermissions(installer.permissions() | QFileDevice::ExeOwner);
        QFile inf(app.programFile(QStringLiteral("autorun.inf")));
        ASSERT_TRUE(inf.open(QIODevice::WriteOnly));
        inf.write("[PlayZUV]\r\nfile=film.mkv\r\n[AutoInstallFilters]\r\nusezuvcomp=1\r\n");
        inf.close();
        TForm1 *form = app.start();
        form->show();
        ASSERT_TRUE(waitFor([&] { return form->startupFinished(); }, 15000));
        EXPECT_TRUE(QFile::exists(marker));
        EXPECT_TRUE(waitFor([&] { return playing(form); }));
        EXPECT_EQ(form->currentFile(), app.programFile(QStringLiteral("film.mkv")));
    }
}

// The close sequence keeps the window for its waits, then closes it with the graph let go.
TEST(Shutdown, TheWindowClosesOnceItsWaitsHavePassed) {
    AppFixture app;
    TForm1 *form = app.start({clip(ClipKind::VideoWithAudio)});
    app.showAndSettle();
    ASSERT_TRUE(waitFor([&] { return playing(form); }));
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ZUV Player is closing ..."));
    ASSERT_TRUE(waitFor([&] { return !form->isVisible(); }));
    EXPECT_EQ(form->source().playState(), PlayState::Stopped);
    EXPECT_FALSE(form->ui.menu(QStringLiteral("Subtitles1"))->menuAction()->isVisible());
    EXPECT_EQ(form->source().mode(), SourceMode::Normal);
}

TEST(Startup, DecliningTheRecoveryQuestionEndsBeforeAnyWindow) {
    AppFixture app;
    WriteRegText(*app.registry, Hive::CurrentUser, settingsKeyPath() + QStringLiteral("\\VALUE0"),
                 QStringLiteral("0.66"));
    app.dialogs.queueAnswer(false);
    EXPECT_EQ(app.start(), nullptr);
    EXPECT_EQ(app.registry->values(Hive::CurrentUser, settingsKeyPath()).size(), 1);
}

// The Open From URL dialog puts the English texts back each time it shows; the active language
// then takes them over again.
TEST(Language, OpenFromUrlTakesItsCaptionFromTheLanguageWhenShown) {
    AppFixture app;
    TForm1 *form = app.start();
    ASSERT_NE(form, nullptr);
    const SecondaryWindows windows = SecondaryWindows::create(form);
    Q_UNUSED(windows);
    form->tools().languageTexts().setText(LanguageDialog::OpenUrl,
                                          QStringLiteral("ZUV Player Open From URL"),
                                          QStringLiteral("ZUV Player Adresse öffnen"));
    form->tools().Url1Click();
    auto *dialog = form->findChild<TForm4 *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ZUV Player Adresse öffnen"));
    dialog->hide();
    form->tools().Url1Click();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ZUV Player Adresse öffnen"));
}
