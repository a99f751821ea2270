#pragma once

#include <QString>

namespace zuv::test {

// A small DVD-Video folder made with GStreamer and dvdauthor on first use and cached in the
// build folder: two titles of the same 10 s PAL clip (SMPTE bars, AC-3 tone); title 1 has
// chapters at 0:00 and 0:05. Returns the path of its VIDEO_TS.IFO, or empty with *error.
QString makeTestDvd(QString *error = nullptr);

} // namespace zuv::test
