#include "support/recordinghotkeys.h"

#include <utility>

namespace zuv {

int RecordingHotKeys::registerKey(const QKeyCombination &key, std::function<void()> onPress) {
    const int id = m_nextId++;
    m_keys.insert(id, {key, std::move(onPress)});
    return id;
}

void RecordingHotKeys::unregisterKey(int id) {
    m_keys.remove(id);
}

bool RecordingHotKeys::isRegistered(const QKeyCombination &key) const {
    for (const Entry &entry : m_keys)
        if (entry.key == key)
            return true;
    return false;
}

bool RecordingHotKeys::press(const QKeyCombination &key) {
    for (const Entry &entry : std::as_const(m_keys)) {
        if (entry.key == key) {
            const auto onPress = entry.onPress; // the handler may unregister itself
            onPress();
            return true;
        }
    }
    return false;
}

} // namespace zuv
