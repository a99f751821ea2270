#pragma once

namespace zuv {

// A GStreamer source element of our own, "zuvmmshsrc", for mms:// and mmsh:// addresses: it
// speaks the Windows Media HTTP streaming protocol on its streaming thread (describe, then play
// with every stream selected) and hands the ASF header and the data packets, padded to the
// header's packet size, downstream as one ASF byte stream for asfdemux.
//
// Properties: "location" (the address), "timeout" (milliseconds that connecting or any wait
// for the server may take before the element fails; default 10000) and, read-only, "broadcast"
// (once connected: the server streams a broadcast, by its features or its header's flag). A failure
// to connect, an HTTP error, garbage or an early close before the header is complete is an element
// error of the resource domain; a stall is an error once the time-out has passed.
inline constexpr const char *kMmshSourceFactory = "zuvmmshsrc";
inline constexpr unsigned kMmshDefaultTimeout_ms = 10000;

// Registers the element in this process (once; later calls only report the first result), so
// that playbin picks it for mms:// and mmsh:// addresses. Needs an initialised GStreamer.
bool registerMmshSource();

} // namespace zuv
