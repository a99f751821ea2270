#include "playback/positionbar.h"

#include "platform/filtergraph.h"

#include <QSlider>
#include <QTimer>

namespace zuv {

PositionBar::PositionBar(QSlider *slider, FilterGraph &graph, QObject *parent)
    : QObject(parent), m_slider(slider), m_graph(graph), m_timer(new QTimer(this)) {
    m_timer->setInterval(kTickInterval_ms);
    connect(m_timer, &QTimer::timeout, this, &PositionBar::tick);
    m_timer->start();
    connect(slider, &QSlider::sliderReleased, this, &PositionBar::seekToSlider);
    // Clicks beside the handle and keys move the bar too; the program's own moves do not seek.
    connect(slider, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove && m_slider && !m_slider->isSliderDown())
            seekToSlider();
    });
}

void PositionBar::tick() {
    if (!m_slider)
        return;
    const qint64 duration_100ns = m_graph.duration_100ns();
    if (duration_100ns <= 0)
        return;
    if (!m_slider->isSliderDown()) {
        m_slider->setRange(0, int(duration_100ns / 10000 / 1000));
        m_slider->setValue(int(m_graph.currentPosition_100ns() / 10000 / 1000));
    }
    emit ticked();
}

void PositionBar::seekToSlider() {
    // A bar whose range was never set has nothing to seek to.
    if (!m_slider || m_slider->maximum() <= 0)
        return;
    const qint64 duration_100ns = m_graph.duration_100ns();
    if (duration_100ns <= 0)
        return;
    m_graph.seek(duration_100ns * m_slider->sliderPosition() / m_slider->maximum());
}

} // namespace zuv
