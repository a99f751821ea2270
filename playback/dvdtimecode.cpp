/*
 * Converts a count of seconds to one-byte-per-field time codes and back, and prints them for
 * display.
 */
#include "playback/dvdtimecode.h"

namespace zuv {

DvdTimeCode SecondsToTimeCode(qint64 seconds) {
    const qint64 hours = seconds / 3600;
    // 3725 s gives 1 h, then (3725 - 3600) / 60 = 2 min, and leaves 5 s.
    const qint64 minutes = (seconds - hours * 3600) / 60;
    const qint64 rest = seconds - hours * 3600 - minutes * 60;
    return {static_cast<quint8>(hours), static_cast<quint8>(minutes), static_cast<quint8>(rest), 1};
}

qint64 TimeCodeToSeconds(const DvdTimeCode &timeCode) {
    return qint64(timeCode.bHours) * 3600 + qint64(timeCode.bMinutes) * 60 + timeCode.bSeconds;
}

QString dvdTimeText(const DvdTimeCode &timeCode) {
    return QString::asprintf("%d:%2.2d:%2.2d", int(timeCode.bHours), int(timeCode.bMinutes),
                             int(timeCode.bSeconds));
}

} // namespace zuv
