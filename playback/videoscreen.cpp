#include "playback/videoscreen.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#ifdef ZUV_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace zuv {

namespace {
constexpr int kCursorRest_ms = 3000;
}

CursorHider::CursorHider(QWidget *video)
    : QObject(video), m_video(video), m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    m_timer->setInterval(kCursorRest_ms);
    connect(m_timer, &QTimer::timeout, this, [this] { m_video->setCursor(Qt::BlankCursor); });
    video->setMouseTracking(true);
    video->installEventFilter(this);
}

bool CursorHider::eventFilter(QObject *, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter:
        m_video->unsetCursor();
        m_timer->start();
        break;
    case QEvent::Leave:
    case QEvent::Hide:
        m_timer->stop();
        m_video->unsetCursor();
        break;
    default:
        break;
    }
    return false;
}

VideoScreen::VideoScreen(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("VideoScreen"));
    setAttribute(Qt::WA_NativeWindow);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    new CursorHider(this);
}

void VideoScreen::start(QScreen *screen, Kind kind) {
    m_kind = kind;
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
    // Desktop mode stays out of the taskbar and under everything; full screen over everything.
    flags |=
        kind == Kind::Desktop ? (Qt::Tool | Qt::WindowStaysOnBottomHint) : Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    if (screen) {
        if (windowHandle())
            windowHandle()->setScreen(screen);
        setGeometry(screen->geometry());
    }
    if (kind == Kind::Desktop)
        markAsDesktop();
    show();
    if (kind == Kind::Desktop)
        lower();
    else {
        raise();
        activateWindow();
    }
    m_active = true;
}

// A desktop-type window sits below every other window, where the desktop background is.
void VideoScreen::markAsDesktop() {
#ifdef ZUV_HAVE_X11
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    const Window window = Window(winId());
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    Atom desktop = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&desktop), 1);
    XFlush(display);
#endif
}

void VideoScreen::finish() {
    m_active = false;
    hide();
}

void VideoScreen::mouseDoubleClickEvent(QMouseEvent *event) {
    event->accept();
    emit doubleClicked();
}

void VideoScreen::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit escapePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace zuv
