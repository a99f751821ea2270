#pragma once

typedef struct _GstElement GstElement;

namespace zuv {

// Threads for a software video decoder of a picture of that size and rate: as many cores as the
// pixel rate needs, with a margin for a slow core and for the costlier codecs (`heavyCodec`:
// HEVC, VP9, AV1), never more than the machine has.
int decoderThreadsFor(int width, int height, double framesPerSecond, bool heavyCodec, int cores);

// Gives every video decoder that a pipeline (or any bin within it) adds later a thread count
// from its stream's size and rate, unless one was set already. Left alone, libav's decoders
// take one frame thread per core, each holding frames of its own: on a many-core machine that is
// tens of MiB and a frame of start-up latency per thread for a picture one core decodes in time.
void limitDecoderThreads(GstElement *pipeline);

} // namespace zuv
