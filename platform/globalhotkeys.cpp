#include "platform/globalhotkeys.h"

#include "platform/platformlog.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <vector>

#ifdef ZUV_HAVE_X11
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#endif

namespace zuv {

namespace {
class NoHotKeys final : public GlobalHotKeys {
public:
    int registerKey(const QKeyCombination &, std::function<void()>) override { return 0; }
    void unregisterKey(int) override {}
    bool available() const override { return false; }
};
} // namespace

#ifdef ZUV_HAVE_X11
namespace {

KeySym keySymFor(Qt::Key key) {
    switch (key) {
    case Qt::Key_Escape:
        return XK_Escape;
    case Qt::Key_Space:
        return XK_space;
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Backslash:
        return XK_backslash;
    case Qt::Key_Comma:
        return XK_comma;
    case Qt::Key_Period:
        return XK_period;
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return XK_F1 + (key - Qt::Key_F1);
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return XStringToKeysym(QByteArray(1, char(key)).toLower().constData());
    return NoSymbol;
}

unsigned int x11Modifiers(Qt::KeyboardModifiers modifiers) {
    unsigned int mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        mask |= ControlMask;
    if (modifiers & Qt::AltModifier)
        mask |= Mod1Mask;
    if (modifiers & Qt::MetaModifier)
        mask |= Mod4Mask;
    return mask;
}

// Caps Lock and Num Lock must not stop a hot key, so each grab is made under each lock state.
constexpr unsigned int kLockMasks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

int grabError = 0;
int recordGrabError(Display *, XErrorEvent *event) {
    grabError = event->error_code;
    return 0;
}

// The requests that failed while several keys were grabbed at once, by serial number.
std::vector<unsigned long> failedSerials;
int recordFailedSerial(Display *, XErrorEvent *event) {
    failedSerials.push_back(event->serial);
    return 0;
}

class X11HotKeys final : public GlobalHotKeys, public QAbstractNativeEventFilter {
public:
    X11HotKeys() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~X11HotKeys() override {
        for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it)
            ungrab(it.value());
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    int registerKey(const QKeyCombination &key, std::function<void()> onPress) override {
        Display *display = this->display();
        if (!display)
            return 0;
        const KeySym sym = keySymFor(key.key());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
        if (code == 0) {
            qCInfo(lcPlatform) << "hot key" << QKeySequence(key).toString() << "has no key code";
            return 0;
        }
        Entry entry{code, x11Modifiers(key.keyboardModifiers()), std::move(onPress)};
        grabError = 0;
        // Errors of requests made before belong to the previous handler; only an ungrab leaves
        // any unanswered (a grab waits for its own below), and a round trip a key made the
        // window's start-up wait for a few milliseconds.
        if (m_unanswered) {
            XSync(display, False);
            m_unanswered = false;
        }
        XErrorHandler previous = XSetErrorHandler(recordGrabError);
        for (unsigned int lock : kLockMasks)
            XGrabKey(display, code, entry.modifiers | lock, DefaultRootWindow(display), True,
                     GrabModeAsync, GrabModeAsync);
        XSync(display, False);
        XSetErrorHandler(previous);
        if (grabError != 0) {
            qCInfo(lcPlatform) << "hot key" << QKeySequence(key).toString()
                               << "is held by another program";
            ungrab(entry);
            return 0;
        }
        const int id = m_nextId++;
        m_keys.insert(id, std::move(entry));
        return id;
    }

    // Every grab goes out before the one wait for the server; the failed requests' serial numbers
    // tell which keys another program holds.
    QList<int> registerKeys(const QList<Request> &requests) override {
        QList<int> ids(requests.size(), 0);
        Display *display = this->display();
        if (!display)
            return ids;
        if (m_unanswered) {
            XSync(display, False);
            m_unanswered = false;
        }
        struct Pending {
            qsizetype index;
            Entry entry;
            unsigned long first, last;
        };
        std::vector<Pending> pending;
        failedSerials.clear();
        XErrorHandler previous = XSetErrorHandler(recordFailedSerial);
        for (qsizetype i = 0; i < requests.size(); ++i) {
            const QKeyCombination key = requests[i].key;
            const KeySym sym = keySymFor(key.key());
            const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
            if (code == 0) {
                qCInfo(lcPlatform)
                    << "hot key" << QKeySequence(key).toString() << "has no key code";
                continue;
            }
            Pending grab{i, Entry{code, x11Modifiers(key.keyboardModifiers()), requests[i].onPress},
                         NextRequest(display), 0};
            for (unsigned int lock : kLockMasks)
                XGrabKey(display, code, grab.entry.modifiers | lock, DefaultRootWindow(display),
                         True, GrabModeAsync, GrabModeAsync);
            grab.last = NextRequest(display) - 1;
            pending.push_back(std::move(grab));
        }
        XSync(display, False);
        XSetErrorHandler(previous);
        for (Pending &grab : pending) {
            const bool held = std::any_of(failedSerials.cbegin(), failedSerials.cend(),
                                          [&grab](unsigned long serial) {
                                              return serial >= grab.first && serial <= grab.last;
                                          });
            if (held) {
                qCInfo(lcPlatform) << "hot key" << QKeySequence(requests[grab.index].key).toString()
                                   << "is held by another program";
                ungrab(grab.entry);
                continue;
            }
            const int id = m_nextId++;
            m_keys.insert(id, std::move(grab.entry));
            ids[grab.index] = id;
        }
        return ids;
    }

    bool available() const override { return display() != nullptr; }

    void unregisterKey(int id) override {
        const auto it = m_keys.constFind(id);
        if (it == m_keys.cend())
            return;
        ungrab(it.value());
        m_keys.erase(it);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
            return false;
        auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
        const unsigned int state = press->state & ~(LockMask | Mod2Mask);
        for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
            if (it.value().code == press->detail && it.value().modifiers == state) {
                const auto onPress = it.value().onPress;
                onPress();
                return true;
            }
        }
        return false;
    }

private:
    struct Entry {
        KeyCode code = 0;
        unsigned int modifiers = 0;
        std::function<void()> onPress;
    };

    Display *display() const {
        auto *x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return x11 ? x11->display() : nullptr;
    }

    void ungrab(const Entry &entry) const {
        Display *display = this->display();
        if (!display)
            return;
        for (unsigned int lock : kLockMasks)
            XUngrabKey(display, entry.code, entry.modifiers | lock, DefaultRootWindow(display));
        XFlush(display);
        m_unanswered = true;
    }

    QHash<int, Entry> m_keys;
    int m_nextId = 1;
    mutable bool m_unanswered = false;
};

} // namespace

std::unique_ptr<GlobalHotKeys> createX11HotKeys() {
    return std::make_unique<X11HotKeys>();
}
#else
std::unique_ptr<GlobalHotKeys> createX11HotKeys() {
    return std::make_unique<NoHotKeys>();
}
#endif

std::unique_ptr<GlobalHotKeys> createSystemHotKeys() {
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland"))) {
        if (auto portal = createPortalHotKeys())
            return portal;
        qCWarning(lcPlatform) << "global hot keys are unavailable: the session offers no"
                              << "global shortcuts portal";
        return std::make_unique<NoHotKeys>();
    }
    return createX11HotKeys();
}

} // namespace zuv
