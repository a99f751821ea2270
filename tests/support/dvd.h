#pragma once

#include <QRect>
#include <QString>

namespace zuv::test {

// A small DVD-Video folder made with GStreamer, spumux and dvdauthor on first use and cached
// in the build folder: two titles of the same 10 s PAL clip (SMPTE bars, AC-3 tone); title 1
// has chapters at 0:00 and 0:05. The disc starts in title 1; its root menu is a still with two
// buttons that play title 1 and title 2. Returns the path of its VIDEO_TS.IFO, or empty with
// *error.
QString makeTestDvd(QString *error = nullptr);

// Where menu button 1 or 2 lies in the disc's 352x288 picture.
QRect testDvdMenuButton(int button);

} // namespace zuv::test
