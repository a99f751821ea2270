#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace zuv {

// System-wide hot keys: a key combination that reaches the program whichever window has the
// focus. A combination that cannot be taken (another program holds it, no X server) is not
// registered and gets id 0.
class GlobalHotKeys {
public:
    virtual ~GlobalHotKeys() = default;
    virtual int registerKey(const QKeyCombination &key, std::function<void()> onPress) = 0;
    struct Request {
        QKeyCombination key;
        std::function<void()> onPress;
    };
    // Several at once, the ids in the same order: a backend may take them all in one exchange
    // with the display instead of one a key.
    virtual QList<int> registerKeys(const QList<Request> &requests) {
        QList<int> ids;
        for (const Request &request : requests)
            ids.append(registerKey(request.key, request.onPress));
        return ids;
    }
    virtual void unregisterKey(int id) = 0;
    // False when this session offers no way to take system-wide keys at all.
    virtual bool available() const { return true; }
};

// X11 key grabs on the root window of the display Qt uses.
std::unique_ptr<GlobalHotKeys> createX11HotKeys();
// The session's way of taking hot keys: X11 grabs, or on Wayland the desktop portal's global
// shortcuts where it exists; otherwise a service that is not available.
std::unique_ptr<GlobalHotKeys> createSystemHotKeys();
// The desktop portal's global shortcuts; null without a session bus.
std::unique_ptr<GlobalHotKeys> createPortalHotKeys();

} // namespace zuv
