#include "core/windowstate.h"

namespace zuv {

void WindowState::setSmallWindow(bool on) {
    if (on == m_smallWindow)
        return;
    m_smallWindow = on;
    emit smallWindowChanged(on);
}

void WindowState::setPicture(Picture picture) {
    if (picture == m_picture)
        return;
    m_picture = picture;
    emit pictureChanged(picture);
}

void WindowState::setWindowShown(bool shown) {
    if (shown == m_windowShown)
        return;
    m_windowShown = shown;
    emit windowShownChanged(shown);
}

void WindowState::setTrayIconShown(bool shown) {
    if (shown == m_trayIconShown)
        return;
    m_trayIconShown = shown;
    emit trayIconShownChanged(shown);
}

void WindowState::setOnScreenMemoShown(bool shown) {
    if (shown == m_onScreenMemoShown)
        return;
    m_onScreenMemoShown = shown;
    emit onScreenMemoShownChanged(shown);
}

} // namespace zuv
