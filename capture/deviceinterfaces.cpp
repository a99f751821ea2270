/*
 * Defines the interface destructors out of line, which anchors each class's vtable here.
 */
#include "capture/deviceinterfaces.h"

namespace zuv {

Crossbar::~Crossbar() = default;
VideoDecoder::~VideoDecoder() = default;
TvTuner::~TvTuner() = default;
StreamConfig::~StreamConfig() = default;
VideoControls::~VideoControls() = default;

} // namespace zuv
