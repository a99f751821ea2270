#pragma once

#include <QString>

#include <thread>

namespace zuv {

// Loads the GStreamer plugins that playing this local file will take, on a thread of its own:
// those of the player's renderer and of playbin's chains, and the file's own demuxer, parsers
// and decoders, which a decodebin finds for it (it stops once they are in, before any decoder is
// made or any frame decoded).
// The program starts it for the file of its command line while it builds the window: loading
// the plugins, once a process, was the largest part of the time from the file's open to its
// first frame. Returns at once with the thread, which ends by itself within a few seconds at
// most (its destruction waits for that); none for a path that is not a readable regular file.
std::jthread warmUpPlaybackInBackground(const QString &path);

// The same on the calling thread; false when the file's decoders could not be found in time.
bool warmUpPlayback(const QString &path);

} // namespace zuv
