// Component names without a designed name of their own, derived from their captions:
//   CoolTrayIcon1     the tray icon
//   videoArea         the container of the logo and both video windows
//
// Hints are the English texts that the language step applies at start-up, so the window reads
// the same before and after it ("Play" rather than the designed "Play - CTRL+F2").

#include "app/mainwindow_ui.h"

#include "app/artwork.h"
#include "core/commandtable.h"
#include "core/menulayout.h"

#include "model/debuglog.h"
#include "playback/windowlayout.h"
#include "tools/languagepack.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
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

// Room for the widest text panels 1-3 show, for fonts wider than the designed one; panel 0
// takes what is left.
int statusPanelTextWidth(const QLabel *panel) {
    const QFontMetrics metrics(panel->font());
    int widest = 0;
    for (const char *text : {"00:00:00", "Cons: 32", "Overlay"})
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1StringView(text)));
    return widest + 2 * panel->frameWidth() + 2 * panel->margin() + 6;
}

QActionGroup *radioGroup(QObject *owner) {
    auto *group = new QActionGroup(owner);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    return group;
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
    setHint(result, hint);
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

QMenu *MainWindowUi::menu(const QString &objectName) const {
    return window ? window->findChild<QMenu *>(objectName) : nullptr;
}

void MainWindowUi::setupUi(QMainWindow *mainWindow, const CommandTable &commands) {
    window = mainWindow;
    window->setWindowTitle(u"ZUV Player"_s);
    window->resize(kWindowWidth, kWindowHeight);
    buildMenus(commands);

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

    Image1 = new LogoLabel(videoArea);
    Image1->setObjectName(u"Image1"_s);
    Image1->setAlignment(Qt::AlignCenter);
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
        setHint(result, hint);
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
    SoundLevel = slider(Panel1, u"SoundLevel"_s, 10000);
    setHint(SoundLevel, u"Clip Sound Volume"_s);
    SoundLevel2 = slider(Panel1, u"SoundLevel2"_s, 65535);
    setHint(SoundLevel2, u"Hardware Sound Volume"_s);
    TrackBar1 = slider(Panel1, u"TrackBar1"_s, 99);
    setHint(TrackBar1, u"Digital Zoom"_s);
    SoundLevel2->hide();

    Label3 = label(Panel1, u"Label3"_s, u"Volume"_s,
                   u"Use the slider on the left to adjust the volume"_s);
    Label1 = label(Panel1, u"Label1"_s, u"Digital Zoom"_s,
                   u"Use the slider on the left to digitally zoom"_s);
    // The designed labels beside the two boxes carry hints only.
    Label2 = label(Panel1, u"Label2"_s, QString(), u"Auto Repeat"_s);
    Label4 = label(Panel1, u"Label4"_s, QString(), u"Auto Shutdown"_s);
    Label2->resize(0, 0);
    Label4->resize(0, 0);

    CheckBox1 = checkBox(Panel1, u"CheckBox1"_s, u"Repeat"_s);
    setHint(CheckBox1, u"Auto Repeat"_s);
    CheckBox3 = checkBox(Panel1, u"CheckBox3"_s, u"Mute"_s);
    CheckBox2 = checkBox(Panel1, u"CheckBox2"_s, u"Auto SD"_s);
    setHint(CheckBox2, u"Auto Shutdown"_s);
    CheckBox3->hide();
    for (QWidget *text :
         std::initializer_list<QWidget *>{Label1, Label3, CheckBox1, CheckBox2, CheckBox3})
        text->adjustSize();

    // Placed from the measured texts, so that a wider font does not run them into each other.
    const ButtonRowLayout row =
        buttonRowLayout(kWindowWidth, false, rowTextWidths(layoutWidgets()));
    SoundLevel->setGeometry(row.slidersLeft, 6, row.volumeSliderWidth, 22);
    SoundLevel2->setGeometry(row.slidersLeft, 6, row.volumeSliderWidth, 22);
    TrackBar1->setGeometry(row.slidersLeft, 36, row.zoomSliderWidth, 22);
    Label3->move(row.volumeLabelLeft, 10);
    Label1->move(row.zoomLabelLeft, 40);
    CheckBox1->move(row.checkBoxesLeft, 6);
    CheckBox3->move(row.checkBoxesLeft, 6);
    CheckBox2->move(row.checkBoxesLeft, 36);
    for (std::size_t i = 0; i < buttonRow.size(); ++i)
        buttonRow[i]->move(row.lefts[i], kButtonTop);

    // What the controls without a text or hint of their own are to a screen reader.
    ListBox1->setAccessibleName(u"Playlist"_s);
    ListBox2->setAccessibleName(u"Channels"_s);
    DSTrackBar1->setAccessibleName(u"Position"_s);
    DSTrackBar1->setAccessibleDescription(u"The position in the file; move it to seek"_s);
    RxSlider1->setAccessibleName(u"Title Time"_s);
    RxSlider1->setAccessibleDescription(u"The position in the DVD title; move it to seek"_s);
    TrackBar2->setAccessibleName(u"FM Frequency"_s);
    TrackBar2->setAccessibleDescription(u"The frequency the FM tuner is tuned to"_s);
    // The on-screen information is drawn over the video; it is read, never worked.
    Memo2->setFocusPolicy(Qt::NoFocus);
    Memo2->setAccessibleName(u"File Information"_s);
    // Tab goes as the eye reads: the side lists, the position, the buttons from left to right,
    // then the volume row and the zoom row.
    QList<QWidget *> tabOrder{ListBox2, ListBox1, DSTrackBar1, RxSlider1, TrackBar2};
    for (QToolButton *rowButton : buttonRow)
        tabOrder.append(rowButton);
    tabOrder.append({SoundLevel, SoundLevel2, CheckBox1, CheckBox3, TrackBar1, CheckBox2});
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // The debug log lives in this memo; it is never shown.
    Memo1 = memo(central, u"Memo1"_s);
    Memo1->setAccessibleName(u"Debug Log"_s);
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
        if (i == 0) {
            // The room the others leave, up to its designed width; never a minimum that would
            // hold the window wider than its default.
            statusPanel[i]->setMinimumWidth(0);
            statusPanel[i]->setMaximumWidth(kStatusPanelWidths[0]);
            statusPanel[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        } else {
            statusPanel[i]->setFixedWidth(
                std::max(kStatusPanelWidths[i], statusPanelTextWidth(statusPanel[i])));
        }
        StatusBar1->addWidget(statusPanel[i], i == 0 ? 1 : 0);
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

// The menus as the layout places them, each item in its command's state.
void MainWindowUi::buildMenus(const CommandTable &commands) {
    using Kind = MenuLayoutRow::Kind;
    MainMenu1 = new QMenuBar(window);
    MainMenu1->setObjectName(u"MainMenu1"_s);
    window->setMenuBar(MainMenu1);
    QHash<QString, QMenu *> menus;
    QHash<QString, QActionGroup *> groups;
    for (const MenuLayoutRow &row : menuLayout()) {
        const QString parentName = QString::fromLatin1(row.parent);
        QMenu *parent = menus.value(parentName);
        if (row.kind == Kind::Separator) {
            parent->addSeparator();
            continue;
        }
        const QString name = QString::fromLatin1(row.name);
        const CommandTable::Entry *entry = commands.entry(name);
        const QString caption = entry ? entry->caption : QString();
        QAction *action = nullptr;
        if (row.kind == Kind::Submenu) {
            QMenu *menu = parentName.isEmpty()                    ? new QMenu(window)
                          : parentName == MainMenu1->objectName() ? MainMenu1->addMenu(caption)
                                                                  : parent->addMenu(caption);
            menu->setObjectName(name);
            menus.insert(name, menu);
            action = menu->menuAction();
        } else {
            action = parent->addAction(caption);
        }
        action->setObjectName(name);
        if (entry) {
            action->setCheckable(entry->checkable);
            action->setChecked(entry->checked);
            action->setEnabled(entry->enabled);
            action->setVisible(entry->visible);
        }
        if (row.kind == Kind::Radio) {
            QActionGroup *&group = groups[QString::fromLatin1(row.group)];
            if (!group)
                group = radioGroup(window);
            group->addAction(action);
        }
    }
    File2 = menus.value(u"File2"_s);
    Devices = menus.value(u"Devices"_s);
    Devices2 = menus.value(u"Devices2"_s);
    Devices3 = menus.value(u"Devices3"_s);
    Monitor1 = menus.value(u"Monitor1"_s);
    Language1 = menus.value(u"Language1"_s);
    DVDControls1 = menus.value(u"DVDControls1"_s);
    PopupMenu1 = menus.value(u"PopupMenu1"_s);
    PopupMenu2 = menus.value(u"PopupMenu2"_s);
    PopupMenu3 = menus.value(u"PopupMenu3"_s);
    videoDeviceGroup = radioGroup(window);
    audioDeviceGroup = radioGroup(window);
    audioRendererGroup = radioGroup(window);
    monitorGroup = radioGroup(window);
    channelGroup = radioGroup(window);
    stationGroup = radioGroup(window);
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
    const char *const mainMenus[] = {"File1", "View1", "Options1", "View2", "ools1", "Help1"};
    for (size_t i = 0; i < w.mainMenus.size(); ++i)
        w.mainMenus[i] = menu(QString::fromLatin1(mainMenus[i]));
    w.ChannelSetup1 = action(u"ChannelSetup1"_s);
    w.smallWindowItems = {action(u"restore1"_s), action(u"HideWindow1"_s),
                          action(u"HideBorder1"_s)};
    return w;
}

int chosenRow(const QListWidget &list) {
    const QList<QListWidgetItem *> chosen = list.selectedItems();
    return chosen.isEmpty() ? -1 : list.row(chosen.first());
}

} // namespace zuv
