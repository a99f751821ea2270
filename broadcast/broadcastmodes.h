#pragma once

#include "model/modehandler.h"

#include <functional>
#include <memory>

namespace zuv {

// "bcast/prev" and "bcast/noprev": broadcasting live TV, with or without preview. `stopNetwork`
// as for the file broadcast.
std::unique_ptr<SourceModeHandler>
makeTvBroadcastModeHandler(std::function<void()> stopNetwork = {});
// "fromfile": broadcasting a media file. `stopNetwork` ends the server and the copy file when the
// mode is left.
std::unique_ptr<SourceModeHandler>
makeFileBroadcastModeHandler(std::function<void()> stopNetwork = {});
// "fromdesktop": broadcasting the desktop.
std::unique_ptr<SourceModeHandler>
makeDesktopBroadcastModeHandler(std::function<void()> stopNetwork = {});

} // namespace zuv
