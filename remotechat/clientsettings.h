#pragma once

#include "remotechat/chatwindow.h"

namespace zuv {

class RegistryStore;

// The client's own key: the server (VALUE2) and whether to join it at once (VALUE4) as the
// player's Open From URL leaves them, and the port and nickname used last.
ChatWindow::Start readClientSettings(const RegistryStore &registry, const QString &defaultNickname);
bool writeClientSettings(RegistryStore &registry, const ChatWindow::Start &used);

} // namespace zuv
