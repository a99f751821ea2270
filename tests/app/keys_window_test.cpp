#include "support/app_fixture.h"
#include "support/clips.h"
#include "support/xvfb.h"

#include "app/keycommands.h"
#include "app/secondarywindows.h"
#include "app/shortcutswindow.h"
#include "core/keyboard.h"
#include "core/playercore.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#ifdef ZUV_HAVE_X11
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

using namespace zuv;
using namespace zuv::test;
using namespace Qt::StringLiterals;

namespace {

struct Shown {
    Shown() {
        form = app.start();
        if (!form)
            return;
        windows = SecondaryWindows::create(form);
        app.showAndSettle();
    }
    AppFixture app;
    TForm1 *form = nullptr;
    SecondaryWindows windows;
};

} // namespace

// The list of shortcuts is the fixed text; only OK closes the window.
TEST(ShortcutsWindow, FixedTextAndOnlyOkCloses) {
    Shown w;
    ASSERT_TRUE(w.form);
    TForm2 &shortcuts = *w.windows.Form2;
    w.form->commands().run(u"Shortcuts1"_s);
    EXPECT_TRUE(shortcuts.isVisible());
    EXPECT_EQ(shortcuts.windowTitle(), u"ZUV Player Shortcuts"_s);
    const QStringList lines = shortcuts.Memo1->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 61);
    EXPECT_EQ(lines.at(0), u"These are the ZUV Player keyboard shortcuts:"_s);
    EXPECT_EQ(lines.at(1), QString());
    EXPECT_EQ(lines.at(17), u"CTRL+\\ - Toggle Mute Sound"_s);
    EXPECT_EQ(lines.at(22), QString());
    EXPECT_EQ(lines.at(25), u"0.. 9 - Change to channel number"_s);
    EXPECT_EQ(lines.last(), u"Right Arrow - Step Forward / Channel Up"_s);
    EXPECT_TRUE(shortcuts.Memo1->isReadOnly());
    QTest::keyClick(&shortcuts, Qt::Key_Escape);
    EXPECT_TRUE(shortcuts.isVisible());
    shortcuts.OkButton->click();
    EXPECT_FALSE(shortcuts.isVisible());
}

// Keys pressed on the window's controls go through the key table first; the sliders and boxes
// do not act on them as well.
TEST(KeysWindow, ControlsLeaveKeysToTheWindow) {
    Shown w;
    ASSERT_TRUE(w.form);
    MainWindowUi &ui = w.form->ui;
    QStringList ran;
    for (const char *id : {"Pause1", "Play1"})
        w.form->commands().bind(QString::fromLatin1(id),
                                [&ran, id] { ran << QString::fromLatin1(id); });

    ui.SoundLevel->setValue(5000);
    QTest::keyClick(ui.SoundLevel, Qt::Key_Right);
    QTest::keyClick(ui.SoundLevel, Qt::Key_Up);
    EXPECT_EQ(ui.SoundLevel->value(), 5000);
    QTest::keyClick(ui.SoundLevel, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(ui.SoundLevel->value(), 5100);

    const bool autoSd = ui.CheckBox2->isChecked();
    QTest::keyClick(ui.CheckBox2, Qt::Key_Space);
    EXPECT_EQ(ui.CheckBox2->isChecked(), autoSd);
    EXPECT_EQ(ran, QStringList{u"Pause1"_s});
    QTest::keyClick(w.form, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(ran, (QStringList{u"Pause1"_s, u"Play1"_s}));

    // K ticks the box and "Enabled" together.
    QTest::keyClick(ui.CheckBox2, Qt::Key_K);
    EXPECT_NE(ui.CheckBox2->isChecked(), autoSd);
    EXPECT_EQ(w.form->commands().isChecked(u"AutoShutdown1"_s), !autoSd);
    // A control that ignores the key hands it up to its parents: it still counts once.
    QTest::keyClick(ui.Label3, Qt::Key_K);
    EXPECT_EQ(ui.CheckBox2->isChecked(), autoSd);
}

// Alt+P: a message before any file; with a file the on-screen memo shows its path, an empty
// line and the description, and a second Alt+P hides and empties it.
TEST(KeysWindow, OnScreenFileInformation) {
    Shown w;
    ASSERT_TRUE(w.form);
    QTest::keyClick(w.form, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(w.app.dialogs.messageTexts(), QStringList{u"Please open a file first..."_s});
    // The keys come up while the box waits; the press the playlist left goes on to its parents
    // after the box, and still counts once.
    w.app.dialogs.clear();
    QWidget *playlist = w.form->ui.ListBox1;
    w.app.dialogs.setMessageHook([playlist](const QString &) {
        QTest::keyRelease(playlist, Qt::Key_P, Qt::AltModifier);
        QTest::keyRelease(playlist, Qt::Key_Alt);
    });
    QTest::keyPress(playlist, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(w.app.dialogs.messageTexts(), QStringList{u"Please open a file first..."_s});
    w.app.dialogs.setMessageHook({});

    const QString file = clip(ClipKind::VideoWithAudio);
    ASSERT_TRUE(playFileAndWait(w.form, file));
    QPlainTextEdit &memo = *w.form->ui.Memo2;
    QTest::keyClick(w.form, Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(memo.isVisible());
    EXPECT_EQ(memo.height(), 900);
    // The summary follows once the file has been described.
    ASSERT_TRUE(waitFor([&] { return memo.toPlainText().contains(u"Video Compressor: "_s); }));
    const QStringList lines = memo.toPlainText().split(u'\n');
    ASSERT_GT(lines.size(), 2);
    EXPECT_EQ(lines.at(0), w.form->currentFile());
    EXPECT_EQ(lines.at(1), QString());
    QTest::keyClick(w.form, Qt::Key_P, Qt::AltModifier);
    EXPECT_FALSE(memo.isVisible());
    EXPECT_TRUE(memo.toPlainText().isEmpty());
}

#ifdef ZUV_HAVE_X11
namespace {

// Runs the named test again in a child of this binary on a private X server; true when this
// process is that child.
bool onXvfb(const char *filter) {
    if (qEnvironmentVariableIsSet("ZUV_XVFB_CHILD"))
        return true;
    if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty()) {
        ADD_FAILURE() << "xdotool is needed (scripts/setup-debian.sh installs it)";
        return false;
    }
    XvfbServer x;
    EXPECT_TRUE(x.isRunning());
    if (!x.isRunning())
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ZUV_XVFB_CHILD"_s, u"1"_s);
    env.insert(u"DISPLAY"_s, x.display());
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter="_s + QString::fromLatin1(filter)});
    EXPECT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    return false;
}

} // namespace

// The window grabs its hot keys from the X server; a combination another program holds stays
// unregistered (and logged), the others reach their commands.
TEST(GlobalHotKeys, GrabbedUnlessAnotherProgramHoldsTheKey) {
    if (!onXvfb("GlobalHotKeys.GrabbedUnlessAnotherProgramHoldsTheKey"))
        return;
    Display *other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    const KeyCode f3 = XKeysymToKeycode(other, XK_F3);
    for (unsigned int lock :
         {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XGrabKey(other, f3, ControlMask | lock, DefaultRootWindow(other), True, GrabModeAsync,
                 GrabModeAsync);
    XSync(other, False);

    Shown w;
    ASSERT_TRUE(w.form);
    const QList<int> ids = w.form->keys().hotKeyIds();
    ASSERT_EQ(ids.size(), hotKeyRows().size());
    for (int row = 0; row < ids.size(); ++row) {
        const bool held = QString::fromLatin1(hotKeyRows().at(row).control) == u"HotKey4"_s;
        EXPECT_EQ(ids.at(row) == 0, held) << hotKeyRows().at(row).control;
    }
    EXPECT_TRUE(w.form->log().lines().contains(u"hot key ctrl+f3 not registered"_s));

    QStringList ran;
    for (const char *id : {"Play1", "Pause1"})
        w.form->commands().bind(QString::fromLatin1(id),
                                [&ran, id] { ran << QString::fromLatin1(id); });
    QProcess tool;
    tool.start(u"xdotool"_s, {u"key"_s, u"ctrl+F2"_s, u"ctrl+F3"_s});
    ASSERT_TRUE(waitFor([&] { return tool.state() == QProcess::NotRunning; }, 10000));
    ASSERT_TRUE(waitFor([&] { return !ran.isEmpty(); }, 5000));
    waitFor([] { return false; }, 300);
    EXPECT_EQ(ran, QStringList{u"Play1"_s});
    XCloseDisplay(other);
}
#endif
