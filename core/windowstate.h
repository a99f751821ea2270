#pragma once

#include <QObject>

namespace zuv {

// The main window's shape as the program set it: the small window, where the picture shows, the
// window hidden or shown, the tray icon and the on-screen memo (a channel's name or a file's
// information). The window's widgets mirror these values; what the window does next is decided
// from them, never from a widget's visibility.
class WindowState : public QObject {
    Q_OBJECT
public:
    // The picture in the main window, on a whole screen, or on the desktop under the icons.
    enum class Picture { Window, FullScreen, Desktop };
    Q_ENUM(Picture)

    explicit WindowState(QObject *parent = nullptr) : QObject(parent) {}

    bool smallWindow() const { return m_smallWindow; }
    void setSmallWindow(bool on);
    // The status bar and the button panel show exactly while the small window is off.
    bool statusBarShown() const { return !m_smallWindow; }
    bool buttonPanelShown() const { return !m_smallWindow; }

    Picture picture() const { return m_picture; }
    void setPicture(Picture picture);

    // The main window is on the screen: shown by the program and not hidden since (for the
    // tray, "Hide Window", a whole-screen picture). Minimised counts as shown.
    bool windowShown() const { return m_windowShown; }
    void setWindowShown(bool shown);

    bool trayIconShown() const { return m_trayIconShown; }
    void setTrayIconShown(bool shown);

    bool onScreenMemoShown() const { return m_onScreenMemoShown; }
    void setOnScreenMemoShown(bool shown);

signals:
    void smallWindowChanged(bool on);
    void pictureChanged(zuv::WindowState::Picture picture);
    void windowShownChanged(bool shown);
    void trayIconShownChanged(bool shown);
    void onScreenMemoShownChanged(bool shown);

private:
    bool m_smallWindow = false;
    Picture m_picture = Picture::Window;
    bool m_windowShown = false;
    bool m_trayIconShown = false;
    bool m_onScreenMemoShown = false;
};

} // namespace zuv
