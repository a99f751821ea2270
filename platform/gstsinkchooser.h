#pragma once

#include "platform/gstptr.h"

#include <functional>
#include <vector>

namespace zuv {

// What a sink chooser picks from.
struct SinkChoice {
    std::vector<GstObjectPtr<GstElement>> candidates; // in order of preference
    GstObjectPtr<GstElement> fallback;                // when none of them opens
    // A candidate that settles for a fakesink of its own (autoaudiosink does when no output
    // works) counts as one that did not open.
    bool rejectFakeFallback = false;
    std::function<void(GstElement *candidate)> rejected; // optional notes, on the
    std::function<void()> fellBack;                      // choosing thread
};

// A sink bin that opens its candidates, one after the other, when it first goes to READY and
// keeps the first that opens: whether xvimagesink finds XVideo or a sound server answers is only
// known by opening the device, which can take its time, so it happens in the state change of
// the pipeline, on the thread that runs it, never when the sink is made. A candidate is tried
// outside the pipeline, so the errors of one that fails never reach the pipeline's bus.
GstObjectPtr<GstElement> makeSinkChooser(SinkChoice choice);

// The element a chooser settled on (a full reference); null before it went to READY, or for an
// element that is no chooser.
GstObjectPtr<GstElement> chosenSink(GstElement *chooser);

} // namespace zuv
