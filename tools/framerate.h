#pragma once

#include <QString>

namespace zuv {

class FilterGraph;

// Average rendered frame rate of the playing graph's video sinks, in frames per second x 100;
// 0 when no video sink is rendering. Rendered frames are counted by the sinks themselves and
// divided by the pipeline's running time, so pauses and seeks do not skew the figure.
int CurrentFrameRate(const FilterGraph &graph);

// The rate as the window shows it: a "." before the last two digits (2997 -> "29.97",
// 50 -> ".50", 0 -> ".0").
QString formatFrameRate(int ratePer100);

} // namespace zuv
