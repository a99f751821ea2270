// The main window's video windows, display modes and window layouts.
#include "app/mainwindow.h"
#include "app/secondarywindows.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/globalhotkeys.h"
#include "platform/videorenderer.h"
#include "playback/dvdplayback.h"
#include "playback/videoscreen.h"
#include "playback/windowlayout.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QLabel>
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

void TForm1::wireVideo() {
    m_overlayRenderer = std::make_unique<VideoRenderer>(
        VideoRenderer::Options{QStringLiteral("Overlay"), true, AspectRatioMode::LetterBox});
    m_vmrRenderer = std::make_unique<VideoRenderer>(
        VideoRenderer::Options{QStringLiteral("VMR9"), false, AspectRatioMode::LetterBox});
    m_layout = std::make_unique<WindowLayout>(ui.layoutWidgets(), *this);
    m_hotKeys = m_services.hotKeys;
    if (!m_hotKeys) {
        m_ownHotKeys = createX11HotKeys();
        m_hotKeys = m_ownHotKeys.get();
    }
    m_videoScreen = new VideoScreen(this);
    connect(m_videoScreen, &VideoScreen::doubleClicked, this, [this] {
        if (m_videoScreen->kind() == VideoScreen::Kind::FullScreen)
            SpeedButton4Click();
    });
    connect(m_videoScreen, &VideoScreen::escapePressed, this, [this] {
        if (m_videoScreen->kind() == VideoScreen::Kind::FullScreen)
            SpeedButton4Click();
    });
    for (QWidget *video :
         {ui.DSVideoWindowEx1, ui.videowindow, static_cast<QWidget *>(m_videoScreen)})
        video->installEventFilter(this);
    new CursorHider(ui.DSVideoWindowEx1);
    // Dragging the picture moves the whole window; the right button keeps its pop-up menu.
    auto *dragger = new WindowDragger(this);
    dragger->watch(ui.DSVideoWindowEx1);
    dragger->watch(ui.videowindow);
    ui.Memo2->viewport()->installEventFilter(this);

    connect(ui.TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
    connect(ui.PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
    connect(ui.Timer7, &QTimer::timeout, this, [this] { Timer7Timer(); });
    connect(ui.CoolTrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    CoolTrayIcon1DblClick();
            });
    ui.CoolTrayIcon1->setContextMenu(ui.PopupMenu1);
    for (QAction *item : {ui.restore1, ui.HideWindow1, ui.HideBorder1, ui.ShowMainWindow1})
        item->setVisible(false);
    DetectMonitors();
}

// --- Renderer ---------------------------------------------------------------------------------

QWidget *TForm1::activeVideoWindow() const {
    return m_core->renderer() == VideoRendererKind::Vmr9 ? ui.videowindow : ui.DSVideoWindowEx1;
}

bool TForm1::releaseGraph() {
    if (!graph().isActive())
        return false;
    commands().setChecked(QStringLiteral("togglecapture"), true);
    ToggleCaptureClick();
    return true;
}

void TForm1::takeBackGraph() {
    commands().setChecked(QStringLiteral("togglecapture"), false);
    ToggleCaptureClick();
}

void TForm1::Renderer(const QString &which) {
    ui.Image1->hide();
    const bool released = releaseGraph();
    const bool overlay = which == QLatin1String("overlay");
    m_core->setRenderer(overlay ? VideoRendererKind::Overlay : VideoRendererKind::Vmr9);
    ui.AspectRatio1->menuAction()->setEnabled(overlay);
    QWidget *shown = overlay ? ui.DSVideoWindowEx1 : ui.videowindow;
    QWidget *hidden = overlay ? ui.videowindow : ui.DSVideoWindowEx1;
    hidden->hide();
    shown->show();
    VideoRenderer &renderer = overlay ? *m_overlayRenderer : *m_vmrRenderer;
    renderer.setWindowSize(shown->size() * shown->devicePixelRatio());
    graph().setVideoRenderer(&renderer);
    graph().setVideoWindow(shown->winId());
    ui.SpeedButton13->setEnabled(overlay);
    ui.ExitDekstop1->setEnabled(overlay);
    if (released)
        takeBackGraph();
}

void TForm1::Overlay1Click() {
    ui.Overlay1->setChecked(true);
    ui.VMR1->setChecked(false);
    if (source().mode() == SourceMode::Dvd)
        return;
    Renderer(QStringLiteral("overlay"));
}

void TForm1::VMR1Click() {
    if (source().mode() == SourceMode::Dvd) {
        m_services.dialogs->showMessage(
            QStringLiteral("DVD Playback is not supported in VMR9 mode."));
        ui.VMR1->setChecked(false);
        ui.Overlay1->setChecked(true);
        return;
    }
    ui.VMR1->setChecked(true);
    ui.Overlay1->setChecked(false);
    Renderer(QStringLiteral("vmr"));
}

void TForm1::Stretched1Click() {
    m_overlayRenderer->setAspectRatio(AspectRatioMode::Stretched);
}
void TForm1::LetterBox1Click() {
    m_overlayRenderer->setAspectRatio(AspectRatioMode::LetterBox);
}
void TForm1::Crop1Click() {
    m_overlayRenderer->setAspectRatio(AspectRatioMode::Crop);
}
void TForm1::TrackBar1Change() {
    m_overlayRenderer->setDigitalZoom(ui.TrackBar1->value());
}

// --- Full screen and desktop ----------------------------------------------------------------

bool TForm1::overlayFullScreen() const {
    return m_videoScreen->isActive() && m_videoScreen->kind() == VideoScreen::Kind::FullScreen &&
           !m_vmrFullScreen;
}

bool TForm1::desktopMode() const {
    return m_videoScreen->isActive() && m_videoScreen->kind() == VideoScreen::Kind::Desktop;
}

void TForm1::SpeedButton4Click() {
    const bool overlay = m_core->renderer() != VideoRendererKind::Vmr9;
    const bool on = overlay ? overlayFullScreen() : m_vmrFullScreen;
    VideoRenderer &renderer = overlay ? *m_overlayRenderer : *m_vmrRenderer;
    QWidget *home = overlay ? ui.DSVideoWindowEx1 : ui.videowindow;
    if (on) {
        m_videoScreen->finish();
        m_vmrFullScreen = false;
        setEscapeHotKey(false);
        renderer.setWindowSize(home->size() * home->devicePixelRatio());
        graph().setVideoWindow(home->winId());
        if (ui.StayOnTop1->isChecked())
            StayOnTop1Click();
        show();
        recallform();
        return;
    }
    storeform();
    hide();
    // The VMR picks its own monitor: the one the window was on.
    QScreen *screen = this->screen();
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (overlay && UseMonitor && MonitorIndex >= 1 && MonitorIndex <= screens.size())
        screen = screens.at(MonitorIndex - 1);
    m_videoScreen->start(screen, VideoScreen::Kind::FullScreen);
    m_vmrFullScreen = !overlay;
    renderer.setWindowSize(m_videoScreen->size() * m_videoScreen->devicePixelRatio());
    graph().setVideoWindow(m_videoScreen->surface());
    graph().refreshVideoWindow();
    setEscapeHotKey(true);
}

void TForm1::setEscapeHotKey(bool registered) {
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

void TForm1::SpeedButton13Click() {
    if (m_core->renderer() == VideoRendererKind::Vmr9)
        return;
    if (!desktopMode()) {
        QScreen *screen = this->screen();
        const QList<QScreen *> screens = QGuiApplication::screens();
        if (UseMonitor && MonitorIndex >= 1 && MonitorIndex <= screens.size())
            screen = screens.at(MonitorIndex - 1);
        m_videoScreen->start(screen, VideoScreen::Kind::Desktop);
        m_overlayRenderer->setWindowSize(m_videoScreen->size() * m_videoScreen->devicePixelRatio());
        graph().setVideoWindow(m_videoScreen->surface());
        ui.ExitDekstop1->setChecked(true);
        ui.CoolTrayIcon1->show();
        storeform();
        hide();
        return;
    }
    m_videoScreen->finish();
    m_overlayRenderer->setWindowSize(ui.DSVideoWindowEx1->size() *
                                     ui.DSVideoWindowEx1->devicePixelRatio());
    graph().setVideoWindow(ui.DSVideoWindowEx1->winId());
    ui.ExitDekstop1->setChecked(false);
    ui.CoolTrayIcon1->hide();
    show();
    recallform();
}

void TForm1::storeform() {
    StoredBounds = geometry();
}

void TForm1::recallform() {
    if (StoredBounds.isValid())
        setGeometry(StoredBounds);
}

void TForm1::PopupMenu1Popup() {
    ui.Fullscreen1->setCheckable(true);
    ui.Fullscreen1->setChecked(overlayFullScreen());
    ui.ExitDekstop1->setCheckable(true);
    ui.ExitDekstop1->setChecked(desktopMode());
}

// --- Monitors -------------------------------------------------------------------------------

void TForm1::DetectMonitors() {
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

void TForm1::OnSelectMonitor(QAction *item) {
    const int tag = item->data().toInt();
    if (tag == -1) {
        m_services.dialogs->showMessage(QStringLiteral("Monitors list refreshed..."));
        DetectMonitors();
        return;
    }
    MonitorIndex = tag;
    item->setChecked(true);
    UseMonitor = tag != 0;
}

// --- Image settings ---------------------------------------------------------------------------

void TForm1::SpeedButton5Click() {
    TColorControlForm *colors = colorForm();
    if (!colors)
        return;
    colors->show();
    colors->raise();
}

void TForm1::CheckColorControlSupport() {
    ui.SpeedButton5->setEnabled(true);
    ui.ColorControl1->setEnabled(true);
    colorForm();
}

TColorControlForm *TForm1::colorForm() {
    TColorControlForm *colors = colorFormOf(this);
    if (colors && colors != m_colorForm) {
        m_colorForm = colors;
        colors->attach(m_overlayRenderer.get(), ui.DSVideoWindowEx1, &m_languageTexts);
        connect(colors, &TColorControlForm::brightnessChosen, this,
                [this](int brightness) { settings().brightness = brightness; });
    }
    return colors;
}

void TForm1::Timer7Timer() {
    ui.Timer7->stop();
    ui.Memo2->hide();
    ui.Memo2->clear();
}

// --- Mouse on the video, resizes ----------------------------------------------------------------

bool TForm1::eventFilter(QObject *watched, QEvent *event) {
    const bool video = watched == ui.DSVideoWindowEx1 || watched == ui.videowindow;
    const bool overlayPicture =
        watched == ui.DSVideoWindowEx1 || (watched == m_videoScreen && !m_vmrFullScreen);
    if (overlayPicture && source().mode() == SourceMode::Dvd)
        pointerOverDisc(*static_cast<QWidget *>(watched), *event);
    if (video && event->type() == QEvent::Resize && !m_videoScreen->isActive()) {
        auto *widget = static_cast<QWidget *>(watched);
        VideoRenderer &renderer = watched == ui.videowindow ? *m_vmrRenderer : *m_overlayRenderer;
        renderer.setWindowSize(widget->size() * widget->devicePixelRatio());
    } else if ((video || watched == ui.Memo2->viewport()) &&
               event->type() == QEvent::MouseButtonDblClick) {
        SpeedButton4Click();
        return true;
    } else if (watched == ui.Memo2->viewport() && event->type() == QEvent::MouseButtonPress) {
        ui.Memo2->clear();
        ui.Memo2->hide();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Disc menus follow the pointer over the overlay picture and take a left press as a choice; the
// press then still moves the window.
void TForm1::pointerOverDisc(const QWidget &surface, const QEvent &event) {
    if (event.type() != QEvent::MouseMove && event.type() != QEvent::MouseButtonPress)
        return;
    const auto &mouse = static_cast<const QMouseEvent &>(event);
    const auto at =
        m_overlayRenderer->sourcePointAt((mouse.position() * surface.devicePixelRatio()).toPoint());
    if (!at)
        return;
    if (event.type() == QEvent::MouseMove)
        dvdPlayback().DSVideoWindowEx1MouseMove(*at);
    else if (mouse.button() == Qt::LeftButton)
        dvdPlayback().DSVideoWindowEx1MouseDown(*at);
}

void TForm1::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

// --- Window layouts -------------------------------------------------------------------------

void TForm1::FormResize() {
    if (m_layout)
        m_layout->FormResize(ui.CompactMode1->isChecked());
}

void TForm1::CompactMode1Click() {
    if (ui.CompactMode1->isChecked())
        m_layout->compactOn(GetTV());
    else
        m_layout->compactOff(GetTV());
    FormResize();
}

void TForm1::SpeedButton15Click() {
    if (SmallWindowActive)
        return;
    // No taskbar button while small, where the window manager honours the hint. The flags go
    // first: changing them re-creates the window.
    const QRect normal = geometry();
    setWindowFlag(Qt::Tool, true);
    show();
    setGeometry(normal);
    m_layout->smallWindowOn({settings().smallWidth, settings().smallHeightPlus26,
                             settings().smallTop, settings().smallLeft});
    ui.CoolTrayIcon1->show();
    SmallWindowActive = true;
}

void TForm1::restore1Click() {
    if (!SmallWindowActive)
        return;
    ui.CoolTrayIcon1->hide();
    if (graph().mode() == GraphMode::Capture) {
        graph().stop();
        source().setPlayState(PlayState::Stopped);
    }
    const bool wasFrameless = windowFlags().testFlag(Qt::FramelessWindowHint);
    const WindowLayout::SmallBounds small =
        m_layout->smallWindowOff(ui.CompactMode1->isChecked(), GetTV());
    settings().smallWidth = small.width;
    settings().smallHeightPlus26 = small.storedHeight;
    settings().smallTop = small.top;
    settings().smallLeft = small.left;
    SmallWindowActive = false;
    const QRect bounds = geometry();
    setWindowFlag(Qt::Tool, false);
    if (wasFrameless)
        setWindowFlag(Qt::FramelessWindowHint, false);
    show();
    setGeometry(bounds);
    Canale(GetTV());
    ui.HideBorder1->setText(QStringLiteral("Hide Border"));
}

void TForm1::HideBorder1Click() {
    if (ui.Panel1->isVisible())
        return;
    const QRect bounds = geometry();
    // Changing the frame re-creates the native window, so the graph lets go meanwhile.
    const bool released = releaseGraph();
    const bool hideIt = !windowFlags().testFlag(Qt::FramelessWindowHint);
    setWindowFlag(Qt::FramelessWindowHint, hideIt);
    ui.HideBorder1->setText(hideIt ? QStringLiteral("Show Border") : QStringLiteral("Hide Border"));
    show();
    setGeometry(bounds);
    if (released)
        takeBackGraph();
}

void TForm1::HideWindow1Click() {
    storeform();
    hide();
    // The tray icon's menu is the way back ("Show Main Window").
    ui.CoolTrayIcon1->show();
    ui.ShowMainWindow1->setVisible(true);
    ui.SendToTray1->setVisible(false);
}

void TForm1::SendToTray1Click() {
    RememberedBounds = geometry();
    ui.CoolTrayIcon1->show();
    hide();
    ui.ShowMainWindow1->setVisible(true);
    ui.SendToTray1->setVisible(false);
}

void TForm1::ShowMainWindow1Click() {
    const bool keepGraph = source().mode() == SourceMode::BcastNoPrev;
    const bool released = !keepGraph && releaseGraph();
    ui.ShowMainWindow1->setVisible(false);
    ui.CoolTrayIcon1->hide();
    show();
    ui.SendToTray1->setVisible(true);
    if (released)
        takeBackGraph();
    if (RememberedBounds.isValid())
        setGeometry(RememberedBounds);
    else
        recallform();
}

void TForm1::CoolTrayIcon1DblClick() {
    if (desktopMode()) {
        SpeedButton13Click();
        return;
    }
    showNormal();
    raise();
    activateWindow();
}

} // namespace zuv
