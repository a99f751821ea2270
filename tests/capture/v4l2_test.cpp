/*
 * Checks the V4L2 side of capture without a capture card: the conversion between hertz and tuner
 * units, the mapping of analog standards to V4L2 ids, and how failures are reported. The
 * conversions are checked in both directions. The device test uses a missing node and /dev/null,
 * which covers a failing open as well as failing calls on an open node.
 */
#include "capture/analogvideostandard.h"
#include "capture/v4l2backend.h"
#include "capture/v4l2device.h"

#include <gtest/gtest.h>

using namespace zuv;

namespace {

TEST(V4l2TunerUnits, HertzAndTheTunersUnits) {
    struct Case {
        qint64 hertz;
        quint32 capability;
        quint32 units;
    };
    // In 62.5 kHz steps 224.25 MHz is exactly 3588, and 224.26 MHz is 3588.16, which rounds to the
    // same. When both capability flags are set, the 1 Hz unit wins over the 62.5 Hz one.
    const Case cases[] = {
        {224'250'000, 0, 3588},                       // 62.5 kHz steps
        {48'250'000, 0, 772},                         //
        {999'000'000, 0, 15984},                      //
        {224'260'000, 0, 3588},                       // rounds to the nearest step
        {104'500'000, V4L2_TUNER_CAP_LOW, 1'672'000}, // 62.5 Hz steps
        {87'500'000, V4L2_TUNER_CAP_LOW, 1'400'000},  //
        {87'500'000, V4L2_TUNER_CAP_1HZ | V4L2_TUNER_CAP_LOW, 87'500'000},
        {0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.hertz << " Hz, capability " << c.capability);
        EXPECT_EQ(hzToTunerUnits(c.hertz, c.capability), c.units);
    }
    // Whole steps convert back exactly.
    EXPECT_EQ(tunerUnitsToHz(3588, 0), 224'250'000);
    EXPECT_EQ(tunerUnitsToHz(1'672'000, V4L2_TUNER_CAP_LOW), 104'500'000);
    EXPECT_EQ(tunerUnitsToHz(87'500'000, V4L2_TUNER_CAP_1HZ), 87'500'000);
    for (const quint32 capability : {0u, quint32(V4L2_TUNER_CAP_LOW)}) {
        for (const qint64 hertz : {qint64(48'250'000), qint64(175'250'000), qint64(471'250'000)})
            EXPECT_EQ(tunerUnitsToHz(hzToTunerUnits(hertz, capability), capability), hertz);
    }
}

TEST(AnalogVideoStandards, TheV4l2TableConvertsBothWays) {
    qint32 all = 0;
    for (const qint32 bit : analogVideoStandards()) {
        SCOPED_TRACE(analogVideoStandardName(bit).toStdString());
        const quint64 v4l2 = toV4l2Standard(bit);
        EXPECT_NE(v4l2, 0u);
        EXPECT_EQ(fromV4l2Standard(v4l2), bit);
        all |= bit;
    }
    EXPECT_EQ(analogVideoStandards().size(), 20);
    // All standards at once must survive the round trip, so no two of them may share an id in a
    // way that adds or loses one.
    EXPECT_EQ(fromV4l2Standard(toV4l2Standard(all)), all);
    EXPECT_EQ(fromV4l2Standard(toV4l2Standard(AnalogVideo_PAL_B | AnalogVideo_SECAM_L)),
              AnalogVideo_PAL_B | AnalogVideo_SECAM_L);

    // Fixed points of the table, and V4L2 variants reading back as their standard.
    EXPECT_TRUE(toV4l2Standard(AnalogVideo_PAL_B) & V4L2_STD_PAL_B);
    EXPECT_EQ(toV4l2Standard(AnalogVideo_SECAM_L1), V4L2_STD_SECAM_LC);
    EXPECT_EQ(toV4l2Standard(AnalogVideo_NTSC_M_J), V4L2_STD_NTSC_M_JP);
    EXPECT_EQ(fromV4l2Standard(V4L2_STD_PAL_BG), AnalogVideo_PAL_B | AnalogVideo_PAL_G);
    EXPECT_EQ(fromV4l2Standard(V4L2_STD_PAL_K), AnalogVideo_PAL_D);
    EXPECT_EQ(fromV4l2Standard(V4L2_STD_PAL_Nc), AnalogVideo_PAL_N_COMBO);
    EXPECT_EQ(toV4l2Standard(AnalogVideo_None), 0u);
    EXPECT_EQ(fromV4l2Standard(V4L2_STD_ATSC_8_VSB), 0);
}

TEST(V4l2Device, NodesThatAreMissingOrNoVideoDeviceFailCleanly) {
    QString error;
    EXPECT_FALSE(V4l2Device::open(QStringLiteral("/dev/video-zuv-missing"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("/dev/video-zuv-missing: ")))
        << error.toStdString();

    // A node that opens but answers no V4L2 call.
    const auto notVideo = V4l2Device::open(QStringLiteral("/dev/null"), &error);
    ASSERT_TRUE(notVideo);
    EXPECT_FALSE(notVideo->capabilities());
    EXPECT_TRUE(notVideo->lastError().startsWith(QStringLiteral("VIDIOC_QUERYCAP: ")));
    EXPECT_TRUE(notVideo->inputs().isEmpty());
    EXPECT_FALSE(notVideo->setInput(1));
    EXPECT_FALSE(notVideo->standard());
    EXPECT_FALSE(notVideo->tuner(0));
    EXPECT_FALSE(notVideo->setFrequency(0, V4L2_TUNER_ANALOG_TV, 3588));

    // Cleared so that a text found afterwards can only come from the next call.
    error.clear();
    EXPECT_FALSE(openV4l2Interfaces(QStringLiteral("/dev/null"), AutoTuneTable(nullptr), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
