/*
 * Converts analog video standards between the AnalogVideo_ bits and V4L2's v4l2_std_id masks, and
 * names them. The functions all walk one constant table, so a new standard needs just a new row
 * there. They keep no other state and can be called in any order.
 */
#include "capture/analogvideostandard.h"

#include <QList>

#include <linux/videodev2.h>

#include <array>

namespace zuv {

namespace {

struct StandardEntry {
    qint32 bit;
    const char *name;
    v4l2_std_id v4l2;
};

// The one table between the two encodings; the V4L2 masks are disjoint so that any combination
// converts both ways.
constexpr std::array<StandardEntry, 20> kStandards{{
    {AnalogVideo_NTSC_M, "NTSC_M", V4L2_STD_NTSC_M | V4L2_STD_NTSC_M_KR},
    {AnalogVideo_NTSC_M_J, "NTSC_M_J", V4L2_STD_NTSC_M_JP},
    {AnalogVideo_NTSC_433, "NTSC_433", V4L2_STD_NTSC_443},
    {AnalogVideo_PAL_B, "PAL_B", V4L2_STD_PAL_B | V4L2_STD_PAL_B1},
    {AnalogVideo_PAL_D, "PAL_D", V4L2_STD_PAL_D | V4L2_STD_PAL_D1 | V4L2_STD_PAL_K},
    {AnalogVideo_PAL_G, "PAL_G", V4L2_STD_PAL_G},
    {AnalogVideo_PAL_H, "PAL_H", V4L2_STD_PAL_H},
    {AnalogVideo_PAL_I, "PAL_I", V4L2_STD_PAL_I},
    {AnalogVideo_PAL_M, "PAL_M", V4L2_STD_PAL_M},
    {AnalogVideo_PAL_N, "PAL_N", V4L2_STD_PAL_N},
    {AnalogVideo_PAL_60, "PAL_60", V4L2_STD_PAL_60},
    {AnalogVideo_SECAM_B, "SECAM_B", V4L2_STD_SECAM_B},
    {AnalogVideo_SECAM_D, "SECAM_D", V4L2_STD_SECAM_D},
    {AnalogVideo_SECAM_G, "SECAM_G", V4L2_STD_SECAM_G},
    {AnalogVideo_SECAM_H, "SECAM_H", V4L2_STD_SECAM_H},
    {AnalogVideo_SECAM_K, "SECAM_K", V4L2_STD_SECAM_K},
    {AnalogVideo_SECAM_K1, "SECAM_K1", V4L2_STD_SECAM_K1},
    {AnalogVideo_SECAM_L, "SECAM_L", V4L2_STD_SECAM_L},
    {AnalogVideo_SECAM_L1, "SECAM_L1", V4L2_STD_SECAM_LC},
    {AnalogVideo_PAL_N_COMBO, "PAL_N_COMBO", V4L2_STD_PAL_Nc},
}};

} // namespace

// Lists the bits in table order.
QList<qint32> analogVideoStandards() {
    QList<qint32> bits;
    for (const StandardEntry &entry : kStandards)
        bits.append(entry.bit);
    return bits;
}

// Expects exactly one standard: a combination of bits, or 0, matches no row and gives an empty
// string.
QString analogVideoStandardName(qint32 standard) {
    for (const StandardEntry &entry : kStandards) {
        if (entry.bit == standard)
            return QString::fromLatin1(entry.name);
    }
    return {};
}

// One bit can widen to several: AnalogVideo_PAL_B gives V4L2_STD_PAL_B and V4L2_STD_PAL_B1. Bits
// without a row are dropped.
quint64 toV4l2Standard(qint32 analogVideoStandards) {
    v4l2_std_id mask = 0;
    for (const StandardEntry &entry : kStandards) {
        if (analogVideoStandards & entry.bit)
            mask |= entry.v4l2;
    }
    return mask;
}

qint32 fromV4l2Standard(quint64 v4l2Standards) {
    qint32 bits = 0;
    for (const StandardEntry &entry : kStandards) {
        // Any overlap is enough, so V4L2_STD_PAL_B1 alone already yields AnalogVideo_PAL_B.
        // Converting that back gives the full mask of the row, not just the bit that came in.
        if (v4l2Standards & entry.v4l2)
            bits |= entry.bit;
    }
    return bits;
}

} // namespace zuv
