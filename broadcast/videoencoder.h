#pragma once

// The broadcast's video encoder: libavcodec's WMV1, WMV2 and MPEG-4 part 2 encoders as a GStreamer
// element that keeps to a bitrate.
//
// gst-libav 1.22 opens these encoders with a time base of 1/GST_SECOND; libavcodec 5's one-pass
// rate control takes the frame rate from the time base and so budgets a billionth of the bitrate
// for each frame: within a second every picture goes out at the coarsest quantiser, whatever the
// bitrate. No property of those elements reaches the time base or makes up for it, so this
// element opens the codec itself, counting time in frames.
//
// Properties: "codec" ("wmv1", "wmv2", "mpeg4"), "bitrate" (bit/s), "buffer-window" (ms: the
// rate-control buffer, as a Windows Media profile's buffer window), "gop-size" (frames between key
// frames). Output: video/x-wmv (wmvversion 1 or 2, with the codec data) or video/mpeg
// (mpegversion 4, its headers in every key frame).
namespace zuv {

inline constexpr const char *kVideoEncoderFactory = "zuvvideoenc";

// Registers the element once; false (and a warning) when it cannot be.
bool registerVideoEncoder();

} // namespace zuv
