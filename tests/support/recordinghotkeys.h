#pragma once

#include "platform/globalhotkeys.h"

#include <QHash>

#include <functional>

namespace zuv {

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
