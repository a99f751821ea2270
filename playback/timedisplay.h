#pragma once

#include <QString>

namespace zuv {

// "%d:%2.2d:%2.2d" of whole seconds (the fraction dropped): hours as long as they need to be.
QString formatTime(qint64 position_100ns);

// The two status panels of a playing file: elapsed or remaining time, then the total.
struct TimeTexts {
    QString first;
    QString total;
};
TimeTexts timeTexts(qint64 current_100ns, qint64 stop_100ns, bool elapsed);

// The five-second jump of the arrow keys, in 100-ns units.
inline constexpr qint64 kFiveSeconds_100ns = 50000000LL;

} // namespace zuv
