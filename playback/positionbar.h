#pragma once

#include <QObject>
#include <QPointer>

class QSlider;
class QTimer;

namespace zuv {

class FilterGraph;

// A slider bound to the graph: once a second, while the graph reports a length, its range is the
// length and its value the position, in whole seconds, and ticked() is raised. While the user
// holds it, it is left alone; where it is let go (or moved by click or key), the graph seeks.
class PositionBar : public QObject {
    Q_OBJECT
public:
    PositionBar(QSlider *slider, FilterGraph &graph, QObject *parent = nullptr);

    static constexpr int kTickInterval_ms = 1000;

    // One tick at once (the timer calls it every second).
    void tick();

signals:
    void ticked();

private:
    void seekToSlider();

    QPointer<QSlider> m_slider;
    FilterGraph &m_graph;
    QTimer *m_timer;
};

} // namespace zuv
