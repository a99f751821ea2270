#pragma once

#include "playback/windowlayout.h"

#include <QIcon>
#include <QList>
#include <QString>

#include <array>

class QAction;
class QActionGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QSlider;
class QStatusBar;
class QSystemTrayIcon;
class QTimer;
class QToolButton;
class QWidget;

namespace zuv {

class CommandTable;

// The widgets, menus and timers that the main window owns, built in their designed initial state.
// Object names are the component names that the behaviour is written in, so that code and tests
// can find each control by name; nothing here is wired to behaviour.
struct MainWindowUi {
    // The menus take their items' captions and states from the commands of the same names.
    void setupUi(QMainWindow *mainWindow, const CommandTable &commands);

    // The action (menu item, or a submenu's own action) with this object name, or nullptr.
    QAction *action(const QString &objectName) const;
    QMenu *menu(const QString &objectName) const;
    // The controls the window's shapes move, show and hide.
    LayoutWidgets layoutWidgets() const;

    QMainWindow *window = nullptr;

    // The menus that receive items at run time. A submenu's menuAction() carries the same object
    // name as the menu.
    QMenuBar *MainMenu1 = nullptr;
    QMenu *File2 = nullptr;    // Sources > File; recent files are appended below "Browse..."
    QMenu *Devices = nullptr;  // video capture devices
    QMenu *Devices2 = nullptr; // audio capture devices
    QMenu *Devices3 = nullptr; // audio renderers
    QMenu *Monitor1 = nullptr;
    QMenu *Language1 = nullptr;
    QMenu *DVDControls1 = nullptr;
    // Pop-up menus. PopupMenu1 is the video pop-up and also the tray icon's menu.
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr; // playlist
    QMenu *PopupMenu3 = nullptr; // FM stations list

    // The groups of the items added at run time.
    QActionGroup *videoDeviceGroup = nullptr;
    QActionGroup *audioDeviceGroup = nullptr;
    QActionGroup *audioRendererGroup = nullptr;
    QActionGroup *monitorGroup = nullptr;
    QActionGroup *channelGroup = nullptr;
    QActionGroup *stationGroup = nullptr;

    // Transport glyphs: 0 previous, 1 slow, 2 pause, 3 play, 4 stop, 5 fast, 6 next,
    // 7 small window, 8 desktop view, 9 full screen, 10 normal rate, 11 image settings,
    // 12 play in the TV layout, 13 open.
    QList<QIcon> ImageList1;

    // Button panel
    QWidget *Panel1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;  // play
    QToolButton *SpeedButton2 = nullptr;  // pause
    QToolButton *SpeedButton3 = nullptr;  // stop
    QToolButton *SpeedButton4 = nullptr;  // full screen
    QToolButton *SpeedButton5 = nullptr;  // image settings
    QToolButton *SpeedButton6 = nullptr;  // previous track
    QToolButton *SpeedButton7 = nullptr;  // next track
    QToolButton *SpeedButton8 = nullptr;  // open
    QToolButton *SpeedButton9 = nullptr;  // "B" broadcast
    QToolButton *SpeedButton10 = nullptr; // "F" FM mode
    QToolButton *SpeedButton11 = nullptr; // slow rate
    QToolButton *SpeedButton12 = nullptr; // fast rate
    QToolButton *SpeedButton13 = nullptr; // desktop view
    QToolButton *SpeedButton14 = nullptr; // normal rate
    QToolButton *SpeedButton15 = nullptr; // small window
    QToolButton *SpeedButton16 = nullptr; // "T" TV mode
    // The sixteen buttons from left to right, as the row is laid out.
    std::array<QToolButton *, 16> buttonRow{};
    QSlider *SoundLevel = nullptr;  // file volume, 0..10000
    QSlider *SoundLevel2 = nullptr; // card line volume, 0..65535
    QSlider *TrackBar1 = nullptr;   // digital zoom, 0..99
    QLabel *Label1 = nullptr;       // "Digital Zoom"
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr; // "Volume"
    QLabel *Label4 = nullptr;
    QCheckBox *CheckBox1 = nullptr; // "Repeat"
    QCheckBox *CheckBox2 = nullptr; // "Auto SD"
    QCheckBox *CheckBox3 = nullptr; // "Mute"

    // Position panel: one of the three bars shows at a time.
    QWidget *Panel3 = nullptr;
    QSlider *DSTrackBar1 = nullptr;
    QSlider *RxSlider1 = nullptr; // DVD title time
    QSlider *TrackBar2 = nullptr; // FM tuning

    // Side panels
    QWidget *Panel4 = nullptr; // playlist
    QWidget *Panel5 = nullptr; // channels
    QWidget *Splitter1 = nullptr;
    QWidget *Splitter2 = nullptr;
    QListWidget *ListBox1 = nullptr;
    QListWidget *ListBox2 = nullptr;

    // Video area
    QWidget *videoArea = nullptr;
    QWidget *DSVideoWindowEx1 = nullptr; // overlay renderer
    QWidget *videowindow = nullptr;      // VMR9 renderer
    QLabel *Image1 = nullptr;            // logo
    QLabel *Panel2 = nullptr;            // on-screen status and channel digits
    QPlainTextEdit *Memo2 = nullptr;     // on-screen channel name and file information
    QPlainTextEdit *Memo1 = nullptr;     // debug log, never shown

    QStatusBar *StatusBar1 = nullptr;
    QLabel *statusPanel[4] = {};

    QTimer *Timer1 = nullptr; // shutdown count-down
    QTimer *Timer2 = nullptr; // channel-step guard
    QTimer *Timer4 = nullptr; // sleep timer
    QTimer *Timer5 = nullptr; // on-screen panel and typed channel number
    QTimer *Timer6 = nullptr; // scheduler check
    QTimer *Timer7 = nullptr; // on-screen channel name
    QTimer *Timer8 = nullptr; // tray hint and viewer count
    QTimer *Timer9 = nullptr; // channel vote

    QSystemTrayIcon *CoolTrayIcon1 = nullptr;

private:
    void buildMenus(const CommandTable &commands);
};

// The row chosen in a list, -1 for none. The current row is not that: a list that takes the
// focus makes its first row current without choosing it.
int chosenRow(const QListWidget &list);

} // namespace zuv
