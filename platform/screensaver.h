#pragma once

#include <QDBusConnection>
#include <QString>

namespace zuv {

// Keeps the screen saver and monitor power-down away while it lives: an Inhibit on
// org.freedesktop.ScreenSaver of the given bus (released with UnInhibit on destruction) and, on
// an X11 desktop, a screen-saver suspend of the X server (which also stops its DPMS timers).
// Whatever is absent is skipped.
class ScreenSaverInhibitor {
public:
    static constexpr int callTimeoutMs = 3000;

    explicit ScreenSaverInhibitor(const QDBusConnection &bus);
    ~ScreenSaverInhibitor();
    ScreenSaverInhibitor(const ScreenSaverInhibitor &) = delete;
    ScreenSaverInhibitor &operator=(const ScreenSaverInhibitor &) = delete;

    bool inhibitedOnBus() const { return !m_objectPath.isEmpty(); }
    uint cookie() const { return m_cookie; }
    bool suspendedOnX11() const { return m_display != nullptr; }

private:
    void inhibitOnBus();
    void suspendOnX11();

    QDBusConnection m_bus;
    QString m_objectPath; // where Inhibit answered; empty when not inhibited
    uint m_cookie = 0;
    void *m_display =
        nullptr; // the application's X connection: the suspend lasts as long as it does
};

} // namespace zuv
