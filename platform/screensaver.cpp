#include "platform/screensaver.h"

#include "platform/platformlog.h"

#include <QDBusMessage>
#include <QGuiApplication>

#ifdef ZUV_HAVE_X11
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace zuv {

using namespace Qt::StringLiterals;

namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString interface = QStringLiteral("org.freedesktop.ScreenSaver");

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(const QDBusConnection &bus) : m_bus(bus) {
    inhibitOnBus();
    suspendOnX11();
}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    if (inhibitedOnBus()) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, m_objectPath, interface,
                                                           QStringLiteral("UnInhibit"));
        call << m_cookie;
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, callTimeoutMs);
        if (reply.type() == QDBusMessage::ErrorMessage)
            qCWarning(lcPlatform) << "screen saver UnInhibit failed:" << reply.errorMessage();
    }
#ifdef ZUV_HAVE_X11
    if (m_display) {
        auto *display = static_cast<Display *>(m_display);
        XScreenSaverSuspend(display, False);
        XFlush(display);
    }
#endif
}

void ScreenSaverInhibitor::inhibitOnBus() {
    if (!m_bus.isConnected()) {
        qCDebug(lcPlatform) << "no session bus; screen saver not inhibited there";
        return;
    }
    // Older desktops only serve the object at "/ScreenSaver".
    const QString paths[] = {QStringLiteral("/org/freedesktop/ScreenSaver"),
                             QStringLiteral("/ScreenSaver")};
    QString lastError;
    for (const QString &path : paths) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Inhibit"));
        call << QStringLiteral("ZUV Player") << QStringLiteral("Playing media");
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, callTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == u"u"_s) {
            m_cookie = reply.arguments().constFirst().toUInt();
            m_objectPath = path;
            return;
        }
        lastError = reply.type() == QDBusMessage::ErrorMessage
                        ? reply.errorName()
                        : u"unexpected reply "_s + reply.signature();
        // Only a missing object is worth another path; no service or no answer is final.
        if (reply.errorName() != u"org.freedesktop.DBus.Error.UnknownObject"_s &&
            reply.errorName() != u"org.freedesktop.DBus.Error.UnknownMethod"_s)
            break;
    }
    qCDebug(lcPlatform) << "screen saver service not inhibited:" << lastError;
}

void ScreenSaverInhibitor::suspendOnX11() {
#ifdef ZUV_HAVE_X11
    if (QGuiApplication::platformName() != u"xcb"_s)
        return;
    // The application's own connection: a connection of its own took a few milliseconds of the
    // start-up to set up, and the suspend ends with either when the process does.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display) {
        qCDebug(lcPlatform) << "no X display; X screen saver not suspended";
        return;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // Suspend arrived with version 1.1 of the extension.
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase) ||
        !XScreenSaverQueryVersion(display, &major, &minor) ||
        (major < 1 || (major == 1 && minor < 1))) {
        qCDebug(lcPlatform) << "X screen saver extension 1.1 missing; not suspended";
        return;
    }
    XScreenSaverSuspend(display, True);
    XFlush(display);
    m_display = display;
#endif
}

} // namespace zuv
