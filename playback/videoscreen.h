#pragma once

#include <QWidget>

class QScreen;
class QTimer;

namespace zuv {

// The whole-screen surface a renderer draws into for full screen and desktop mode. Desktop
// mode keeps it below every other window, where the desktop background would be.
// Hides the mouse pointer over a video widget after it rests for three seconds.
class CursorHider : public QObject {
    Q_OBJECT
public:
    explicit CursorHider(QWidget *video);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_video;
    QTimer *m_timer;
};

// Moves the top-level window while the left button is held on a watched widget. The window
// follows the pointer itself: on X11 a hand-over to the window manager would start from the
// pointer place the top level last saw, which is stale when the press was in a native child
// such as a video surface. Where clients cannot place windows (Wayland) the compositor moves it.
class WindowDragger : public QObject {
    Q_OBJECT
public:
    explicit WindowDragger(QWidget *window);
    void watch(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    bool m_dragging = false;
    QPointF m_pressGlobal;
    QPoint m_windowStart;
};

class VideoScreen : public QWidget {
    Q_OBJECT
public:
    enum class Kind { FullScreen, Desktop };
    explicit VideoScreen(QWidget *parent = nullptr);

    void start(QScreen *screen, Kind kind);
    void finish();
    // The window the picture goes to while active. Qt makes a new X window when the stacking
    // hints change, and only the window handle knows it.
    WId surface() const;
    bool isActive() const { return m_active; }
    Kind kind() const { return m_kind; }

signals:
    void doubleClicked();
    void escapePressed();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTimer *m_cursorTimer = nullptr;
    bool m_active = false;
    Kind m_kind = Kind::FullScreen;
};

} // namespace zuv
