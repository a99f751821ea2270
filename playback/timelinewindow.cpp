/*
 * Builds the floating bar, binds it to the graph and remembers its place on screen. The
 * constructor makes inert controls; FormCreate() then gives the first eight buttons their actions
 * and the slider its PositionBar. FormDeactivate() is the common way out, for the Hide button and
 * for lost focus alike: it notes the place that the next FormShow() returns to.
 */
#include "playback/timelinewindow.h"

#include "playback/positionbar.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace zuv {

TForm18::TForm18(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TForm18"));
    // Only the window manager sees the caption: the window has no title bar.
    setWindowTitle(QStringLiteral("Timeline"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    DSTrackBar1 = new QSlider(Qt::Horizontal, this);
    DSTrackBar1->setObjectName(QStringLiteral("DSTrackBar1"));
    DSTrackBar1->setRange(0, 0);
    layout->addWidget(DSTrackBar1);
    auto *row = new QHBoxLayout;
    for (int i = 0; i < 9; ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 1));
        button->setAutoRaise(true);
        buttons[size_t(i)] = button;
        row->addWidget(button);
    }
    // The ninth button is wired here because it needs nothing from the main window.
    QToolButton *hideButton = buttons[8];
    hideButton->setText(QStringLiteral("H"));
    QFont bold = hideButton->font();
    bold.setBold(true);
    hideButton->setFont(bold);
    hideButton->setToolTip(QStringLiteral("Hide"));
    connect(hideButton, &QToolButton::clicked, this, [this] { FormDeactivate(); });
    layout->addLayout(row);
    hide();
}

void TForm18::FormCreate(FilterGraph &graph, const QList<QIcon> &pictures,
                         const std::array<std::function<void()>, 8> &actions) {
    for (int i = 0; i < 8; ++i) {
        // value() gives an empty icon when the list is shorter than eight.
        buttons[size_t(i)]->setIcon(pictures.value(i));
        connect(buttons[size_t(i)], &QToolButton::clicked, this, [action = actions[size_t(i)]] {
            if (action)
                action();
        });
    }
    // The previous bar goes first, so that two timers and two sets of seek connections never share
    // the slider.
    delete m_positionBar;
    m_positionBar = new PositionBar(DSTrackBar1, graph, this);
}

void TForm18::FormShow() {
    move(left, top);
    show();
    raise();
    activateWindow();
}

void TForm18::FormDeactivate() {
    left = x();
    top = y();
    hide();
    emit placeRemembered(left, top);
}

bool TForm18::event(QEvent *event) {
    // The visibility check skips a deactivation that arrives once the window is hidden, so the
    // place is not reported twice.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        FormDeactivate();
    return QDialog::event(event);
}

// Any point that is not a control moves the window, as a title bar would.
void TForm18::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return QDialog::mousePressEvent(event);
    // When the window system takes over the drag, no offset is needed; the manual way below is the
    // fallback.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    // Pressing at (230, 310) with the frame at (200, 300) gives (30, 10); moving the pointer to
    // (250, 330) then puts the window at (220, 320).
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TForm18::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() & Qt::LeftButton && !m_dragOffset.isNull())
        move(event->globalPosition().toPoint() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

} // namespace zuv
