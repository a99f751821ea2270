#pragma once

#include "model/modehandler.h"

#include <memory>

namespace zuv {

// "tv": live TV from the capture card.
std::unique_ptr<SourceModeHandler> makeTvModeHandler();
// "fm": the card's FM tuner.
std::unique_ptr<SourceModeHandler> makeFmModeHandler();

} // namespace zuv
