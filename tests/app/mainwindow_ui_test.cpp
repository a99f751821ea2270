#include "app/mainwindow_ui.h"
#include "app/secondarywindows.h"
#include "core/commandtable.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSet>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

using namespace Qt::StringLiterals;

namespace zuv {
namespace {

class MainWindowUiTest : public ::testing::Test {
protected:
    void SetUp() override { ui.setupUi(&window, commands); }

    CommandTable commands;
    QMainWindow window;
    MainWindowUi ui;
};

struct ItemCase {
    QString name;
    QString menu;
    QString caption;
    bool checkable;
    bool visible;
    bool checked;
    bool enabled;
};

TEST_F(MainWindowUiTest, MenuItemsStartInTheirDesignedState) {
    const ItemCase cases[] = {
        {u"Open1"_s, u"File2"_s, u"Browse..."_s, false, true, false, true},
        {u"Expert1"_s, u"File1"_s, u"Custom ..."_s, false, true, false, true},
        {u"Capture1"_s, u"File1"_s, u"TV Mode"_s, false, true, false, false},
        {u"Radio1"_s, u"File1"_s, u"FM Mode"_s, false, true, false, false},
        {u"Broadcast1"_s, u"Broadcast2"_s, u"From TV"_s, false, true, false, false},
        {u"FromDesktop1"_s, u"Broadcast2"_s, u"From Desktop"_s, false, true, false, true},
        {u"erminate1"_s, u"File1"_s, u"Terminate"_s, false, true, false, true},
        {u"Devices"_s, u"View1"_s, u"Video Hardware Setup"_s, false, false, false, true},
        {u"Devices3"_s, u"View1"_s, u"Audio Renderer"_s, false, false, false, true},
        {u"Overlay1"_s, u"Renderer1"_s, u"DSWindowEx"_s, true, true, true, true},
        {u"VMR1"_s, u"Renderer1"_s, u"VMR9"_s, true, true, false, true},
        {u"ChannelSetup1"_s, u"View1"_s, u"Channel Setup"_s, false, false, false, true},
        {u"Repeat1"_s, u"Options1"_s, u"Repeat"_s, true, false, false, true},
        {u"AutoResume1"_s, u"Options1"_s, u"Offer Auto Resume"_s, true, false, true, true},
        {u"FileProprieties1"_s, u"Options1"_s, u"File Properties"_s, false, false, false, true},
        {u"SilentChannelChange1"_s, u"Options1"_s, u"Enhanced Audio Mode"_s, true, false, false,
         true},
        {u"AutoShutdown1"_s, u"AutoShutdown2"_s, u"Enabled"_s, true, true, false, true},
        {u"In2hours1"_s, u"AutoShutdown2"_s, u"In 2 hours"_s, true, true, false, true},
        {u"LetterBox1"_s, u"AspectRatio1"_s, u"Letter Box (16:9)"_s, true, true, true, true},
        {u"Elapsed1"_s, u"ShowOSD1"_s, u"Elapsed"_s, true, true, false, true},
        {u"Remaining1"_s, u"ShowOSD1"_s, u"Remaining"_s, true, true, true, true},
        {u"ShowOSD1"_s, u"View2"_s, u"Time Settings"_s, false, false, false, true},
        {u"FadeInAtStart1"_s, u"View2"_s, u"Fade In When Starting"_s, true, true, true, true},
        {u"OSDChannelNames1"_s, u"View2"_s, u"OSD Channel Names"_s, true, false, true, true},
        {u"fs"_s, u"View2"_s, u"Show Marlowen Logo"_s, true, true, false, true},
        {u"DebuggingMode1"_s, u"ools1"_s, u"Debugging Mode"_s, true, true, false, true},
        {u"Subtitles1"_s, u"ools1"_s, u"Subtitles"_s, false, false, false, true},
        {u"lastart"_s, u"AutoUpdate1"_s, u"Check For New Versions at StartUp"_s, true, true, false,
         true},
        {u"autodownload"_s, u"AutoUpdate1"_s, u"Auto Download and Launch New Version"_s, true, true,
         false, false},
        {u"English1"_s, u"Language1"_s, u"English"_s, false, true, false, true},
        {u"togglecapture"_s, u"PopupMenu1"_s, u"Release Video"_s, true, true, false, true},
        {u"ColorControl1"_s, u"PopupMenu1"_s, u"Image Settings"_s, false, true, false, false},
        {u"DVDControls1"_s, u"PopupMenu1"_s, u"DVD Controls"_s, false, false, false, true},
        {u"RootMenu1"_s, u"DVDControls1"_s, u"Root Menu"_s, false, true, false, true},
        {u"imeline1"_s, u"PopupMenu1"_s, u"Timeline"_s, false, false, false, true},
        {u"Mute1"_s, u"PopupMenu1"_s, u"Mute"_s, true, false, false, true},
        {u"StayOnTop1"_s, u"PopupMenu1"_s, u"Stay On Top"_s, true, true, false, true},
        {u"SendToTray1"_s, u"PopupMenu1"_s, u"Send To Tray"_s, false, true, false, true},
        {u"ShowMainWindow1"_s, u"PopupMenu1"_s, u"Restore Main Window"_s, false, false, false,
         true},
        {u"Exit2"_s, u"PopupMenu1"_s, u"Exit"_s, false, true, false, true},
        {u"Clear1"_s, u"PopupMenu2"_s, u"Clear"_s, false, true, false, true},
        {u"Edit1"_s, u"PopupMenu3"_s, u"Edit"_s, false, true, false, true},
    };
    for (const ItemCase &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QAction *action = ui.action(c.name);
        ASSERT_NE(action, nullptr);
        auto *menu = window.findChild<QMenu *>(c.menu);
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->actions().contains(action));
        EXPECT_EQ(action->text(), c.caption);
        EXPECT_EQ(action->isCheckable(), c.checkable);
        EXPECT_EQ(action->isVisible(), c.visible);
        EXPECT_EQ(action->isChecked(), c.checked);
        if (c.visible) { // a hidden action always reports itself disabled
            EXPECT_EQ(action->isEnabled(), c.enabled);
        }
    }
}

TEST_F(MainWindowUiTest, ActionNamesAreUnique) {
    QSet<QString> seen;
    for (QAction *action : window.findChildren<QAction *>()) {
        if (action->objectName().isEmpty())
            continue;
        EXPECT_FALSE(seen.contains(action->objectName())) << action->objectName().toStdString();
        seen.insert(action->objectName());
    }
    EXPECT_GT(seen.size(), 100); // the scan reached the menus
}

TEST_F(MainWindowUiTest, RadioItemsExcludeEachOther) {
    const QList<QList<QAction *>> groups = {
        {ui.action(QStringLiteral("Stretched1")), ui.action(QStringLiteral("LetterBox1")),
         ui.action(QStringLiteral("Crop1"))},
        {ui.action(QStringLiteral("Overlay1")), ui.action(QStringLiteral("VMR1"))},
        {ui.action(QStringLiteral("Elapsed1")), ui.action(QStringLiteral("Remaining1"))},
        {ui.action(QStringLiteral("In15mins1")), ui.action(QStringLiteral("In30mins1")),
         ui.action(QStringLiteral("In1hour1")), ui.action(QStringLiteral("In2hours1"))},
    };
    for (const QList<QAction *> &group : groups) {
        for (QAction *chosen : group) {
            chosen->trigger();
            for (QAction *other : group)
                EXPECT_EQ(other->isChecked(), other == chosen) << other->objectName().toStdString();
        }
    }
}

TEST_F(MainWindowUiTest, ButtonsCarryHintsAndGlyphsAndFormOneRow) {
    struct ButtonCase {
        QToolButton *button;
        QString hint;
        int glyph; // -1: a letter instead of a glyph
        int column;
    };
    const ButtonCase cases[] = {
        {ui.SpeedButton16, u"TV Mode"_s, -1, 0},
        {ui.SpeedButton10, u"FM Mode"_s, -1, 1},
        {ui.SpeedButton9, u"Broadcast TV"_s, -1, 2},
        {ui.SpeedButton8, u"Open Video File"_s, 13, 3},
        {ui.SpeedButton1, u"Play"_s, 3, 4},
        {ui.SpeedButton2, u"Pause"_s, 2, 5},
        {ui.SpeedButton3, u"Stop"_s, 4, 6},
        {ui.SpeedButton6, u"Previus Track"_s, 0, 7},
        {ui.SpeedButton11, u"Slow Playback Rate"_s, 1, 8},
        {ui.SpeedButton14, u"Normal Playback Rate"_s, 10, 9},
        {ui.SpeedButton12, u"Fast Playback Rate"_s, 5, 10},
        {ui.SpeedButton7, u"Next Track"_s, 6, 11},
        {ui.SpeedButton4, u"Toggle Fullscreen"_s, 9, 12},
        {ui.SpeedButton13, u"Toggle Desktop View"_s, 8, 13},
        {ui.SpeedButton15, u"Small Window"_s, 7, 14},
        {ui.SpeedButton5, u"Image Settings"_s, 11, 15},
    };
    ASSERT_GE(ui.ImageList1.size(), 13);
    for (const ButtonCase &c : cases) {
        ASSERT_NE(c.button, nullptr);
        SCOPED_TRACE(c.button->objectName().toStdString());
        EXPECT_EQ(c.button->toolTip(), c.hint);
        EXPECT_EQ(ui.buttonRow[c.column], c.button);
        if (c.glyph >= 0)
            EXPECT_EQ(c.button->icon().cacheKey(), ui.ImageList1.at(c.glyph).cacheKey());
        else
            EXPECT_FALSE(c.button->text().isEmpty());
    }
    for (size_t i = 1; i < ui.buttonRow.size(); ++i)
        EXPECT_GT(ui.buttonRow[i]->x(), ui.buttonRow[i - 1]->x());
}

// Whether the image has a fully opaque pixel of this colour.
bool drawsIn(const QImage &image, const QColor &colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// Under a dark style the glyphs are as light as the style's button texts, and a disabled button
// shows its glyph in the disabled text colour; nothing is drawn in a colour of its own.
TEST_F(MainWindowUiTest, GlyphsAreDrawnInThePalettesButtonTextColour) {
    const QPalette saved = QGuiApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, QColor(238, 238, 238));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    QPalette light;
    light.setColor(QPalette::Button, QColor(239, 239, 239));
    light.setColor(QPalette::ButtonText, QColor(0, 0, 0));
    light.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(160, 160, 160));
    for (const QPalette &palette : {dark, light}) {
        QApplication::setPalette(palette);
        const QColor text = palette.color(QPalette::Active, QPalette::ButtonText);
        SCOPED_TRACE(text.name().toStdString());
        for (qsizetype glyph = 0; glyph < ui.ImageList1.size(); ++glyph)
            EXPECT_TRUE(drawsIn(ui.ImageList1[glyph].pixmap(32, 32).toImage(), text)) << glyph;
        // As the buttons draw them: the play button enabled, image settings disabled.
        EXPECT_TRUE(drawsIn(ui.SpeedButton1->grab().toImage(), text));
        EXPECT_FALSE(ui.SpeedButton5->isEnabled());
        EXPECT_TRUE(drawsIn(ui.SpeedButton5->icon().pixmap(32, 32, QIcon::Disabled).toImage(),
                            palette.color(QPalette::Disabled, QPalette::ButtonText)));
    }
    QApplication::setPalette(saved);
}

TEST_F(MainWindowUiTest, ButtonPanelControlsNeitherOverlapNorLeaveTheWindow) {
    QList<QWidget *> shown;
    for (QWidget *child : ui.Panel1->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(&window) && !child->size().isEmpty())
            shown.append(child);
    ASSERT_GE(shown.size(), 20);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i]->objectName().toStdString());
        EXPECT_GE(shown[i]->x(), 0);
        EXPECT_LE(shown[i]->geometry().right(), window.width() - 1);
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                << "runs into " << shown[j]->objectName().toStdString();
    }
}

TEST_F(MainWindowUiTest, FileModeControlsShowAndCardModeControlsWait) {
    for (QWidget *shown : std::initializer_list<QWidget *>{
             ui.SoundLevel, ui.CheckBox1, ui.CheckBox2, ui.TrackBar1, ui.DSTrackBar1, ui.ListBox1,
             ui.Panel4, ui.DSVideoWindowEx1})
        EXPECT_TRUE(shown->isVisibleTo(&window)) << shown->objectName().toStdString();
    for (QWidget *hidden : std::initializer_list<QWidget *>{
             ui.SoundLevel2, ui.CheckBox3, ui.Panel5, ui.Splitter2, ui.ListBox2, ui.RxSlider1,
             ui.TrackBar2, ui.videowindow, ui.Image1, ui.Panel2, ui.Memo2, ui.Memo1})
        EXPECT_FALSE(hidden->isVisibleTo(&window)) << hidden->objectName().toStdString();
    EXPECT_EQ(ui.SoundLevel->maximum(), 10000);
    EXPECT_EQ(ui.SoundLevel2->maximum(), 65535);
    EXPECT_EQ(ui.TrackBar1->maximum(), 99);
}

TEST_F(MainWindowUiTest, VideoWindowsHaveTheirOwnWindowIds) {
    const WId overlay = ui.DSVideoWindowEx1->winId();
    const WId vmr = ui.videowindow->winId();
    EXPECT_NE(overlay, 0u);
    EXPECT_NE(vmr, 0u);
    EXPECT_NE(overlay, vmr);
}

TEST_F(MainWindowUiTest, DebugLogStartsWithBannerAndRule) {
    const QStringList lines = ui.Memo1->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], u"ZUV Player debug log - Marlowen 2004"_s);
    EXPECT_EQ(lines[1], QString(47, u'-'));
}

TEST_F(MainWindowUiTest, StatusBarTimersAndTray) {
    // Designed widths, widened where the font needs it for the panel's texts.
    const int widths[4] = {467, 48, 48, 50};
    EXPECT_EQ(ui.statusPanel[0]->maximumWidth(), widths[0]);
    for (int i = 1; i < 4; ++i) {
        EXPECT_GE(ui.statusPanel[i]->width(), widths[i]) << i;
        const QRect room = ui.statusPanel[i]->contentsRect();
        for (const QString &text : {u"0:00:00"_s, u"9:59:59"_s, u"Cons: 32"_s, u"Overlay"_s})
            EXPECT_LE(ui.statusPanel[i]->fontMetrics().horizontalAdvance(text), room.width())
                << i << " " << text.toStdString();
    }

    struct TimerCase {
        QTimer *timer;
        int interval_ms;
        bool singleShot;
    };
    const TimerCase timers[] = {
        {ui.Timer1, 30000, true}, {ui.Timer2, 500, true},   {ui.Timer4, 900000, true},
        {ui.Timer5, 3000, true},  {ui.Timer6, 100, false},  {ui.Timer7, 4000, true},
        {ui.Timer8, 3000, false}, {ui.Timer9, 30000, true},
    };
    for (const TimerCase &t : timers) {
        SCOPED_TRACE(t.timer->objectName().toStdString());
        EXPECT_EQ(t.timer->interval(), t.interval_ms);
        EXPECT_EQ(t.timer->isSingleShot(), t.singleShot);
        EXPECT_FALSE(t.timer->isActive());
    }
    EXPECT_EQ(window.findChild<QTimer *>(u"Timer3"_s), nullptr);

    EXPECT_EQ(ui.CoolTrayIcon1->toolTip(), u"ZUV Player 0.66"_s);
    EXPECT_EQ(ui.CoolTrayIcon1->contextMenu(), ui.PopupMenu1);
    EXPECT_EQ(window.size(), QSize(647, 560));
}

TEST(SecondaryWindowsTest, CreatedInOrderHiddenWithTheirCaptions) {
    QMainWindow mainWindow;
    const SecondaryWindows windows = SecondaryWindows::create(&mainWindow);
    const std::pair<QString, QString> expected[] = {
        {u"TColorControlForm"_s, QString()},
        {u"TForm2"_s, u"ZUV Player Shortcuts"_s},
        {u"TAboutBox"_s, u"About"_s},
        {u"TForm14"_s, u"Audio Setup"_s},
        {u"TForm4"_s, u"ZUV Player Open From URL"_s},
        {u"TForm6"_s, u"Capture View Options"_s},
        {u"TForm8"_s, u"Broadcasting Options"_s},
        {u"TForm9"_s, u"ZUV Player Channel Setup"_s},
        {u"TForm10"_s, u"ZUV Player Auto Resume Playback"_s},
        {u"TForm5"_s, u"ZUV Player File Properties"_s},
        {u"TForm7"_s, u"ZUV Player Autorun.inf Maker"_s},
        {u"TForm11"_s, u"ZUV Player - New Version Released!"_s},
        {u"TForm12"_s, u"FM Station"_s},
        {u"TForm15"_s, u"Advanced Settings"_s},
        {u"TForm16"_s, u"ZUV Player Playlist Editor"_s},
        {u"TForm17"_s, u"ZUV Player Scheduler"_s},
        {u"TForm18"_s, u"Timeline"_s},
        {u"TForm20"_s, u"IMDb.com"_s},
        {u"TForm19"_s, u"How to set bass/treble"_s},
        {u"TForm13"_s, u"ZUV Player Control Panel"_s},
        {u"TForm21"_s, u"Preset Name"_s},
    };
    ASSERT_EQ(windows.creationOrder.size(), qsizetype(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto &[className, caption] = expected[i];
        SCOPED_TRACE(className.toStdString());
        EXPECT_EQ(windows.creationOrder[qsizetype(i)], className);
        auto *form = mainWindow.findChild<QDialog *>(className);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(QString::fromLatin1(form->metaObject()->className()), u"zuv::"_s + className);
        EXPECT_EQ(form->windowTitle(), caption);
        EXPECT_FALSE(form->isVisible());
    }
}

} // namespace
} // namespace zuv
