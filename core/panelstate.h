#pragma once

#include <QObject>

namespace zuv {

// What the main window's button panel holds besides the options: the digital zoom of the
// overlay picture and the "Auto SD" box. The box sets Auto Shutdown's "Enabled" when it is
// clicked but does not follow the menu item, so it keeps a value of its own. The slider and the
// box only mirror these values.
class PanelState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(bool autoShutdownBox READ autoShutdownBox WRITE setAutoShutdownBox NOTIFY
                   autoShutdownBoxChanged)
public:
    // Percent of each side cut away, 0 (the whole picture) to 99.
    static constexpr int kZoomMaximum = 99;

    explicit PanelState(QObject *parent = nullptr) : QObject(parent) {}

    int zoom() const { return m_zoom; }
    // Clamped to 0..kZoomMaximum.
    void setZoom(int zoom);
    bool autoShutdownBox() const { return m_autoShutdownBox; }
    void setAutoShutdownBox(bool checked);

signals:
    void zoomChanged(int zoom);
    void autoShutdownBoxChanged(bool checked);

private:
    int m_zoom = 0;
    bool m_autoShutdownBox = false;
};

} // namespace zuv
