#include "core/panelstate.h"

#include <algorithm>

namespace zuv {

void PanelState::setZoom(int zoom) {
    zoom = std::clamp(zoom, 0, kZoomMaximum);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    emit zoomChanged(zoom);
}

void PanelState::setAutoShutdownBox(bool checked) {
    if (checked == m_autoShutdownBox)
        return;
    m_autoShutdownBox = checked;
    emit autoShutdownBoxChanged(checked);
}

} // namespace zuv
