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
    virtual void unregisterKey(int id) = 0;
};

// X11 key grabs on the root window of the display Qt uses.
std::unique_ptr<GlobalHotKeys> createX11HotKeys();

// Remembers what was registered; press() stands in for the user pressing the key.
class RecordingHotKeys : public GlobalHotKeys {
public:
    int registerKey(const QKeyCombination &key, std::function<void()> onPress) override;
    void unregisterKey(int id) override;
    bool isRegistered(const QKeyCombination &key) const;
    // False when the key is not registered.
    bool press(const QKeyCombination &key);

private:
    struct Entry {
        QKeyCombination key;
        std::function<void()> onPress;
    };
    QHash<int, Entry> m_keys;
    int m_nextId = 1;
};

} // namespace zuv
