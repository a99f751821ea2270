#pragma once

#include <QDialog>
#include <QIcon>
#include <QList>

#include <array>
#include <functional>

class QSlider;
class QToolButton;

namespace zuv {

class FilterGraph;
class PositionBar;

// Timeline: a small floating bar without a title bar, with its own position bar and a copy of
// the transport buttons. It is dragged by its body and hides as soon as it loses the focus.
class TForm18 : public QDialog {
    Q_OBJECT
public:
    explicit TForm18(QWidget *parent = nullptr);

    // Bound once the main window's graph and buttons exist: the pictures of its play, pause,
    // stop, previous, slow, normal, fast and next buttons, and what each of the eight does.
    void FormCreate(FilterGraph &graph, const QList<QIcon> &pictures,
                    const std::array<std::function<void()>, 8> &actions);
    void FormShow();
    void FormDeactivate();

    // Remembered place (VALUE73, VALUE74).
    int left = 200;
    int top = 300;

    QSlider *DSTrackBar1 = nullptr;
    std::array<QToolButton *, 9> buttons{}; // SpeedButton1 .. SpeedButton9

signals:
    // The window hid and noted where it was.
    void placeRemembered(int left, int top);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    PositionBar *m_positionBar = nullptr;
    QPoint m_dragOffset;
};

} // namespace zuv
