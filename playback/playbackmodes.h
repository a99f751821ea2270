#pragma once

#include "model/modehandler.h"

#include <memory>

namespace zuv {

// "normal" (automatic rendering) and "custom" (the hand-built file graph).
std::unique_ptr<SourceModeHandler> makeFileModeHandler(bool custom);
// "url": network streams.
std::unique_ptr<SourceModeHandler> makeUrlModeHandler();
// "dvd": the disc navigator.
std::unique_ptr<SourceModeHandler> makeDvdModeHandler();

} // namespace zuv
