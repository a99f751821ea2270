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

class VideoScreen : public QWidget {
    Q_OBJECT
public:
    enum class Kind { FullScreen, Desktop };
    explicit VideoScreen(QWidget *parent = nullptr);

    void start(QScreen *screen, Kind kind);
    void finish();
    bool isActive() const { return m_active; }
    Kind kind() const { return m_kind; }

signals:
    void doubleClicked();
    void escapePressed();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void markAsDesktop();
    QTimer *m_cursorTimer = nullptr;
    bool m_active = false;
    Kind m_kind = Kind::FullScreen;
};

} // namespace zuv
