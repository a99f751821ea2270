// The main window's video windows, display modes and window layouts.
#include "app/videodisplay.h"

#include "app/mainwindow_ui.h"
#include "app/secondarywindows.h"
#include "capture/channelunit.h"
#include "capture/fmradio.h"
#include "capture/soundmixer.h"
#include "core/playercore.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/globalhotkeys.h"
#include "platform/videorenderer.h"
#include "playback/dvdplayback.h"
#include "playback/videoscreen.h"
#include "playback/windowlayout.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace zuv {

namespace {
TColorControlForm *colorFormOf(QObject *window) {
    return window->findChild<TColorControlForm *>();
}
} // namespace

VideoDisplay::VideoDisplay(MainWindowUi &ui_, QMainWindow &window, PlayerCore &core,
                           LanguageTexts &texts)
    : QObject(&window), ui(ui_), m_window(window), m_core(core), m_texts(texts) {
    wireVideo();
    bindCommands();
}

void VideoDisplay::bindCommands() {
    CommandTable &c = m_core.commands();
    const auto bind = [&c](const char *id, std::function<void()> handler) {
        c.bind(QString::fromLatin1(id), std::move(handler));
    };
    bind("Overlay1", [this] { Overlay1Click(); });
    bind("VMR1", [this] { VMR1Click(); });
    bind("StayOnTop1", [this] { StayOnTop1Click(); });
    for (const char *id : {"Stretched1"})
        bind(id, [this] { Stretched1Click(); });
    bind("LetterBox1", [this] { LetterBox1Click(); });
    bind("Crop1", [this] { Crop1Click(); });
    for (const char *id : {"SpeedButton4", "Fullscreen1"})
        bind(id, [this] { SpeedButton4Click(); });
    for (const char *id : {"SpeedButton13", "ExitDekstop1"})
        bind(id, [this] { SpeedButton13Click(); });
    for (const char *id : {"SpeedButton5", "ColorControl1"})
        bind(id, [this] { SpeedButton5Click(); });
    bind("CompactMode1", [this] { CompactMode1Click(); });
    bind("SpeedButton15", [this] { SpeedButton15Click(); });
    bind("restore1", [this] { restore1Click(); });
    bind("HideBorder1", [this] { HideBorder1Click(); });
    bind("HideWindow1", [this] { HideWindow1Click(); });
    bind("SendToTray1", [this] { SendToTray1Click(); });
    bind("ShowMainWindow1", [this] { ShowMainWindow1Click(); });
}

VideoDisplay::~VideoDisplay() = default;

void VideoDisplay::wireVideo() {
    m_overlayRenderer = std::make_unique<VideoRenderer>(
        VideoRenderer::Options{QStringLiteral("Overlay"), true, AspectRatioMode::LetterBox});
    m_vmrRenderer = std::make_unique<VideoRenderer>(
        VideoRenderer::Options{QStringLiteral("VMR9"), false, AspectRatioMode::LetterBox});
    LayoutWidgets widgets = ui.layoutWidgets();
    widgets.ListBox2 = ui.ListBox2;
    widgets.TrackBar2 = ui.TrackBar2;
    widgets.DSTrackBar1 = ui.DSTrackBar1;
    widgets.Image1 = ui.Image1;
    widgets.SpeedButton1 = ui.SpeedButton1;
    widgets.playGlyph = ui.ImageList1.value(3);
    widgets.tvPlayGlyph = ui.ImageList1.value(12);
    m_layout = std::make_unique<WindowLayout>(widgets, m_window);
    m_hotKeys = m_core.services().hotKeys;
    if (!m_hotKeys) {
        m_ownHotKeys = createX11HotKeys();
        m_hotKeys = m_ownHotKeys.get();
    }
    m_videoScreen = new VideoScreen(&m_window);
    connect(m_videoScreen, &VideoScreen::doubleClicked, this, [this] {
        if (m_state.picture() == WindowState::Picture::FullScreen)
            SpeedButton4Click();
    });
    connect(m_videoScreen, &VideoScreen::escapePressed, this, [this] {
        if (m_state.picture() == WindowState::Picture::FullScreen)
            SpeedButton4Click();
    });
    // The tray icon and the on-screen memo mirror the window's state.
    connect(&m_state, &WindowState::trayIconShownChanged, ui.CoolTrayIcon1,
            &QSystemTrayIcon::setVisible);
    connect(&m_state, &WindowState::onScreenMemoShownChanged, ui.Memo2, &QWidget::setVisible);
    for (QWidget *video :
         {ui.DSVideoWindowEx1, ui.videowindow, static_cast<QWidget *>(m_videoScreen)})
        video->installEventFilter(this);
    new CursorHider(ui.DSVideoWindowEx1);
    // Dragging the picture moves the whole window; the right button keeps its pop-up menu.
    auto *dragger = new WindowDragger(&m_window);
    dragger->watch(ui.DSVideoWindowEx1);
    dragger->watch(ui.videowindow);
    ui.Memo2->viewport()->installEventFilter(this);

    // The zoom slider mirrors the panel's zoom, which the picture follows.
    PanelState &panel = m_core.panel();
    ui.TrackBar1->setValue(panel.zoom());
    connect(ui.TrackBar1, &QSlider::valueChanged, &panel, &PanelState::setZoom);
    connect(&panel, &PanelState::zoomChanged, this, [this](int zoom) {
        ui.TrackBar1->setValue(zoom);
        TrackBar1Change();
    });
    connect(ui.PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
    connect(ui.Timer7, &QTimer::timeout, this, [this] { Timer7Timer(); });
    connect(ui.CoolTrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    CoolTrayIcon1DblClick();
            });
    ui.CoolTrayIcon1->setContextMenu(ui.PopupMenu1);
    // The right button on the picture, the logo or the black around them, and on the full-screen
    // picture, opens the video pop-up menu.
    for (QWidget *video : {ui.videoArea, static_cast<QWidget *>(m_videoScreen)}) {
        video->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(video, &QWidget::customContextMenuRequested, this,
                [this, video](const QPoint &at) { ui.PopupMenu1->popup(video->mapToGlobal(at)); });
    }
    // The channel list offers the video pop-up menu; in FM the stations' menu.
    ui.ListBox2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui.ListBox2, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu *menu = m_core.fmRadio().running() ? ui.PopupMenu3 : ui.PopupMenu1;
        menu->popup(ui.ListBox2->viewport()->mapToGlobal(at));
    });
    for (QAction *item :
         {ui.action(QStringLiteral("restore1")), ui.action(QStringLiteral("HideWindow1")),
          ui.action(QStringLiteral("HideBorder1")), ui.action(QStringLiteral("ShowMainWindow1"))})
        item->setVisible(false);
    DetectMonitors();
}

// --- Renderer ---------------------------------------------------------------------------------

QWidget *VideoDisplay::activeVideoWindow() const {
    return m_core.renderer() == VideoRendererKind::Vmr9 ? ui.videowindow : ui.DSVideoWindowEx1;
}

bool VideoDisplay::releaseGraph() {
    if (!m_core.graph().isActive())
        return false;
    m_core.commands().setChecked(QStringLiteral("togglecapture"), true);
    m_core.transport().ToggleCaptureClick();
    return true;
}

void VideoDisplay::takeBackGraph() {
    m_core.commands().setChecked(QStringLiteral("togglecapture"), false);
    m_core.transport().ToggleCaptureClick();
}

void VideoDisplay::Renderer(const QString &which) {
    ui.Image1->hide();
    const bool released = releaseGraph();
    const bool overlay = which == QLatin1String("overlay");
    m_core.setRenderer(overlay ? VideoRendererKind::Overlay : VideoRendererKind::Vmr9);
    ui.menu(QStringLiteral("AspectRatio1"))->menuAction()->setEnabled(overlay);
    QWidget *shown = overlay ? ui.DSVideoWindowEx1 : ui.videowindow;
    QWidget *hidden = overlay ? ui.videowindow : ui.DSVideoWindowEx1;
    hidden->hide();
    shown->show();
    VideoRenderer &renderer = overlay ? *m_overlayRenderer : *m_vmrRenderer;
    renderer.setWindowSize(shown->size() * shown->devicePixelRatio());
    m_core.graph().setVideoRenderer(&renderer);
    m_core.graph().setVideoWindow(shown->winId());
    ui.SpeedButton13->setEnabled(overlay);
    ui.action(QStringLiteral("ExitDekstop1"))->setEnabled(overlay);
    if (released)
        takeBackGraph();
}

void VideoDisplay::Overlay1Click() {
    ui.action(QStringLiteral("Overlay1"))->setChecked(true);
    ui.action(QStringLiteral("VMR1"))->setChecked(false);
    if (m_core.source().mode() == SourceMode::Dvd)
        return;
    Renderer(QStringLiteral("overlay"));
}

void VideoDisplay::VMR1Click() {
    if (m_core.source().mode() == SourceMode::Dvd) {
        m_core.services().dialogs->showMessage(
            QStringLiteral("DVD Playback is not supported in VMR9 mode."));
        ui.action(QStringLiteral("VMR1"))->setChecked(false);
        ui.action(QStringLiteral("Overlay1"))->setChecked(true);
        return;
    }
    ui.action(QStringLiteral("VMR1"))->setChecked(true);
    ui.action(QStringLiteral("Overlay1"))->setChecked(false);
    Renderer(QStringLiteral("vmr"));
}

void VideoDisplay::Stretched1Click() {
    m_overlayRenderer->setAspectRatio(AspectRatioMode::Stretched);
}
void VideoDisplay::LetterBox1Click() {
    m_overlayRenderer->setAspectRatio(AspectRatioMode::LetterBox);
}
void VideoDisplay::Crop1Click() {
    m_overlayRenderer->setAspectRatio(AspectRatioMode::Crop);
}
void VideoDisplay::TrackBar1Change() {
    m_overlayRenderer->setDigitalZoom(m_core.panel().zoom());
}

// --- Full screen and desktop ----------------------------------------------------------------

bool VideoDisplay::overlayFullScreen() const {
    return m_state.picture() == WindowState::Picture::FullScreen && !m_vmrFullScreen;
}

bool VideoDisplay::desktopMode() const {
    return m_state.picture() == WindowState::Picture::Desktop;
}

void VideoDisplay::SpeedButton4Click() {
    const bool overlay = m_core.renderer() != VideoRendererKind::Vmr9;
    const bool on = overlay ? overlayFullScreen() : m_vmrFullScreen;
    VideoRenderer &renderer = overlay ? *m_overlayRenderer : *m_vmrRenderer;
    QWidget *home = overlay ? ui.DSVideoWindowEx1 : ui.videowindow;
    if (on) {
        m_videoScreen->finish();
        m_state.setPicture(WindowState::Picture::Window);
        m_vmrFullScreen = false;
        setEscapeHotKey(false);
        renderer.setWindowSize(home->size() * home->devicePixelRatio());
        m_core.graph().setVideoWindow(home->winId());
        if (m_core.options().stayOnTop())
            StayOnTop1Click();
        m_window.show();
        recallform();
        return;
    }
    storeform();
    m_window.hide();
    // The VMR picks its own monitor: the one the window was on.
    QScreen *screen = m_window.screen();
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (overlay && UseMonitor && MonitorIndex >= 1 && MonitorIndex <= screens.size())
        screen = screens.at(MonitorIndex - 1);
    m_videoScreen->start(screen, VideoScreen::Kind::FullScreen);
    m_state.setPicture(WindowState::Picture::FullScreen);
    m_vmrFullScreen = !overlay;
    renderer.setWindowSize(m_videoScreen->size() * m_videoScreen->devicePixelRatio());
    m_core.graph().setVideoWindow(m_videoScreen->surface());
    m_core.graph().refreshVideoWindow();
    setEscapeHotKey(true);
}

void VideoDisplay::setEscapeHotKey(bool registered) {
    if (m_escHotKey != 0) {
        m_hotKeys->unregisterKey(m_escHotKey);
        m_escHotKey = 0;
    }
    if (registered)
        // Queued: the press arrives inside the grab's own event handling.
        m_escHotKey = m_hotKeys->registerKey(QKeyCombination(Qt::Key_Escape), [this] {
            QTimer::singleShot(0, this, [this] {
                if (m_escHotKey != 0)
                    SpeedButton4Click();
            });
        });
}

void VideoDisplay::SpeedButton13Click() {
    if (m_core.renderer() == VideoRendererKind::Vmr9)
        return;
    if (!desktopMode()) {
        QScreen *screen = m_window.screen();
        const QList<QScreen *> screens = QGuiApplication::screens();
        if (UseMonitor && MonitorIndex >= 1 && MonitorIndex <= screens.size())
            screen = screens.at(MonitorIndex - 1);
        m_videoScreen->start(screen, VideoScreen::Kind::Desktop);
        m_state.setPicture(WindowState::Picture::Desktop);
        m_overlayRenderer->setWindowSize(m_videoScreen->size() * m_videoScreen->devicePixelRatio());
        m_core.graph().setVideoWindow(m_videoScreen->surface());
        ui.action(QStringLiteral("ExitDekstop1"))->setChecked(true);
        m_state.setTrayIconShown(true);
        storeform();
        m_window.hide();
        return;
    }
    m_videoScreen->finish();
    m_state.setPicture(WindowState::Picture::Window);
    m_overlayRenderer->setWindowSize(ui.DSVideoWindowEx1->size() *
                                     ui.DSVideoWindowEx1->devicePixelRatio());
    m_core.graph().setVideoWindow(ui.DSVideoWindowEx1->winId());
    ui.action(QStringLiteral("ExitDekstop1"))->setChecked(false);
    m_state.setTrayIconShown(false);
    m_window.show();
    recallform();
}

void VideoDisplay::storeform() {
    StoredBounds = m_window.geometry();
}

void VideoDisplay::recallform() {
    if (StoredBounds.isValid())
        m_window.setGeometry(StoredBounds);
}

void VideoDisplay::PopupMenu1Popup() {
    ui.action(QStringLiteral("Fullscreen1"))->setCheckable(true);
    ui.action(QStringLiteral("Fullscreen1"))->setChecked(overlayFullScreen());
    ui.action(QStringLiteral("ExitDekstop1"))->setCheckable(true);
    ui.action(QStringLiteral("ExitDekstop1"))->setChecked(desktopMode());
}

// --- Monitors -------------------------------------------------------------------------------

void VideoDisplay::DetectMonitors() {
    for (QAction *item : ui.Monitor1->actions()) {
        ui.monitorGroup->removeAction(item);
        ui.Monitor1->removeAction(item);
        item->deleteLater();
    }
    QAction *detect = ui.Monitor1->addAction(QStringLiteral("Detect Monitors"));
    detect->setData(-1);
    connect(detect, &QAction::triggered, this, [this, detect] { OnSelectMonitor(detect); });
    const auto addMonitor = [this](const QString &caption, int tag) {
        QAction *item = ui.Monitor1->addAction(caption);
        item->setData(tag);
        item->setCheckable(true);
        ui.monitorGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { OnSelectMonitor(item); });
        return item;
    };
    addMonitor(QStringLiteral("Current Monitor"), 0)->setChecked(true);
    const qsizetype count = QGuiApplication::screens().size();
    if (count < 2) {
        MonitorIndex = 0;
        UseMonitor = false;
        return;
    }
    for (int i = 0; i < count; ++i)
        addMonitor(QStringLiteral("Monitor ") + QString::number(i), i + 1);
}

void VideoDisplay::OnSelectMonitor(QAction *item) {
    const int tag = item->data().toInt();
    if (tag == -1) {
        m_core.services().dialogs->showMessage(QStringLiteral("Monitors list refreshed..."));
        DetectMonitors();
        return;
    }
    MonitorIndex = tag;
    item->setChecked(true);
    UseMonitor = tag != 0;
}

// --- Image settings ---------------------------------------------------------------------------

void VideoDisplay::SpeedButton5Click() {
    TColorControlForm *colors = colorForm();
    if (!colors)
        return;
    colors->show();
    colors->raise();
}

void VideoDisplay::CheckColorControlSupport() {
    ui.SpeedButton5->setEnabled(true);
    ui.action(QStringLiteral("ColorControl1"))->setEnabled(true);
    colorForm();
}

TColorControlForm *VideoDisplay::colorForm() {
    TColorControlForm *colors = colorFormOf(&m_window);
    if (colors && colors != m_colorForm) {
        m_colorForm = colors;
        colors->attach(m_overlayRenderer.get(), ui.DSVideoWindowEx1, &m_texts);
        connect(colors, &TColorControlForm::brightnessChosen, this,
                [this](int brightness) { m_core.settings().brightness = brightness; });
    }
    return colors;
}

std::optional<ImageLevels> VideoDisplay::imageLevels() {
    if (!colorForm())
        return std::nullopt;
    const ColorControl control = m_overlayRenderer->colorControl();
    return ImageLevels{control.brightness, control.contrast, control.hue, control.saturation};
}

void VideoDisplay::setImageLevels(const ImageLevels &levels) {
    TColorControlForm *colors = colorForm();
    if (!colors)
        return;
    ColorControl control = m_overlayRenderer->colorControl();
    control.brightness = levels.brightness;
    control.contrast = levels.contrast;
    control.hue = levels.hue;
    control.saturation = levels.saturation;
    m_overlayRenderer->setColorControl(control);
    colors->GetValues();
}

void VideoDisplay::setImageLevel(int level, int value) {
    std::optional<ImageLevels> levels = imageLevels();
    if (!levels || level < 0 || level > 3)
        return;
    int *const values[] = {&levels->brightness, &levels->contrast, &levels->hue,
                           &levels->saturation};
    *values[level] = value;
    setImageLevels(*levels);
}

void VideoDisplay::Timer7Timer() {
    ui.Timer7->stop();
    m_state.setOnScreenMemoShown(false);
    ui.Memo2->clear();
}

// --- Mouse on the video, resizes ----------------------------------------------------------------

bool VideoDisplay::eventFilter(QObject *watched, QEvent *event) {
    const bool video = watched == ui.DSVideoWindowEx1 || watched == ui.videowindow;
    const bool overlayPicture =
        watched == ui.DSVideoWindowEx1 || (watched == m_videoScreen && !m_vmrFullScreen);
    if (overlayPicture && m_core.source().mode() == SourceMode::Dvd)
        pointerOverDisc(*static_cast<QWidget *>(watched), *event);
    if (video && event->type() == QEvent::Resize &&
        m_state.picture() == WindowState::Picture::Window) {
        auto *widget = static_cast<QWidget *>(watched);
        VideoRenderer &renderer = watched == ui.videowindow ? *m_vmrRenderer : *m_overlayRenderer;
        renderer.setWindowSize(widget->size() * widget->devicePixelRatio());
        // The sink does not watch the window itself: it places the picture by the size it last
        // learnt, which a layout change otherwise leaves behind.
        if (widget == activeVideoWindow())
            m_core.graph().refreshVideoWindow();
    } else if ((video || watched == ui.Memo2->viewport()) &&
               event->type() == QEvent::MouseButtonDblClick) {
        SpeedButton4Click();
        return true;
    } else if (watched == ui.Memo2->viewport() && event->type() == QEvent::MouseButtonPress) {
        ui.Memo2->clear();
        m_state.setOnScreenMemoShown(false);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Disc menus follow the pointer over the overlay picture and take a left press as a choice; the
// press then still moves the window.
void VideoDisplay::pointerOverDisc(const QWidget &surface, const QEvent &event) {
    if (event.type() != QEvent::MouseMove && event.type() != QEvent::MouseButtonPress)
        return;
    const auto &mouse = static_cast<const QMouseEvent &>(event);
    const auto at =
        m_overlayRenderer->sourcePointAt((mouse.position() * surface.devicePixelRatio()).toPoint());
    if (!at)
        return;
    if (event.type() == QEvent::MouseMove)
        m_core.playback().dvd->DSVideoWindowEx1MouseMove(*at);
    else if (mouse.button() == Qt::LeftButton)
        m_core.playback().dvd->DSVideoWindowEx1MouseDown(*at);
}

// --- Window layouts -------------------------------------------------------------------------

void VideoDisplay::FormResize() {
    if (m_layout)
        m_layout->FormResize(m_core.options().compactMode());
}

void VideoDisplay::CompactMode1Click() {
    if (m_core.options().compactMode())
        m_layout->compactOn(m_core.GetTV());
    else
        m_layout->compactOff(m_core.GetTV());
    FormResize();
}

namespace {

// Qt's way to ask for a border without a title bar (X11 window managers draw neither then).
Qt::WindowFlags withoutTitle(Qt::WindowFlags flags) {
    flags |= Qt::CustomizeWindowHint;
    flags &= ~(Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
               Qt::WindowCloseButtonHint);
    return flags;
}

Qt::WindowFlags withTitle(Qt::WindowFlags flags) {
    return flags & ~Qt::CustomizeWindowHint;
}

bool hasTitle(Qt::WindowFlags flags) {
    return !flags.testFlag(Qt::FramelessWindowHint) &&
           !(flags.testFlag(Qt::CustomizeWindowHint) && !flags.testFlag(Qt::WindowTitleHint));
}

} // namespace

void VideoDisplay::changeFlags(Qt::WindowFlags flags) {
    if (flags == m_window.windowFlags())
        return;
    const QRect bounds = m_window.geometry();
    // A flag change hides the window; one the program shows comes back.
    const bool shown = m_state.windowShown();
    m_window.setWindowFlags(flags);
    if (shown)
        m_window.show();
    m_window.setGeometry(bounds);
}

bool VideoDisplay::titleBarShown() const {
    return hasTitle(m_window.windowFlags());
}

void VideoDisplay::HideTitle() {
    const Qt::WindowFlags flags = m_window.windowFlags();
    if (flags.testFlag(Qt::FramelessWindowHint) || !hasTitle(flags))
        return;
    changeFlags(withoutTitle(flags));
}

void VideoDisplay::ShowTitle() {
    const Qt::WindowFlags flags = m_window.windowFlags();
    if (flags.testFlag(Qt::FramelessWindowHint) || hasTitle(flags))
        return;
    changeFlags(withTitle(flags));
}

void VideoDisplay::SpeedButton15Click() {
    if (m_state.smallWindow())
        return;
    // No taskbar button while small, where the window manager honours the hint, and no title
    // bar. The flags go first, in one change: changing them re-creates the window.
    const Qt::WindowFlags flags = m_window.windowFlags() | Qt::Tool;
    changeFlags(flags.testFlag(Qt::FramelessWindowHint) ? flags : withoutTitle(flags));
    m_layout->smallWindowOn({m_core.settings().smallWidth, m_core.settings().smallHeightPlus26,
                             m_core.settings().smallTop, m_core.settings().smallLeft});
    m_state.setTrayIconShown(true);
    m_state.setSmallWindow(true);
}

void VideoDisplay::restore1Click() {
    if (!m_state.smallWindow())
        return;
    m_state.setTrayIconShown(false);
    if (m_core.graph().mode() == GraphMode::Capture) {
        m_core.graph().stop();
        m_core.source().setPlayState(PlayState::Stopped);
    }
    const WindowLayout::SmallBounds small =
        m_layout->smallWindowOff(m_core.options().compactMode(), m_core.GetTV());
    m_core.settings().smallWidth = small.width;
    m_core.settings().smallHeightPlus26 = small.storedHeight;
    m_core.settings().smallTop = small.top;
    m_core.settings().smallLeft = small.left;
    m_state.setSmallWindow(false);
    // The border and the title bar come back with the taskbar button, in one change.
    changeFlags(withTitle(m_window.windowFlags() & ~(Qt::Tool | Qt::FramelessWindowHint)));
    Canale(m_core.GetTV());
    ui.action(QStringLiteral("HideBorder1"))->setText(QStringLiteral("Hide Border"));
    if (!m_core.GetTV())
        return;
    // The card mode stopped for the change starts again once the window has settled. FM starts
    // FM again: TV in its place would leave the radio for a picture nobody asked for.
    const bool fm = m_core.source().mode() == SourceMode::Fm;
    QTimer::singleShot(kCardRestartWait_ms, this, [this, fm] {
        if (m_state.smallWindow() || !m_core.GetTV())
            return;
        if (fm)
            m_core.fm().Radio1Click();
        else
            m_core.tv().Capture1Click();
    });
}

void VideoDisplay::HideBorder1Click() {
    // Only the small window, without its button panel, may lose its border.
    if (m_state.buttonPanelShown())
        return;
    // Changing the frame re-creates the native window, so the graph lets go meanwhile.
    const bool released = releaseGraph();
    const Qt::WindowFlags flags = m_window.windowFlags();
    const bool hideIt = !flags.testFlag(Qt::FramelessWindowHint);
    // A border given back comes without its title bar.
    changeFlags(hideIt ? flags | Qt::FramelessWindowHint
                       : withoutTitle(flags & ~Qt::FramelessWindowHint));
    ui.action(QStringLiteral("HideBorder1"))
        ->setText(hideIt ? QStringLiteral("Show Border") : QStringLiteral("Hide Border"));
    if (released)
        takeBackGraph();
}

void VideoDisplay::HideWindow1Click() {
    storeform();
    m_window.hide();
    // The tray icon's menu is the way back ("Show Main Window").
    m_state.setTrayIconShown(true);
    ui.action(QStringLiteral("ShowMainWindow1"))->setVisible(true);
    ui.action(QStringLiteral("SendToTray1"))->setVisible(false);
}

void VideoDisplay::SendToTray1Click() {
    RememberedBounds = m_window.geometry();
    m_state.setTrayIconShown(true);
    m_window.hide();
    ui.action(QStringLiteral("ShowMainWindow1"))->setVisible(true);
    ui.action(QStringLiteral("SendToTray1"))->setVisible(false);
}

void VideoDisplay::ShowMainWindow1Click() {
    const bool keepGraph = m_core.source().mode() == SourceMode::BcastNoPrev;
    const bool released = !keepGraph && releaseGraph();
    ui.action(QStringLiteral("ShowMainWindow1"))->setVisible(false);
    m_state.setTrayIconShown(false);
    m_window.show();
    ui.action(QStringLiteral("SendToTray1"))->setVisible(true);
    if (released)
        takeBackGraph();
    if (RememberedBounds.isValid())
        m_window.setGeometry(RememberedBounds);
    else
        recallform();
}

void VideoDisplay::CoolTrayIcon1DblClick() {
    if (desktopMode()) {
        SpeedButton13Click();
        return;
    }
    m_window.showNormal();
    m_window.raise();
    m_window.activateWindow();
}

// --- Layouts and stay on top -------------------------------------------------------------------

void VideoDisplay::Canale(bool tv) {
    CommandTable &commands = m_core.commands();
    commands.setVisible(QStringLiteral("DVDControls1"), false);
    const bool vmr9 = m_core.renderer() == VideoRendererKind::Vmr9;
    m_layout->Canale(tv, {m_core.options().compactMode(), m_state.smallWindow(),
                          vmr9 ? ui.videowindow : ui.DSVideoWindowEx1});
    if (tv && m_state.smallWindow())
        HideTitle();
    // The track and rate buttons are commands: the table disables them, and the file layout's
    // playlist decides the track buttons again when a file starts.
    for (const char *id :
         {"SpeedButton6", "SpeedButton7", "SpeedButton11", "SpeedButton14", "SpeedButton12"})
        commands.setEnabled(QString::fromLatin1(id), !tv);
    // The card volume slider starts from the Audio Setup volume.
    if (tv)
        m_core.setTvVolume(m_core.mixer().volume());
    // Both layouts show the active renderer's window.
    ui.Image1->hide();
    ui.videowindow->setVisible(vmr9);
    ui.DSVideoWindowEx1->setVisible(!vmr9);
    m_window.update();
}

void VideoDisplay::TVComponents(bool tv) {
    if (m_core.options().compactMode())
        return;
    ui.SoundLevel->setVisible(!tv);
    ui.CheckBox1->setVisible(!tv);
    ui.SoundLevel2->setVisible(tv);
    ui.CheckBox3->setVisible(tv);
    m_window.update();
}

void VideoDisplay::StayOnTop1Click() {
    const bool shown = m_state.windowShown();
    m_window.setWindowFlag(Qt::WindowStaysOnTopHint, m_core.options().stayOnTop());
    if (shown)
        m_window.show(); // changing the flags hides the window
}

} // namespace zuv
