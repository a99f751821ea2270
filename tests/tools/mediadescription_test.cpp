/*
 * Checks how media files and bare codes become the words of a media description. The table tests
 * feed fixed inputs to the pure formatting and lookup functions, the DescribeMediaTest cases
 * describe real clips, shared ones or ones written on the spot by makeFile, and the last test
 * measures a graph while it plays. A description is an array of strings indexed by field
 * constants, where a field that does not apply stays empty. A failure is told in the VideoMajor
 * slot.
 */
#include "platform/gstfiltergraph.h"
#include "platform/gstptr.h"
#include "support/app_fixture.h"
#include "support/clips.h"
#include "support/graphwait.h"
#include "tools/framerate.h"
#include "tools/mediadescription.h"

#include <QFile>
#include <QTemporaryDir>

#include <gst/gst.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace zuv {
namespace {

using namespace enumvid;

TEST(FormatDurationTest, MinutesBelowAnHourHoursFromThereOn) {
    // Hours appear from 3600 seconds on and do not roll over into days: 360000 / 3600 gives 100
    // hours. A negative length reads as zero rather than with a minus sign.
    const struct {
        qint64 seconds;
        const char *text;
    } cases[] = {
        {0, "00:00"},       {59, "00:59"},      {60, "01:00"},         {3599, "59:59"},
        {3600, "01:00:00"}, {3661, "01:01:01"}, {360000, "100:00:00"}, {-5, "00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDuration(c.seconds), QLatin1String(c.text)) << c.seconds;
}

TEST(CodecNameTest, LooksUpTheLowerCasedCode) {
    // The whole code is the key, blanks included, and its case does not matter: "DIVX" and "divx"
    // reach one row. A code without a row gives a fixed text, not an empty string.
    const struct {
        const char *fourCC;
        const char *name;
    } cases[] = {
        {"DIVX", "DivX"},
        {"divx", "DivX"},
        {"XVID", "XVID MPEG-4"},
        {"RLE ", "Run Length Encoded"},
        {"abcd", "Unknown Codec"},
        {"", "Unknown Codec"},
        {"3iv2", "Video Codec Used - 3IVX"},
        {"asv1", "Video Codec Used - ASUS Video"},
        {"ASV2", "ASUS Video 2"},
        {"div3", "DivX 3"},
        {"dx50", "DivX 5"},
        {"MP43", "MS MPEG-4"},
        {"cvid", "Cinepak"},
        {"MJPG", "Motion JPEG"},
        {"h265", "Intel Conferencing"},
        {"iv32", "Intel Indeo 3.2"},
        {"iv37", "Intel Indeo 3"},
        {"iv45", "Intel Indeo 4.1 Interactive"},
        {"mtx9", "Matrox MJPEG Variant"},
        {"nvt5", "Nvidia Texture Format"},
        {"xwv0", "XiWave Video"},
        {"stvy", "ST CMOS Imager Data"},
        {"YUY2", "RAW YUV 4:2:2"},
        {"vids", "YUV 4:2:2 CCIR 601"},
        {"cyuy", "ATI YUV"},
        {"vcr2", "ATI Video 2"},
        {"zygo", "ZyGoVideo"},
        {"rle", "Unknown Codec"}, // without its blank it is another code
    };
    for (const auto &c : cases)
        EXPECT_EQ(CodecNameForFourCC(QLatin1String(c.fourCC)), QLatin1String(c.name)) << c.fourCC;
    // Only a sample of rows is looked up above, so the size guards the rest: a row dropped or
    // added by mistake changes the count. Adjust it together with the table.
    EXPECT_EQ(codecTableSize(), 269);
}

TEST(WaveFormatTagTest, NamesListedTagsOnly) {
    const struct {
        int tag;
        const char *name;
    } cases[] = {{1, "PCM"},
                 {2, "ADPCM"},
                 {85, "MPEG Layer-3"},
                 {117, "VOXWARE"},
                 {8192, "AC3 Dolby Laboratories, Inc"},
                 {4100, "OLIOPR"},
                 {4, "Unknown"},
                 {255, "Unknown"},
                 {0, "Unknown"}};
    for (const auto &c : cases)
        EXPECT_EQ(WaveFormatTagName(c.tag), QLatin1String(c.name)) << c.tag;
}

TEST(FrameRateTest, ShowsTwoDecimalsByInsertingAPoint) {
    // The rate is in hundredths of a frame per second. The point goes in front of the last two
    // digits and nothing is padded, so 2997 gives 29.97, 50 gives .50 and 5 gives just .5.
    const struct {
        int rate;
        const char *text;
    } cases[] = {{2997, "29.97"}, {2500, "25.00"}, {100, "1.00"},
                 {50, ".50"},     {5, ".5"},       {0, ".0"}};
    for (const auto &c : cases)
        EXPECT_EQ(formatFrameRate(c.rate), QLatin1String(c.text)) << c.rate;
}

// Runs a gst-launch description that writes %1, for clips the shared set does not have.
QString makeFile(const QTemporaryDir &dir, const QString &name, const QString &pipeline) {
    const QString path = dir.filePath(name);
    GError *rawError = nullptr;
    const auto element =
        adoptGstObject(gst_parse_launch(pipeline.arg(path).toUtf8().constData(), &rawError));
    // Wrapped only after the call has filled it. GStreamer can return an element and still set an
    // error, so both are tested before going on.
    const GErrorPtr error(rawError);
    if (!element || error)
        return {};
    const GstObjectPtr<GstBus> bus(gst_element_get_bus(element.get()));
    gst_element_set_state(element.get(), GST_STATE_PLAYING);
    // End of stream comes once the sink has had all the data. The wait is limited to 20 seconds,
    // and a null message means that the time ran out.
    const GstMiniObjectPtr<GstMessage> message(gst_bus_timed_pop_filtered(
        bus.get(), 20 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    // Back to NULL before the result is judged: the file gets closed, and GStreamer wants an
    // element in this state before its last reference goes, on the failing path as well.
    gst_element_set_state(element.get(), GST_STATE_NULL);
    if (!message || GST_MESSAGE_TYPE(message.get()) != GST_MESSAGE_EOS)
        return {};
    return path;
}

class DescribeMediaTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

TEST_F(DescribeMediaTest, VideoWithAudioFillsBothParts) {
    QString error;
    const QString clip = test::makeClip(test::ClipKind::VideoWithAudio, &error);
    ASSERT_FALSE(clip.isEmpty()) << error.toStdString();
    const EnumVid d = DescribeMedia(clip);
    EXPECT_EQ(d[VideoMajor], u"Video"_s);
    EXPECT_EQ(d[Width], u"160"_s);
    EXPECT_EQ(d[Height], u"120"_s);
    EXPECT_EQ(d[BitsPerPixel], u"24"_s);
    EXPECT_EQ(d[FourCC], u"theo"_s);
    EXPECT_EQ(d[Codec], u"Unknown Codec"_s);
    EXPECT_EQ(d[Length], u"00:10"_s);
    EXPECT_EQ(d[AudioMajor], u"Audio"_s);
    EXPECT_EQ(d[SampleRate], u"44100"_s);
    EXPECT_EQ(d[Channels], u"1"_s);
    // Neither Theora nor Vorbis has a subtype of its own in the tables.
    EXPECT_EQ(d[OtherSubtype], u"UnKnown "_s);
    EXPECT_EQ(d[VideoSubtype], QString());
    EXPECT_EQ(d[13], QString());
    EXPECT_FALSE(HasSingleStream(clip));
}

TEST_F(DescribeMediaTest, AudioOnlyFileIsOneStreamWithoutVideoFields) {
    const QString clip = test::makeClip(test::ClipKind::AudioOnly);
    ASSERT_FALSE(clip.isEmpty());
    const EnumVid d = DescribeMedia(clip);
    EXPECT_EQ(d[AudioMajor], u"Audio"_s);
    EXPECT_EQ(d[Length], u"00:05"_s);
    EXPECT_EQ(d[SampleRate], u"44100"_s);
    EXPECT_EQ(d[Channels], u"1"_s);
    EXPECT_EQ(d[AudioFormat], u"Unknown"_s); // Vorbis has no listed wave-format tag
    for (int field : {VideoMajor, VideoSubtype, FourCC, Width, Height, BitsPerPixel, Codec})
        EXPECT_TRUE(d[size_t(field)].isEmpty()) << field;
    EXPECT_TRUE(HasSingleStream(clip));
}

TEST_F(DescribeMediaTest, PcmWaveNamesSubtypeTagAndBitRate) {
    // 20 buffers of 4410 samples are 88200 samples, which at 44100 a second last the 2 seconds
    // expected below.
    const QString wav =
        makeFile(dir, u"tone.wav"_s,
                 u"audiotestsrc num-buffers=20 samplesperbuffer=4410 ! audio/x-raw,format=S16LE,"
                 "rate=44100,channels=2 ! wavenc ! filesink location=\"%1\""_s);
    ASSERT_FALSE(wav.isEmpty());
    const EnumVid d = DescribeMedia(wav);
    EXPECT_EQ(d[AudioMajor], u"Audio"_s);
    EXPECT_EQ(d[AudioSubtype], u"PCM"_s);
    EXPECT_EQ(d[AudioFormat], u"PCM"_s);
    EXPECT_EQ(d[SampleRate], u"44100"_s);
    // One channel is counted; both channels together would be 1411200.
    EXPECT_EQ(d[Bitrate], u"705600"_s); // 16 bits x 44100
    EXPECT_EQ(d[Channels], u"2"_s);
    EXPECT_EQ(d[Length], u"00:02"_s);
    EXPECT_EQ(d[OtherSubtype], QString());
    EXPECT_TRUE(HasSingleStream(wav));
}

TEST_F(DescribeMediaTest, AviPicturesMapToTheirFourCCs) {
    // The encoder text goes between the test source and avimux. The compressed pictures report 24
    // bits although jpegenc is fed I420, which has 12. Ten frames at 5 a second last 2 seconds.
    const struct {
        const char *name;
        const char *encoder;
        const char *fourCC;
        const char *subtype;
        const char *bits;
        const char *codec;
    } cases[] = {
        {"raw.avi", "video/x-raw,format=YUY2,width=64,height=48,framerate=5/1", "YUY2", "YUY2",
         "16", "RAW YUV 4:2:2"},
        {"mjpeg.avi", "video/x-raw,format=I420,width=64,height=48,framerate=5/1 ! jpegenc", "MJPG",
         "MJPG", "24", "Motion JPEG"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file =
            makeFile(dir, QLatin1String(c.name),
                     u"videotestsrc num-buffers=10 ! "_s + QLatin1String(c.encoder) +
                         u" ! avimux ! filesink location=\"%1\""_s);
        ASSERT_FALSE(file.isEmpty());
        const EnumVid d = DescribeMedia(file);
        EXPECT_EQ(d[VideoMajor], u"Video"_s);
        EXPECT_EQ(d[FourCC], QLatin1String(c.fourCC));
        EXPECT_EQ(d[VideoSubtype], QLatin1String(c.subtype));
        EXPECT_EQ(d[BitsPerPixel], QLatin1String(c.bits));
        EXPECT_EQ(d[Codec], QLatin1String(c.codec));
        EXPECT_EQ(d[Width], u"64"_s);
        EXPECT_EQ(d[Height], u"48"_s);
        EXPECT_EQ(d[Length], u"00:02"_s);
    }
}

TEST_F(DescribeMediaTest, MissingFileAndNonMediaGiveTheErrorWordsOnly) {
    const QString missing = dir.filePath(u"gone.avi"_s);
    const QString notMedia = test::makeClip(test::ClipKind::NotMedia);
    ASSERT_FALSE(notMedia.isEmpty());
    // An empty path and a folder count as files not found. Only something that exists as a file
    // but holds no media gives the other word.
    const struct {
        QString path;
        QString word;
    } cases[] = {{missing, kFileNotFound},
                 {QString(), kFileNotFound},
                 {dir.path(), kFileNotFound},
                 {notMedia, kDescribeError}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const EnumVid d = DescribeMedia(c.path);
        EXPECT_EQ(d[VideoMajor], c.word);
        EXPECT_FALSE(describedOk(d));
        // Nothing may be left in the other slots, or a caller could show half a description beside
        // the error.
        for (size_t i = 0; i < d.size(); ++i) {
            if (i != size_t(VideoMajor)) {
                EXPECT_TRUE(d[i].isEmpty()) << i;
            }
        }
        EXPECT_FALSE(HasSingleStream(c.path));
    }
}

TEST(CurrentFrameRateTest, CountsRenderedFramesOfThePlayingFile) {
    const QString clip = test::makeClip(test::ClipKind::VideoWithAudio);
    ASSERT_FALSE(clip.isEmpty());
    // Set before the graph exists, so it finds them whenever it looks. fakesink needs no screen or
    // sound device, and sync=true keeps it to the clock; without that, frames would pass as fast
    // as they decode and the measured rate would mean nothing.
    qputenv("ZUVPLAYER_VIDEO_SINK", "fakesink sync=true");
    qputenv("ZUVPLAYER_AUDIO_SINK", "fakesink sync=true");
    GstFilterGraph graph;
    graph.setActive(true);
    EXPECT_EQ(CurrentFrameRate(graph), 0); // nothing plays
    QString error;
    ASSERT_TRUE(test::renderAndWait(graph, clip, &error)) << error.toStdString();
    ASSERT_TRUE(graph.run());
    int rate = 0;
    // The clip runs at 10 frames a second; the reading settles once a few frames are out.
    EXPECT_TRUE(test::waitFor([&] {
        rate = CurrentFrameRate(graph);
        // 10'000'000 units of 100 ns are one second of playing time. The lambda stores each
        // reading in rate, so the limits below test the very value that ended the wait.
        return graph.currentPosition_100ns() > 10'000'000 && rate > 0;
    }));
    // In hundredths, 10 frames a second is 1000. The wide band of 500 to 1500 allows for a busy
    // machine.
    EXPECT_GT(rate, 500);
    EXPECT_LT(rate, 1500);
    graph.clearGraph();
    EXPECT_EQ(CurrentFrameRate(graph), 0);
    // The environment belongs to the whole process, so later tests would otherwise inherit these
    // sinks.
    qunsetenv("ZUVPLAYER_VIDEO_SINK");
    qunsetenv("ZUVPLAYER_AUDIO_SINK");
}

} // namespace
} // namespace zuv
