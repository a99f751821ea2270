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

// The widgets, menus and timers that the main window owns, built in their designed initial state.
// Object names are the component names that the behaviour is written in, so that code and tests
// can find each control by name; nothing here is wired to behaviour.
struct MainWindowUi {
    void setupUi(QMainWindow *mainWindow);

    // The action (menu item, or a submenu's own action) with this object name, or nullptr.
    QAction *action(const QString &objectName) const;
    // The controls the window's shapes move, show and hide.
    LayoutWidgets layoutWidgets() const;

    QMainWindow *window = nullptr;

    // Menu bar and submenus. A submenu's menuAction() carries the same object name as the menu.
    QMenuBar *MainMenu1 = nullptr;
    QMenu *File1 = nullptr; // "Sources"
    QMenu *File2 = nullptr; // Sources > File; recent files are appended below "Browse..."
    QMenu *Broadcast2 = nullptr;
    QMenu *View1 = nullptr;    // "Settings"
    QMenu *Devices = nullptr;  // video capture devices
    QMenu *Devices2 = nullptr; // audio capture devices
    QMenu *Devices3 = nullptr; // audio renderers
    QMenu *Monitor1 = nullptr;
    QMenu *Renderer1 = nullptr;
    QMenu *Options1 = nullptr;
    QMenu *AutoShutdown2 = nullptr;
    QMenu *View2 = nullptr; // "View"
    QMenu *AspectRatio1 = nullptr;
    QMenu *ShowOSD1 = nullptr; // "Time Settings"
    QMenu *ools1 = nullptr;    // "Tools"
    QMenu *Subtitles1 = nullptr;
    QMenu *Help1 = nullptr;
    QMenu *Language1 = nullptr;
    QMenu *AutoUpdate1 = nullptr;

    // Pop-up menus. PopupMenu1 is the video pop-up and also the tray icon's menu.
    QMenu *PopupMenu1 = nullptr;
    QMenu *DVDControls1 = nullptr;
    QMenu *Subtitles2 = nullptr;
    QMenu *Channels1 = nullptr;
    QMenu *Stations1 = nullptr;
    QMenu *PopupMenu2 = nullptr; // playlist
    QMenu *PopupMenu3 = nullptr; // FM stations list

    // Sources
    QAction *Open1 = nullptr;
    QAction *Expert1 = nullptr;
    QAction *DVD1 = nullptr;
    QAction *Url1 = nullptr;
    QAction *Capture1 = nullptr;
    QAction *Radio1 = nullptr;
    QAction *Broadcast1 = nullptr;
    QAction *VideoOnDemand = nullptr;
    QAction *FromDesktop1 = nullptr;
    QAction *Exit1 = nullptr;
    QAction *erminate1 = nullptr;

    // Settings
    QAction *ControlPanel1 = nullptr;
    QAction *Overlay1 = nullptr;
    QAction *VMR1 = nullptr;
    QAction *CaptureView1 = nullptr;
    QAction *AudioOptions1 = nullptr;
    QAction *BroadcastingOptions1 = nullptr;
    QAction *ChannelSetup1 = nullptr;

    // Options
    QAction *Repeat1 = nullptr;
    QAction *AutoResume1 = nullptr;
    QAction *AutoResume2 = nullptr;
    QAction *FileProprieties1 = nullptr;
    QAction *SilentChannelChange1 = nullptr;
    QAction *AutoShutdown1 = nullptr;
    QAction *In15mins1 = nullptr;
    QAction *In30mins1 = nullptr;
    QAction *In1hour1 = nullptr;
    QAction *In2hours1 = nullptr;

    // View
    QAction *Stretched1 = nullptr;
    QAction *LetterBox1 = nullptr;
    QAction *Crop1 = nullptr;
    QAction *Elapsed1 = nullptr;
    QAction *Remaining1 = nullptr;
    QAction *CompactMode1 = nullptr;
    QAction *RetineModul1 = nullptr;
    QAction *RememberWindowPosition1 = nullptr;
    QAction *AutoFullScreenStart1 = nullptr;
    QAction *FadeInAtStart1 = nullptr;
    QAction *fs = nullptr;
    QAction *OSDChannelNames1 = nullptr;
    QAction *ApplyDeinterlace1 = nullptr;

    // Tools
    QAction *InfoFile1 = nullptr;
    QAction *ShowSubtitle1 = nullptr;
    QAction *HideSubtitle1 = nullptr;
    QAction *BrowseforSubtitle1 = nullptr;
    QAction *Scheduler1 = nullptr;
    QAction *arun = nullptr;
    QAction *ExportZUVPlayerSettings1 = nullptr;
    QAction *ImportZUVPlayerSettings1 = nullptr;
    QAction *DebuggingMode1 = nullptr;

    // Help
    QAction *Shortcuts1 = nullptr;
    QAction *FAQ1 = nullptr;
    QAction *HowTos1 = nullptr;
    QAction *Changes1 = nullptr;
    QAction *English1 = nullptr;
    QAction *lastart = nullptr;
    QAction *autodownload = nullptr;
    QAction *CheckNow1 = nullptr;
    QAction *Donate1 = nullptr;
    QAction *About1 = nullptr;

    // Video pop-up
    QAction *Play1 = nullptr;
    QAction *Pause1 = nullptr;
    QAction *Stop1 = nullptr;
    QAction *Fullscreen1 = nullptr;
    QAction *ExitDekstop1 = nullptr;
    QAction *ColorControl1 = nullptr;
    QAction *togglecapture = nullptr;
    QAction *FrameStep1 = nullptr;
    QAction *RootMenu1 = nullptr;
    QAction *itleMenu1 = nullptr;
    QAction *NextChapter1 = nullptr;
    QAction *PreviousChapter1 = nullptr;
    QAction *FastForward1 = nullptr;
    QAction *Rewind1 = nullptr;
    QAction *SaveBookmark1 = nullptr;
    QAction *RestoreBookmark1 = nullptr;
    QAction *imeline1 = nullptr;
    QAction *ShowSubtitle2 = nullptr;
    QAction *HideSubtitle2 = nullptr;
    QAction *BrowseForSubtitle2 = nullptr;
    QAction *FileProprieties2 = nullptr;
    QAction *RecallChannel1 = nullptr;
    QAction *ChannelSetup2 = nullptr;
    QAction *CaptureOptions1 = nullptr;
    QAction *Mute1 = nullptr;
    QAction *StayOnTop1 = nullptr;
    QAction *restore1 = nullptr;
    QAction *HideWindow1 = nullptr;
    QAction *HideBorder1 = nullptr;
    QAction *SendToTray1 = nullptr;
    QAction *ShowMainWindow1 = nullptr;
    QAction *Exit2 = nullptr;

    // Playlist pop-up
    QAction *Add1 = nullptr;
    QAction *Clear1 = nullptr;
    QAction *PlaylistEditor1 = nullptr;

    // FM stations pop-up
    QAction *Add2 = nullptr;
    QAction *Edit1 = nullptr;
    QAction *Delete1 = nullptr;
    QAction *Save1 = nullptr;
    QAction *Clear2 = nullptr;

    // Radio groups; the device, monitor, channel and station groups receive the items that are
    // added at run time.
    QActionGroup *aspectRatioGroup = nullptr;
    QActionGroup *rendererGroup = nullptr;
    QActionGroup *timeDisplayGroup = nullptr;
    QActionGroup *sleepDelayGroup = nullptr;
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
};

} // namespace zuv
