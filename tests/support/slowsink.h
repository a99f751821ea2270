#pragma once

#include <gst/gst.h>

namespace zuv::test {

// Registers "zuvtestsink" (once per process): a sink that stands for a device that takes its
// time or refuses. Properties:
//   delay (ms)        every state change waits this long first, as opening a device may
//   fail-transition   the GstStateChange (e.g. GST_STATE_CHANGE_NULL_TO_READY) that fails
//   fail-error        that failure posts an error message first, as a real element's does
void registerSlowSink();

} // namespace zuv::test
