#include "playback/videoscreen.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWindow>

namespace zuv {

namespace {
constexpr int kCursorRest_ms = 3000;
// Qt's X11 window type for a desktop window (_NET_WM_WINDOW_TYPE_DESKTOP).
constexpr int kXcbDesktopType = 0x000002;
} // namespace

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

WindowDragger::WindowDragger(QWidget *window) : QObject(window), m_window(window) {}

void WindowDragger::watch(QWidget *widget) {
    widget->installEventFilter(this);
}

bool WindowDragger::eventFilter(QObject *, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
            if (QWindow *handle = m_window->windowHandle())
                handle->startSystemMove();
            break;
        }
        m_dragging = true;
        m_pressGlobal = mouse->globalPosition();
        m_windowStart = m_window->pos();
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging && (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton))
            m_window->move(
                m_windowStart +
                (static_cast<QMouseEvent *>(event)->globalPosition() - m_pressGlobal).toPoint());
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::Hide:
        m_dragging = false;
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
    // The native window now, so that its screen and type are settled before it is mapped.
    winId();
    if (QWindow *handle = windowHandle()) {
        if (screen)
            handle->setScreen(screen);
        // Window managers read the type once, at mapping. Qt writes the type from the flags, so
        // the desktop type is given through Qt, which reads it when the flags change (a change
        // of the stacking hints would make a new window); full screen takes it away again.
        handle->setProperty("_q_xcb_wm_window_type",
                            kind == Kind::Desktop ? QVariant(kXcbDesktopType) : QVariant());
        handle->setFlags(flags | Qt::WindowDoesNotAcceptFocus);
        handle->setFlags(flags);
    }
    if (screen)
        setGeometry(screen->geometry());
    show();
    if (kind == Kind::Desktop)
        lower();
    else {
        raise();
        activateWindow();
    }
    m_active = true;
}

WId VideoScreen::surface() const {
    return windowHandle() ? windowHandle()->winId() : winId();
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
