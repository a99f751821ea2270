#pragma once

#include <QString>
#include <QtGlobal>

namespace zuv {

// TV standards as the settings (VALUE35) and channels.xml keep them: one bit per standard.
enum AnalogVideoStandard : qint32 {
    AnalogVideo_None = 0,
    AnalogVideo_NTSC_M = 0x1,
    AnalogVideo_NTSC_M_J = 0x2,
    AnalogVideo_NTSC_433 = 0x4,
    AnalogVideo_PAL_B = 0x10,
    AnalogVideo_PAL_D = 0x20,
    AnalogVideo_PAL_G = 0x40,
    AnalogVideo_PAL_H = 0x80,
    AnalogVideo_PAL_I = 0x100,
    AnalogVideo_PAL_M = 0x200,
    AnalogVideo_PAL_N = 0x400,
    AnalogVideo_PAL_60 = 0x800,
    AnalogVideo_SECAM_B = 0x1000,
    AnalogVideo_SECAM_D = 0x2000,
    AnalogVideo_SECAM_G = 0x4000,
    AnalogVideo_SECAM_H = 0x8000,
    AnalogVideo_SECAM_K = 0x10000,
    AnalogVideo_SECAM_K1 = 0x20000,
    AnalogVideo_SECAM_L = 0x40000,
    AnalogVideo_SECAM_L1 = 0x80000,
    AnalogVideo_PAL_N_COMBO = 0x100000,
};

// Every standard bit this program knows, in bit order.
QList<qint32> analogVideoStandards();

// "PAL_B", "SECAM_L1", ...; empty for a value that is not one known bit.
QString analogVideoStandardName(qint32 standard);

// V4L2 keeps standards as a v4l2_std_id mask. Several bits may be given; bits without a V4L2
// counterpart are dropped, and V4L2 variants (PAL B1, PAL D1/K, NTSC M Korea) read back as the
// standard they belong to.
quint64 toV4l2Standard(qint32 analogVideoStandards);
qint32 fromV4l2Standard(quint64 v4l2Standards);

} // namespace zuv
