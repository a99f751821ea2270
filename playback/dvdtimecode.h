#pragma once

#include <QString>
#include <QtGlobal>

namespace zuv {

// A DVD time code: one byte per field, in this order.
struct DvdTimeCode {
    quint8 bHours = 0;
    quint8 bMinutes = 0;
    quint8 bSeconds = 0;
    quint8 bFrames = 0;

    friend bool operator==(const DvdTimeCode &, const DvdTimeCode &) = default;
};

// Frames are always 1; hours above 255 wrap, as the one-byte field holds them.
DvdTimeCode SecondsToTimeCode(qint64 seconds);
// Frames are ignored.
qint64 TimeCodeToSeconds(const DvdTimeCode &timeCode);
// "h:mm:ss" of the time code, frames not shown.
QString dvdTimeText(const DvdTimeCode &timeCode);

} // namespace zuv
