/*
 * Turns 100-ns positions into clock text for the status panels: 36610000000 units are 3661 s,
 * split by division and remainder into 1:01:01.
 */
#include "playback/timedisplay.h"

namespace zuv {

QString formatTime(qint64 position_100ns) {
    const qint64 seconds = position_100ns / 10000000LL;
    return QString::asprintf("%lld:%2.2lld:%2.2lld", seconds / 3600, (seconds % 3600) / 60,
                             seconds % 60);
}

TimeTexts timeTexts(qint64 current_100ns, qint64 stop_100ns, bool elapsed) {
    return {formatTime(elapsed ? current_100ns : stop_100ns - current_100ns),
            formatTime(stop_100ns)};
}

} // namespace zuv
