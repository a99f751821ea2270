/*
 * Checks how a capture format is computed and handed to a device pin, and how formats are
 * described to GStreamer. SetCaptureFormat looks through the capabilities of a StreamConfig, takes
 * the first usable one, writes size, depth, frame time and colour into it and passes it to
 * SetFormat. A recording pin keeps what arrives there, so the tests can compare it field by field.
 * The colour table supplies the codes and raw format names behind both steps, and its names and
 * the finished caps strings are also given to GStreamer itself.
 */
#include "capture/captureformat.h"

#include <gst/video/video.h>
#include <gtest/gtest.h>

using namespace zuv;

namespace {

// A pin that offers the given capabilities and records what it was set to.
class RecordingStreamConfig final : public StreamConfig {
public:
    // setResult is the answer SetFormat will give, so a test can have the pin refuse a format that
    // is otherwise fine.
    explicit RecordingStreamConfig(QList<VideoMediaType> caps, ResultCode setResult = S_OK)
        : m_caps(std::move(caps)), m_setResult(setResult) {}

    int GetNumberOfCapabilities() const override { return int(m_caps.size()); }
    // An index outside the list yields no capability instead of reading past the end.
    std::optional<VideoMediaType> GetStreamCaps(int index) const override {
        if (index < 0 || index >= m_caps.size())
            return std::nullopt;
        return m_caps.at(index);
    }
    // Stores the format before answering, even when the answer is a refusal. An empty value
    // therefore proves that SetFormat was never called.
    ResultCode SetFormat(const VideoMediaType &format) override {
        set = format;
        return m_setResult;
    }
    std::optional<VideoMediaType> GetFormat() const override { return set; }

    std::optional<VideoMediaType> set;

private:
    QList<VideoMediaType> m_caps;
    ResultCode m_setResult;
};

// No test here asks SetCaptureFormat for 320 by 240, so a size that was not overwritten shows up
// at once.
VideoMediaType capability(FormatType type, quint32 fourcc = makeFourcc('U', 'Y', 'V', 'Y')) {
    VideoMediaType caps;
    caps.formatType = type;
    caps.fourcc = fourcc;
    caps.width = 320;
    caps.height = 240;
    caps.bitCount = 16;
    caps.averageTimePerFrame_100ns = 333'333;
    return caps;
}

// The first four fields are what is asked for; the last two are the values that must come out.
struct FormatCase {
    int width;
    int height;
    quint16 bitCount;
    int fps;
    qint64 averageTimePerFrame_100ns;
    quint32 imageSize;
};

// The frame time is 10,000,000 divided by the rate with the fraction cut off, so 7 fps gives
// 1,428,571. The image size is width times height times bits over 8: 768 x 576 x 4 = 1,769,472,
// and 80 x 60 x 12 / 8 = 7,200. A width of 383 counts as 384 in that product but is itself passed
// on unchanged.
TEST(SetCaptureFormat, WritesTheVideoHeaderArithmetic) {
    const FormatCase cases[] = {
        {768, 576, 32, 25, 400'000, 1'769'472},
        {768, 576, 32, 30, 333'333, 1'769'472},
        {383, 288, 32, 25, 400'000, 384u * 288u * 4u}, // the width rounds up for the size only
        {384, 288, 16, 1, 10'000'000, 384u * 288u * 2u},
        {80, 60, 12, 7, 1'428'571, 80u * 60u * 12u / 8u},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.fps << " fps");
        RecordingStreamConfig pin({capability(FormatType::FORMAT_VideoInfo)});
        // Colour index 5 is the YUY2 row of the table, which replaces the UYVY of the capability.
        const CaptureFormatResult result =
            SetCaptureFormat(&pin, c.width, c.height, c.bitCount, c.fps, 5);
        ASSERT_TRUE(result.ok());
        ASSERT_TRUE(pin.set);
        EXPECT_EQ(pin.set->width, c.width);
        EXPECT_EQ(pin.set->height, c.height);
        EXPECT_EQ(pin.set->bitCount, c.bitCount);
        EXPECT_EQ(pin.set->averageTimePerFrame_100ns, c.averageTimePerFrame_100ns);
        EXPECT_EQ(pin.set->imageSize, c.imageSize);
        EXPECT_EQ(pin.set->sampleSize, c.imageSize);
        EXPECT_EQ(pin.set->fourcc, makeFourcc('Y', 'U', 'Y', '2'));
    }
}

// The first two format types are passed over and the MPEG one is taken, although a plain VideoInfo
// follows it: the order of the list decides, not a preference.
TEST(SetCaptureFormat, TakesTheFirstUsableCapabilityAndKeepsItsSubtypeOutsideTheTable) {
    RecordingStreamConfig pin(
        {capability(FormatType::FORMAT_VideoInfo2), capability(FormatType::FORMAT_None),
         capability(FormatType::FORMAT_MPEGVideo, makeFourcc('M', 'P', 'G', '2')),
         capability(FormatType::FORMAT_VideoInfo)});
    // The table has the rows 0 to 7, so these are the nearest indexes outside it on either side;
    // both leave the code of the capability in place.
    for (const int colourIndex : {-1, 8}) {
        ASSERT_TRUE(SetCaptureFormat(&pin, 640, 480, 32, 25, colourIndex).ok());
        EXPECT_EQ(pin.set->formatType, FormatType::FORMAT_MPEGVideo);
        EXPECT_EQ(pin.set->fourcc, makeFourcc('M', 'P', 'G', '2'));
    }
    ASSERT_TRUE(SetCaptureFormat(&pin, 640, 480, 32, 25, 0).ok());
    EXPECT_EQ(pin.set->fourcc, makeFourcc('A', 'Y', 'U', 'V'));
}

TEST(SetCaptureFormat, Failures) {
    RecordingStreamConfig onlyVideoInfo2(
        {capability(FormatType::FORMAT_VideoInfo2), capability(FormatType::FORMAT_VideoInfo2)});
    // The pin has capabilities but none of a usable type, which counts as not implemented and
    // comes with a text. The empty list further down gives the same result.
    const CaptureFormatResult notImplemented =
        SetCaptureFormat(&onlyVideoInfo2, 768, 576, 32, 25, 5);
    EXPECT_EQ(notImplemented.result, E_NOTIMPL);
    EXPECT_FALSE(notImplemented.errorText.isEmpty());
    EXPECT_FALSE(onlyVideoInfo2.set);

    RecordingStreamConfig none({});
    EXPECT_EQ(SetCaptureFormat(&none, 768, 576, 32, 25, 5).result, E_NOTIMPL);

    RecordingStreamConfig good({capability(FormatType::FORMAT_VideoInfo)});
    // A rate of 0 has no frame time, so the computation fails before the pin is reached.
    const CaptureFormatResult zeroFps = SetCaptureFormat(&good, 768, 576, 32, 0, 5);
    EXPECT_EQ(zeroFps.result, E_FAIL);
    EXPECT_EQ(zeroFps.errorText, AMGetErrorText(E_FAIL));
    EXPECT_FALSE(good.set) << "nothing reaches the pin after a failed computation";

    // A missing pin is reported as a failure too, not dereferenced.
    EXPECT_EQ(SetCaptureFormat(nullptr, 768, 576, 32, 25, 5).result, E_FAIL);

    // Different refusals all come back as E_FAIL. S_FALSE is among them although it is a success
    // code, so only S_OK counts as accepted. E_NOTIMPL, tested below, is the one refusal here that
    // keeps its own value.
    for (const ResultCode refusal : {E_INVALIDARG, E_FAIL, S_FALSE}) {
        RecordingStreamConfig refusing({capability(FormatType::FORMAT_VideoInfo)}, refusal);
        EXPECT_EQ(SetCaptureFormat(&refusing, 768, 576, 32, 25, 5).result, E_FAIL);
    }
    RecordingStreamConfig notImplementedPin({capability(FormatType::FORMAT_VideoInfo)}, E_NOTIMPL);
    EXPECT_EQ(SetCaptureFormat(&notImplementedPin, 768, 576, 32, 25, 5).result, E_NOTIMPL);
}

// The position of a row is the colour index that SetCaptureFormat takes, so the order matters as
// much as the contents. The raw name is the one GStreamer uses and can differ from the code: Y411
// becomes IYU1 and YUYV becomes YUY2. It is empty for Y41P and Y211.
TEST(ColourCompression, TableRowsAndTheirRawFormats) {
    struct Row {
        const char *caption;
        const char *fourcc;
        const char *raw;
    };
    const Row rows[] = {
        {"YUV", "AYUV", "AYUV"},  {"UYVY", "UYVY", "UYVY"}, {"Y411", "Y411", "IYU1"},
        {"Y41P", "Y41P", ""},     {"Y211", "Y211", ""},     {"YUY2", "YUY2", "YUY2"},
        {"YVYU", "YVYU", "YVYU"}, {"YUYV", "YUYV", "YUY2"},
    };
    const QList<ColourCompression> &table = colourCompressionTable();
    // Has to stop the test on a mismatch, because the loop uses the same index for both arrays.
    ASSERT_EQ(table.size(), std::size(rows));
    for (int i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(rows[i].caption);
        EXPECT_EQ(table.at(i).caption, QLatin1String(rows[i].caption));
        EXPECT_EQ(fourccText(table.at(i).fourcc), QLatin1String(rows[i].fourcc));
        EXPECT_EQ(table.at(i).rawFormat, QLatin1String(rows[i].raw));
        if (!table.at(i).rawFormat.isEmpty()) {
            // GStreamer knows every raw format the table names.
            EXPECT_NE(gst_video_format_from_string(table.at(i).rawFormat.toUtf8().constData()),
                      GST_VIDEO_FORMAT_UNKNOWN);
        }
    }
}

// The frame rate is recovered from the rounded frame time. 333,333 is 10,000,000 / 30 cut short
// and reads as 30/1, while 333,667 is the rounded time of 30000/1001. A time that fits no known
// rate, such as 1,500,000, is written as the plain fraction 10000000/1500000.
TEST(FormatCaps, DescribesTheFormatForGStreamer) {
    struct Case {
        quint32 fourcc;
        int width;
        int height;
        qint64 timePerFrame;
        const char *caps;
    };
    const Case cases[] = {
        {makeFourcc('Y', 'U', 'Y', '2'), 768, 576, 400'000,
         "video/x-raw,format=YUY2,width=768,height=576,framerate=25/1"},
        {makeFourcc('U', 'Y', 'V', 'Y'), 640, 480, 333'333,
         "video/x-raw,format=UYVY,width=640,height=480,framerate=30/1"},
        {makeFourcc('Y', 'U', 'Y', 'V'), 640, 480, 333'667,
         "video/x-raw,format=YUY2,width=640,height=480,framerate=30000/1001"},
        // No raw format: the device keeps its own.
        {makeFourcc('Y', '4', '1', 'P'), 320, 240, 400'000,
         "video/x-raw,width=320,height=240,framerate=25/1"},
        {0, 160, 120, 1'428'571, "video/x-raw,width=160,height=120,framerate=7/1"},
        {0, 160, 120, 1'500'000, "video/x-raw,width=160,height=120,framerate=10000000/1500000"},
    };
    for (const Case &c : cases) {
        VideoMediaType format;
        format.fourcc = c.fourcc;
        format.width = c.width;
        format.height = c.height;
        format.averageTimePerFrame_100ns = c.timePerFrame;
        const QString caps = formatCaps(format);
        EXPECT_EQ(caps.toStdString(), c.caps);
        // Returns null for text that GStreamer cannot parse; otherwise the caps belong to the
        // caller and have to be released.
        GstCaps *parsed = gst_caps_from_string(caps.toUtf8().constData());
        EXPECT_NE(parsed, nullptr) << c.caps;
        if (parsed)
            gst_caps_unref(parsed);
    }
}

} // namespace
