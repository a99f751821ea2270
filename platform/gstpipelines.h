#pragma once

#include <QtGui/qwindowdefs.h>

#include <gst/gst.h>

namespace zuv {

// Takes over the caller's reference and lets the pipeline go on a worker thread: stopping a
// network source or a disc navigator can take a moment, and the window does not wait for it.
void releasePipelineInBackground(GstElement *pipeline);

// Answers a video sink's request for a window from a bus sync handler: true when the message
// was that request (the caller drops it); a window of 0 leaves the sink to open its own.
bool answerWindowRequest(GstMessage *message, WId window);

// Turns one of playbin's "flags" on or off by its nick; the flags type is not in the public
// headers. Unknown nicks change nothing.
void setPlayFlag(GstElement *playbin, const char *nick, bool on);

} // namespace zuv
