#pragma once

#include "model/modehandler.h"

#include <memory>

namespace zuv {

// "bcast/prev" and "bcast/noprev": broadcasting live TV, with or without preview.
std::unique_ptr<SourceModeHandler> makeTvBroadcastModeHandler();
// "fromfile": broadcasting a media file.
std::unique_ptr<SourceModeHandler> makeFileBroadcastModeHandler();
// "fromdesktop": broadcasting the desktop.
std::unique_ptr<SourceModeHandler> makeDesktopBroadcastModeHandler();

} // namespace zuv
