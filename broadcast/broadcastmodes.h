#pragma once

#include "model/modehandler.h"

#include <functional>
#include <memory>

namespace zuv {

// "fromfile": broadcasting a media file. `stopNetwork` ends the server and the copy file when the
// mode is left.
std::unique_ptr<SourceModeHandler>
makeFileBroadcastModeHandler(std::function<void()> stopNetwork = {});
// "fromdesktop": broadcasting the desktop. `bindAudioCapture` binds the chosen audio capture
// device, which the sound is taken from.
std::unique_ptr<SourceModeHandler>
makeDesktopBroadcastModeHandler(std::function<void()> stopNetwork = {},
                                std::function<void()> bindAudioCapture = {});

} // namespace zuv
