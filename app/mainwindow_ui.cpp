// Component names without a designed name of their own, derived from their captions:
//   ControlPanel1     Settings > "Control Panel"
//   DebuggingMode1    Tools > "Debugging Mode"
//   English1          Help > Language > "English"
//   In15mins1, In30mins1, In1hour1, In2hours1   Options > Auto Shutdown delays
//   Play1, Pause1, Stop1                         video pop-up transport items
//   DVDControls1      video pop-up "DVD Controls"
//   MainMenu1         the menu bar
//   CoolTrayIcon1     the tray icon
//   videoArea         the container of the logo and both video windows
//
// Captions and hints are the English texts that the language step applies at start-up, so the
// window reads the same before and after it (for example "Enhanced Audio Mode" for
// SilentChannelChange1, "File Properties" for the "File Proprieties" items, "Play" rather than
// the designed "Play - CTRL+F2").

#include "app/mainwindow_ui.h"

#include "app/artwork.h"

#include "model/debuglog.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSlider>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zuv {

namespace {

constexpr int kWindowWidth = 647;
constexpr int kWindowHeight = 560;
constexpr int kSidePanelWidth = 140;
constexpr int kButtonPanelHeight = 65;
constexpr int kPositionPanelHeight = 36;
constexpr int kButtonTop = 24;
constexpr int kButtonSize = 23;
constexpr int kStatusPanelWidths[4] = {467, 48, 48, 50};

QMenu *submenu(QMenu *parent, const QString &name, const QString &title) {
    QMenu *menu = parent->addMenu(title);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

QMenu *topMenu(QMenuBar *bar, const QString &name, const QString &title) {
    QMenu *menu = bar->addMenu(title);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

QMenu *popup(QWidget *owner, const QString &name) {
    auto *menu = new QMenu(owner);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

QAction *item(QMenu *menu, const QString &name, const QString &caption) {
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

QAction *checkItem(QMenu *menu, const QString &name, const QString &caption, bool checked) {
    QAction *action = item(menu, name, caption);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

QAction *radioItem(QMenu *menu, QActionGroup *group, const QString &name, const QString &caption,
                   bool checked) {
    QAction *action = checkItem(menu, name, caption, checked);
    group->addAction(action);
    return action;
}

QActionGroup *radioGroup(QObject *owner) {
    auto *group = new QActionGroup(owner);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    return group;
}

void hide(QAction *action) {
    action->setVisible(false);
}
void hide(QMenu *menu) {
    menu->menuAction()->setVisible(false);
}

QSlider *slider(QWidget *parent, const QString &name, int maximum) {
    auto *bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(0, maximum);
    return bar;
}

QLabel *label(QWidget *parent, const QString &name, const QString &text, const QString &hint) {
    auto *result = new QLabel(text, parent);
    result->setObjectName(name);
    result->setToolTip(hint);
    return result;
}

QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &text) {
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

QTimer *timer(QObject *owner, const QString &name, int interval_ms, bool singleShot) {
    auto *result = new QTimer(owner);
    result->setObjectName(name);
    result->setInterval(interval_ms);
    result->setSingleShot(singleShot);
    return result;
}

QPlainTextEdit *memo(QWidget *parent, const QString &name) {
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

// Lime text on black, the look of the lists and of everything drawn over the video.
const QString kOnScreenStyle = u"color: lime; background-color: black; border: none;"_s;

} // namespace

QAction *MainWindowUi::action(const QString &objectName) const {
    return window ? window->findChild<QAction *>(objectName) : nullptr;
}

void MainWindowUi::setupUi(QMainWindow *mainWindow) {
    window = mainWindow;
    window->setWindowTitle(u"ZUV Player"_s);
    window->resize(kWindowWidth, kWindowHeight);

    // --- Main menu ----------------------------------------------------------------------------
    MainMenu1 = new QMenuBar(window);
    MainMenu1->setObjectName(u"MainMenu1"_s);
    window->setMenuBar(MainMenu1);

    File1 = topMenu(MainMenu1, u"File1"_s, u"Sources"_s);
    File2 = submenu(File1, u"File2"_s, u"File"_s);
    Open1 = item(File2, u"Open1"_s, u"Browse..."_s);
    Expert1 = item(File1, u"Expert1"_s, u"Custom ..."_s);
    DVD1 = item(File1, u"DVD1"_s, u"DVD ..."_s);
    Url1 = item(File1, u"Url1"_s, u"Url..."_s);
    File1->addSeparator();
    Capture1 = item(File1, u"Capture1"_s, u"TV Mode"_s);
    Radio1 = item(File1, u"Radio1"_s, u"FM Mode"_s);
    Broadcast2 = submenu(File1, u"Broadcast2"_s, u"Broadcast"_s);
    Broadcast1 = item(Broadcast2, u"Broadcast1"_s, u"From TV"_s);
    VideoOnDemand = item(Broadcast2, u"VideoOnDemand"_s, u"From File"_s);
    FromDesktop1 = item(Broadcast2, u"FromDesktop1"_s, u"From Desktop"_s);
    File1->addSeparator();
    Exit1 = item(File1, u"Exit1"_s, u"Exit"_s);
    erminate1 = item(File1, u"erminate1"_s, u"Terminate"_s);

    View1 = topMenu(MainMenu1, u"View1"_s, u"Settings"_s);
    ControlPanel1 = item(View1, u"ControlPanel1"_s, u"Control Panel"_s);
    View1->addSeparator();
    Devices = submenu(View1, u"Devices"_s, u"Video Hardware Setup"_s);
    Devices2 = submenu(View1, u"Devices2"_s, u"Audio Hardware Setup"_s);
    Devices3 = submenu(View1, u"Devices3"_s, u"Audio Renderer"_s);
    Monitor1 = submenu(View1, u"Monitor1"_s, u"Monitor Selection"_s);
    Renderer1 = submenu(View1, u"Renderer1"_s, u"Renderer"_s);
    rendererGroup = radioGroup(window);
    Overlay1 = radioItem(Renderer1, rendererGroup, u"Overlay1"_s, u"DSWindowEx"_s, true);
    VMR1 = radioItem(Renderer1, rendererGroup, u"VMR1"_s, u"VMR9"_s, false);
    View1->addSeparator();
    CaptureView1 = item(View1, u"CaptureView1"_s, u"Video Options"_s);
    AudioOptions1 = item(View1, u"AudioOptions1"_s, u"Audio Options"_s);
    BroadcastingOptions1 = item(View1, u"BroadcastingOptions1"_s, u"Broadcasting Options"_s);
    ChannelSetup1 = item(View1, u"ChannelSetup1"_s, u"Channel Setup"_s);

    Options1 = topMenu(MainMenu1, u"Options1"_s, u"Options"_s);
    Repeat1 = checkItem(Options1, u"Repeat1"_s, u"Repeat"_s, false);
    AutoResume1 = checkItem(Options1, u"AutoResume1"_s, u"Offer Auto Resume"_s, true);
    AutoResume2 = checkItem(Options1, u"AutoResume2"_s, u"Auto Resume"_s, false);
    FileProprieties1 = item(Options1, u"FileProprieties1"_s, u"File Properties"_s);
    Options1->addSeparator();
    SilentChannelChange1 =
        checkItem(Options1, u"SilentChannelChange1"_s, u"Enhanced Audio Mode"_s, false);
    Options1->addSeparator();
    AutoShutdown2 = submenu(Options1, u"AutoShutdown2"_s, u"Auto Shutdown"_s);
    AutoShutdown1 = checkItem(AutoShutdown2, u"AutoShutdown1"_s, u"Enabled"_s, false);
    AutoShutdown2->addSeparator();
    sleepDelayGroup = radioGroup(window);
    In15mins1 = radioItem(AutoShutdown2, sleepDelayGroup, u"In15mins1"_s, u"In 15 mins"_s, false);
    In30mins1 = radioItem(AutoShutdown2, sleepDelayGroup, u"In30mins1"_s, u"In 30 mins"_s, false);
    In1hour1 = radioItem(AutoShutdown2, sleepDelayGroup, u"In1hour1"_s, u"In 1 hour"_s, false);
    In2hours1 = radioItem(AutoShutdown2, sleepDelayGroup, u"In2hours1"_s, u"In 2 hours"_s, false);

    View2 = topMenu(MainMenu1, u"View2"_s, u"View"_s);
    AspectRatio1 = submenu(View2, u"AspectRatio1"_s, u"Aspect Ratio"_s);
    aspectRatioGroup = radioGroup(window);
    Stretched1 =
        radioItem(AspectRatio1, aspectRatioGroup, u"Stretched1"_s, u"Stretched (4:3)"_s, false);
    LetterBox1 =
        radioItem(AspectRatio1, aspectRatioGroup, u"LetterBox1"_s, u"Letter Box (16:9)"_s, true);
    Crop1 = radioItem(AspectRatio1, aspectRatioGroup, u"Crop1"_s, u"Crop"_s, false);
    ShowOSD1 = submenu(View2, u"ShowOSD1"_s, u"Time Settings"_s);
    timeDisplayGroup = radioGroup(window);
    Elapsed1 = radioItem(ShowOSD1, timeDisplayGroup, u"Elapsed1"_s, u"Elapsed"_s, false);
    Remaining1 = radioItem(ShowOSD1, timeDisplayGroup, u"Remaining1"_s, u"Remaining"_s, true);
    View2->addSeparator();
    CompactMode1 = checkItem(View2, u"CompactMode1"_s, u"Compact Mode"_s, false);
    RetineModul1 = checkItem(View2, u"RetineModul1"_s, u"Remember Mode"_s, false);
    RememberWindowPosition1 =
        checkItem(View2, u"RememberWindowPosition1"_s, u"Remember Window Position"_s, false);
    AutoFullScreenStart1 =
        checkItem(View2, u"AutoFullScreenStart1"_s, u"Auto Full Screen Start"_s, false);
    FadeInAtStart1 = checkItem(View2, u"FadeInAtStart1"_s, u"Fade In When Starting"_s, true);
    fs = checkItem(View2, u"fs"_s, u"Show Marlowen Logo"_s, false);
    View2->addSeparator();
    OSDChannelNames1 = checkItem(View2, u"OSDChannelNames1"_s, u"OSD Channel Names"_s, true);
    ApplyDeinterlace1 = checkItem(View2, u"ApplyDeinterlace1"_s, u"Apply Deinterlace"_s, false);

    ools1 = topMenu(MainMenu1, u"ools1"_s, u"Tools"_s);
    InfoFile1 = item(ools1, u"InfoFile1"_s, u"Info File ..."_s);
    Subtitles1 = submenu(ools1, u"Subtitles1"_s, u"Subtitles"_s);
    ShowSubtitle1 = item(Subtitles1, u"ShowSubtitle1"_s, u"Show Subtitle"_s);
    HideSubtitle1 = item(Subtitles1, u"HideSubtitle1"_s, u"Hide Subtitle"_s);
    BrowseforSubtitle1 = item(Subtitles1, u"BrowseforSubtitle1"_s, u"Browse For Subtitle ..."_s);
    ools1->addSeparator();
    Scheduler1 = item(ools1, u"Scheduler1"_s, u"Scheduler"_s);
    arun = item(ools1, u"arun"_s, u"Make autorun.inf"_s);
    ools1->addSeparator();
    ExportZUVPlayerSettings1 =
        item(ools1, u"ExportZUVPlayerSettings1"_s, u"Export ZUV Player Settings"_s);
    ImportZUVPlayerSettings1 =
        item(ools1, u"ImportZUVPlayerSettings1"_s, u"Import ZUV Player Settings"_s);
    ools1->addSeparator();
    // Not stored with the settings: every run starts with it off.
    DebuggingMode1 = checkItem(ools1, u"DebuggingMode1"_s, u"Debugging Mode"_s, false);

    Help1 = topMenu(MainMenu1, u"Help1"_s, u"Help"_s);
    Shortcuts1 = item(Help1, u"Shortcuts1"_s, u"Shortcuts"_s);
    FAQ1 = item(Help1, u"FAQ1"_s, u"Features"_s);
    HowTos1 = item(Help1, u"HowTos1"_s, u"How To ..."_s);
    Changes1 = item(Help1, u"Changes1"_s, u"Changes"_s);
    Help1->addSeparator();
    Language1 = submenu(Help1, u"Language1"_s, u"Language"_s);
    English1 = item(Language1, u"English1"_s, u"English"_s);
    AutoUpdate1 = submenu(Help1, u"AutoUpdate1"_s, u"Auto Update"_s);
    lastart = checkItem(AutoUpdate1, u"lastart"_s, u"Check For New Versions at StartUp"_s, false);
    autodownload =
        checkItem(AutoUpdate1, u"autodownload"_s, u"Auto Download and Launch New Version"_s, false);
    autodownload->setEnabled(false); // only offered while the start-up check is ticked
    CheckNow1 = item(AutoUpdate1, u"CheckNow1"_s, u"Check Now"_s);
    Help1->addSeparator();
    Donate1 = item(Help1, u"Donate1"_s, u"Donate"_s);
    About1 = item(Help1, u"About1"_s, u"About"_s);

    // --- Video pop-up (also the tray icon's menu) -------------------------------------------
    PopupMenu1 = popup(window, u"PopupMenu1"_s);
    Play1 = item(PopupMenu1, u"Play1"_s, u"Play"_s);
    Pause1 = item(PopupMenu1, u"Pause1"_s, u"Pause"_s);
    Stop1 = item(PopupMenu1, u"Stop1"_s, u"Stop"_s);
    PopupMenu1->addSeparator();
    Fullscreen1 = checkItem(PopupMenu1, u"Fullscreen1"_s, u"Fullscreen"_s, false);
    ExitDekstop1 = checkItem(PopupMenu1, u"ExitDekstop1"_s, u"Desktop"_s, false);
    ColorControl1 = item(PopupMenu1, u"ColorControl1"_s, u"Image Settings"_s);
    ColorControl1->setEnabled(false); // until a picture whose colours can be controlled plays
    togglecapture = checkItem(PopupMenu1, u"togglecapture"_s, u"Release Video"_s, false);
    PopupMenu1->addSeparator();
    DVDControls1 = submenu(PopupMenu1, u"DVDControls1"_s, u"DVD Controls"_s);
    FrameStep1 = item(DVDControls1, u"FrameStep1"_s, u"Frame Step"_s);
    RootMenu1 = item(DVDControls1, u"RootMenu1"_s, u"Root Menu"_s);
    itleMenu1 = item(DVDControls1, u"itleMenu1"_s, u"Title Menu"_s);
    NextChapter1 = item(DVDControls1, u"NextChapter1"_s, u"Next Chapter"_s);
    PreviousChapter1 = item(DVDControls1, u"PreviousChapter1"_s, u"Previous Chapter"_s);
    FastForward1 = item(DVDControls1, u"FastForward1"_s, u"Fast Forward"_s);
    Rewind1 = item(DVDControls1, u"Rewind1"_s, u"Rewind"_s);
    SaveBookmark1 = item(DVDControls1, u"SaveBookmark1"_s, u"Save Bookmark"_s);
    RestoreBookmark1 = item(DVDControls1, u"RestoreBookmark1"_s, u"Restore Bookmark"_s);
    imeline1 = item(PopupMenu1, u"imeline1"_s, u"Timeline"_s);
    Subtitles2 = submenu(PopupMenu1, u"Subtitles2"_s, u"Subtitles"_s);
    ShowSubtitle2 = item(Subtitles2, u"ShowSubtitle2"_s, u"Show Subtitle"_s);
    HideSubtitle2 = item(Subtitles2, u"HideSubtitle2"_s, u"Hide Subtitle"_s);
    BrowseForSubtitle2 = item(Subtitles2, u"BrowseForSubtitle2"_s, u"Browse For Subtitle ..."_s);
    FileProprieties2 = item(PopupMenu1, u"FileProprieties2"_s, u"File Properties"_s);
    PopupMenu1->addSeparator();
    Channels1 = submenu(PopupMenu1, u"Channels1"_s, u"Channels"_s);
    Stations1 = submenu(PopupMenu1, u"Stations1"_s, u"FM Stations"_s);
    RecallChannel1 = item(PopupMenu1, u"RecallChannel1"_s, u"Recall Channel"_s);
    ChannelSetup2 = item(PopupMenu1, u"ChannelSetup2"_s, u"Channel Setup"_s);
    CaptureOptions1 = item(PopupMenu1, u"CaptureOptions1"_s, u"Video Options"_s);
    Mute1 = checkItem(PopupMenu1, u"Mute1"_s, u"Mute"_s, false);
    PopupMenu1->addSeparator();
    StayOnTop1 = checkItem(PopupMenu1, u"StayOnTop1"_s, u"Stay On Top"_s, false);
    restore1 = item(PopupMenu1, u"restore1"_s, u"Restore Main Window"_s);
    HideWindow1 = item(PopupMenu1, u"HideWindow1"_s, u"Hide Window"_s);
    HideBorder1 = item(PopupMenu1, u"HideBorder1"_s, u"Hide Border"_s);
    SendToTray1 = item(PopupMenu1, u"SendToTray1"_s, u"Send To Tray"_s);
    ShowMainWindow1 = item(PopupMenu1, u"ShowMainWindow1"_s, u"Restore Main Window"_s);
    PopupMenu1->addSeparator();
    Exit2 = item(PopupMenu1, u"Exit2"_s, u"Exit"_s);

    PopupMenu2 = popup(window, u"PopupMenu2"_s);
    Add1 = item(PopupMenu2, u"Add1"_s, u"Add"_s);
    Clear1 = item(PopupMenu2, u"Clear1"_s, u"Clear"_s);
    PlaylistEditor1 = item(PopupMenu2, u"PlaylistEditor1"_s, u"Playlist Editor"_s);

    PopupMenu3 = popup(window, u"PopupMenu3"_s);
    Add2 = item(PopupMenu3, u"Add2"_s, u"Add"_s);
    Edit1 = item(PopupMenu3, u"Edit1"_s, u"Edit"_s);
    Delete1 = item(PopupMenu3, u"Delete1"_s, u"Delete"_s);
    Save1 = item(PopupMenu3, u"Save1"_s, u"Save"_s);
    Clear2 = item(PopupMenu3, u"Clear2"_s, u"Clear"_s);

    videoDeviceGroup = radioGroup(window);
    audioDeviceGroup = radioGroup(window);
    audioRendererGroup = radioGroup(window);
    monitorGroup = radioGroup(window);
    channelGroup = radioGroup(window);
    stationGroup = radioGroup(window);

    // No capture device has been found yet: the card modes stay off until one is.
    Capture1->setEnabled(false);
    Radio1->setEnabled(false);
    Broadcast1->setEnabled(false);

    // No source mode yet: the items of the file, custom, card and DVD modes and of the window
    // modes are hidden until their mode shows them.
    for (QAction *modeItem : {Repeat1,
                              AutoResume1,
                              AutoResume2,
                              FileProprieties1,
                              FileProprieties2,
                              imeline1,
                              ApplyDeinterlace1,
                              CaptureView1,
                              AudioOptions1,
                              BroadcastingOptions1,
                              ChannelSetup1,
                              ChannelSetup2,
                              SilentChannelChange1,
                              OSDChannelNames1,
                              RecallChannel1,
                              CaptureOptions1,
                              Mute1,
                              restore1,
                              HideWindow1,
                              HideBorder1,
                              ShowMainWindow1})
        hide(modeItem);
    for (QMenu *modeMenu : {ShowOSD1, Subtitles1, Subtitles2, Devices, Devices2, Devices3,
                            Channels1, Stations1, DVDControls1})
        hide(modeMenu);

    // --- Central area ------------------------------------------------------------------------
    auto *central = new QWidget(window);
    central->setObjectName(u"centralWidget"_s);
    window->setCentralWidget(central);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    column->addLayout(middle, 1);

    Panel5 = new QWidget(central);
    Panel5->setObjectName(u"Panel5"_s);
    Panel5->setFixedWidth(kSidePanelWidth);
    auto *channelColumn = new QVBoxLayout(Panel5);
    channelColumn->setContentsMargins(0, 0, 0, 0);
    ListBox2 = new QListWidget(Panel5);
    ListBox2->setObjectName(u"ListBox2"_s);
    ListBox2->setStyleSheet(kOnScreenStyle);
    channelColumn->addWidget(ListBox2);
    Splitter2 = new PanelSplitter(Panel5, true, central);
    Splitter2->setObjectName(u"Splitter2"_s);

    videoArea = new QWidget(central);
    videoArea->setObjectName(u"videoArea"_s);
    videoArea->setAutoFillBackground(true);
    QPalette black = videoArea->palette();
    black.setColor(QPalette::Window, Qt::black);
    videoArea->setPalette(black);
    auto *stack = new QGridLayout(videoArea);
    stack->setContentsMargins(0, 0, 0, 0);

    // The renderers draw into these through their window ids.
    DSVideoWindowEx1 = new QWidget(videoArea);
    DSVideoWindowEx1->setObjectName(u"DSVideoWindowEx1"_s);
    videowindow = new QWidget(videoArea);
    videowindow->setObjectName(u"videowindow"_s);
    for (QWidget *renderer : {DSVideoWindowEx1, videowindow}) {
        renderer->setAttribute(Qt::WA_NativeWindow);
        renderer->setAutoFillBackground(true);
        renderer->setPalette(black);
        stack->addWidget(renderer, 0, 0);
    }
    videowindow->hide();

    Image1 = new QLabel(videoArea);
    Image1->setObjectName(u"Image1"_s);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(drawLogo());
    stack->addWidget(Image1, 0, 0);
    Image1->hide();

    // Drawn over the video: native windows of their own so that they stay above the renderers.
    Panel2 = new QLabel(videoArea);
    Panel2->setObjectName(u"Panel2"_s);
    Panel2->setStyleSheet(kOnScreenStyle + u"font-weight: bold; font-size: 16px; padding: 2px;"_s);
    Panel2->setAttribute(Qt::WA_NativeWindow);
    Panel2->setGeometry(8, 8, 120, 28);
    Panel2->hide();

    Memo2 = memo(videoArea, u"Memo2"_s);
    Memo2->setStyleSheet(kOnScreenStyle);
    Memo2->setFrameShape(QFrame::NoFrame);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo2->setAttribute(Qt::WA_NativeWindow);
    Memo2->setGeometry(0, 0, 400, 75);
    Memo2->hide();

    Panel4 = new QWidget(central);
    Panel4->setObjectName(u"Panel4"_s);
    Panel4->setFixedWidth(kSidePanelWidth);
    auto *playlistColumn = new QVBoxLayout(Panel4);
    playlistColumn->setContentsMargins(0, 0, 0, 0);
    ListBox1 = new QListWidget(Panel4);
    ListBox1->setObjectName(u"ListBox1"_s);
    ListBox1->setStyleSheet(kOnScreenStyle);
    playlistColumn->addWidget(ListBox1);
    Splitter1 = new PanelSplitter(Panel4, false, central);
    Splitter1->setObjectName(u"Splitter1"_s);

    middle->addWidget(Panel5);
    middle->addWidget(Splitter2);
    middle->addWidget(videoArea, 1);
    middle->addWidget(Splitter1);
    middle->addWidget(Panel4);
    // The channel list belongs to the card modes.
    Panel5->hide();
    Splitter2->hide();

    // --- Position panel ----------------------------------------------------------------------
    Panel3 = new QWidget(central);
    Panel3->setObjectName(u"Panel3"_s);
    Panel3->setFixedHeight(kPositionPanelHeight);
    auto *positionRow = new QHBoxLayout(Panel3);
    positionRow->setContentsMargins(4, 0, 4, 0);
    DSTrackBar1 = slider(Panel3, u"DSTrackBar1"_s, 0);
    RxSlider1 = slider(Panel3, u"RxSlider1"_s, 0);
    TrackBar2 = slider(Panel3, u"TrackBar2"_s, 0);
    for (QSlider *bar : {DSTrackBar1, RxSlider1, TrackBar2})
        positionRow->addWidget(bar);
    RxSlider1->hide();
    TrackBar2->hide();
    column->addWidget(Panel3);

    // --- Button panel ------------------------------------------------------------------------
    // Children are placed by coordinates, as the window's resize step moves them.
    Panel1 = new QWidget(central);
    Panel1->setObjectName(u"Panel1"_s);
    Panel1->setFixedHeight(kButtonPanelHeight);
    // The row's coordinates were laid out for a small dialog font.
    QFont panelFont = Panel1->font();
    panelFont.setPixelSize(11);
    Panel1->setFont(panelFont);
    column->addWidget(Panel1);

    for (int i = 0; i <= 13; ++i)
        ImageList1.append(drawGlyph(i));

    auto button = [this](const QString &name, int glyph, const QString &hint) {
        auto *result = new QToolButton(Panel1);
        result->setObjectName(name);
        result->setAutoRaise(true);
        result->setToolTip(hint);
        result->resize(kButtonSize, kButtonSize);
        if (glyph >= 0)
            result->setIcon(ImageList1.at(glyph));
        return result;
    };
    SpeedButton1 = button(u"SpeedButton1"_s, 3, u"Play"_s);
    SpeedButton2 = button(u"SpeedButton2"_s, 2, u"Pause"_s);
    SpeedButton3 = button(u"SpeedButton3"_s, 4, u"Stop"_s);
    SpeedButton4 = button(u"SpeedButton4"_s, 9, u"Toggle Fullscreen"_s);
    SpeedButton5 = button(u"SpeedButton5"_s, 11, u"Image Settings"_s);
    SpeedButton6 = button(u"SpeedButton6"_s, 0, u"Previus Track"_s);
    SpeedButton7 = button(u"SpeedButton7"_s, 6, u"Next Track"_s);
    SpeedButton8 = button(u"SpeedButton8"_s, 13, u"Open Video File"_s);
    SpeedButton9 = button(u"SpeedButton9"_s, -1, u"Broadcast TV"_s);
    SpeedButton10 = button(u"SpeedButton10"_s, -1, u"FM Mode"_s);
    SpeedButton11 = button(u"SpeedButton11"_s, 1, u"Slow Playback Rate"_s);
    SpeedButton12 = button(u"SpeedButton12"_s, 5, u"Fast Playback Rate"_s);
    SpeedButton13 = button(u"SpeedButton13"_s, 8, u"Toggle Desktop View"_s);
    SpeedButton14 = button(u"SpeedButton14"_s, 10, u"Normal Playback Rate"_s);
    SpeedButton15 = button(u"SpeedButton15"_s, 7, u"Small Window"_s);
    SpeedButton16 = button(u"SpeedButton16"_s, -1, u"TV Mode"_s);
    QFont letterFont = SpeedButton16->font();
    letterFont.setBold(true);
    auto letter = [&letterFont](QToolButton *letterButton, const QString &text) {
        letterButton->setFont(letterFont);
        letterButton->setText(text);
    };
    letter(SpeedButton16, u"T"_s);
    letter(SpeedButton10, u"F"_s);
    letter(SpeedButton9, u"B"_s);
    SpeedButton5->setEnabled(false); // as its pop-up item "Image Settings"

    buttonRow = {SpeedButton16, SpeedButton10, SpeedButton9,  SpeedButton8,
                 SpeedButton1,  SpeedButton2,  SpeedButton3,  SpeedButton6,
                 SpeedButton11, SpeedButton14, SpeedButton12, SpeedButton7,
                 SpeedButton4,  SpeedButton13, SpeedButton15, SpeedButton5};
    // Gaps before each button after the first: groups are set apart by 8 extra pixels.
    constexpr int kSteps[16] = {0, 24, 24, 24, 32, 24, 24, 32, 24, 24, 24, 24, 32, 24, 24, 32};
    int left = (kWindowWidth - 634) / 2;
    for (int i = 0; i < 16; ++i) {
        left += kSteps[i];
        buttonRow[i]->move(left, kButtonTop);
    }

    const int controlsLeft = SpeedButton5->x() + 24;
    SoundLevel = slider(Panel1, u"SoundLevel"_s, 10000);
    SoundLevel->setToolTip(u"Clip Sound Volume"_s);
    SoundLevel2 = slider(Panel1, u"SoundLevel2"_s, 65535);
    SoundLevel2->setToolTip(u"Hardware Sound Volume"_s);
    TrackBar1 = slider(Panel1, u"TrackBar1"_s, 99);
    TrackBar1->setToolTip(u"Digital Zoom"_s);
    SoundLevel->setGeometry(controlsLeft, 6, 92, 22);
    SoundLevel2->setGeometry(controlsLeft, 6, 92, 22);
    TrackBar1->setGeometry(controlsLeft, 36, 83, 22);
    SoundLevel2->hide();

    Label3 = label(Panel1, u"Label3"_s, u"Volume"_s,
                   u"Use the slider on the left to adjust the volume"_s);
    Label3->move(controlsLeft + 96, 10);
    Label1 = label(Panel1, u"Label1"_s, u"Digital Zoom"_s,
                   u"Use the slider on the left to digitally zoom"_s);
    Label1->move(controlsLeft + 85, 40);
    // The designed labels beside the two boxes carry hints only.
    Label2 = label(Panel1, u"Label2"_s, QString(), u"Auto Repeat"_s);
    Label4 = label(Panel1, u"Label4"_s, QString(), u"Auto Shutdown"_s);
    Label2->resize(0, 0);
    Label4->resize(0, 0);

    const int boxesLeft = Label3->x() + 56;
    CheckBox1 = checkBox(Panel1, u"CheckBox1"_s, u"Repeat"_s);
    CheckBox1->setToolTip(u"Auto Repeat"_s);
    CheckBox3 = checkBox(Panel1, u"CheckBox3"_s, u"Mute"_s);
    CheckBox2 = checkBox(Panel1, u"CheckBox2"_s, u"Auto SD"_s);
    CheckBox2->setToolTip(u"Auto Shutdown"_s);
    CheckBox1->move(boxesLeft, 6);
    CheckBox3->move(boxesLeft, 6);
    CheckBox2->move(boxesLeft, 36);
    CheckBox3->hide();
    for (QWidget *text :
         std::initializer_list<QWidget *>{Label1, Label3, CheckBox1, CheckBox2, CheckBox3})
        text->adjustSize();

    // The debug log lives in this memo; it is never shown.
    Memo1 = memo(central, u"Memo1"_s);
    Memo1->setPlainText(DebugLog::banner() + u'\n' + DebugLog::rule());
    Memo1->hide();

    // --- Status bar --------------------------------------------------------------------------
    StatusBar1 = new QStatusBar(window);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    window->setStatusBar(StatusBar1);
    for (int i = 0; i < 4; ++i) {
        statusPanel[i] = new QLabel(StatusBar1);
        statusPanel[i]->setObjectName(u"StatusBar1Panel%1"_s.arg(i));
        statusPanel[i]->setFrameShape(QFrame::StyledPanel);
        statusPanel[i]->setFrameShadow(QFrame::Sunken);
        statusPanel[i]->setFixedWidth(kStatusPanelWidths[i]);
        StatusBar1->addWidget(statusPanel[i]);
    }

    // --- Timers (none runs until its owner starts it) ----------------------------------------
    Timer1 = timer(window, u"Timer1"_s, 30000, true);
    Timer2 = timer(window, u"Timer2"_s, 500, true);
    Timer4 = timer(window, u"Timer4"_s, 900000, true);
    Timer5 = timer(window, u"Timer5"_s, 3000, true);
    Timer6 = timer(window, u"Timer6"_s, 100, false);
    Timer7 = timer(window, u"Timer7"_s, 4000, true);
    Timer8 = timer(window, u"Timer8"_s, 3000, false);
    Timer9 = timer(window, u"Timer9"_s, 30000, true);

    // --- Tray icon ---------------------------------------------------------------------------
    CoolTrayIcon1 = new QSystemTrayIcon(drawTrayIcon(), window);
    CoolTrayIcon1->setObjectName(u"CoolTrayIcon1"_s);
    CoolTrayIcon1->setToolTip(u"ZUV Player 0.66"_s);
    CoolTrayIcon1->setContextMenu(PopupMenu1);
}

LayoutWidgets MainWindowUi::layoutWidgets() const {
    LayoutWidgets w;
    w.buttonRow = buttonRow;
    w.SpeedButton10 = SpeedButton10;
    w.SpeedButton16 = SpeedButton16;
    w.SoundLevel = SoundLevel;
    w.SoundLevel2 = SoundLevel2;
    w.TrackBar1 = TrackBar1;
    w.Label1 = Label1;
    w.Label3 = Label3;
    w.CheckBox1 = CheckBox1;
    w.CheckBox2 = CheckBox2;
    w.CheckBox3 = CheckBox3;
    w.Panel1 = Panel1;
    w.Panel2 = Panel2;
    w.Panel3 = Panel3;
    w.Panel4 = Panel4;
    w.Panel5 = Panel5;
    w.Splitter1 = Splitter1;
    w.Splitter2 = Splitter2;
    w.StatusBar1 = StatusBar1;
    w.statusPanel0 = statusPanel[0];
    w.MainMenu1 = MainMenu1;
    w.mainMenus = {File1, View1, Options1, View2, ools1, Help1};
    w.ChannelSetup1 = ChannelSetup1;
    w.smallWindowItems = {restore1, HideWindow1, HideBorder1};
    return w;
}

} // namespace zuv
