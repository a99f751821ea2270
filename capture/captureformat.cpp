#include "capture/captureformat.h"

#include <cmath>
#include <limits>

namespace zuv {

QString fourccText(quint32 fourcc) {
    QString text;
    for (int shift = 0; shift < 32; shift += 8)
        text.append(QChar(char16_t((fourcc >> shift) & 0xff)));
    return text;
}

const QList<ColourCompression> &colourCompressionTable() {
    // Y411 is the packed 4:1:1 layout GStreamer calls IYU1, and YUYV is YUY2 under another
    // name; Y41P and Y211 have no GStreamer counterpart.
    static const QList<ColourCompression> table{
        {QStringLiteral("YUV"), makeFourcc('A', 'Y', 'U', 'V'), QStringLiteral("AYUV")},
        {QStringLiteral("UYVY"), makeFourcc('U', 'Y', 'V', 'Y'), QStringLiteral("UYVY")},
        {QStringLiteral("Y411"), makeFourcc('Y', '4', '1', '1'), QStringLiteral("IYU1")},
        {QStringLiteral("Y41P"), makeFourcc('Y', '4', '1', 'P'), QString()},
        {QStringLiteral("Y211"), makeFourcc('Y', '2', '1', '1'), QString()},
        {QStringLiteral("YUY2"), makeFourcc('Y', 'U', 'Y', '2'), QStringLiteral("YUY2")},
        {QStringLiteral("YVYU"), makeFourcc('Y', 'V', 'Y', 'U'), QStringLiteral("YVYU")},
        {QStringLiteral("YUYV"), makeFourcc('Y', 'U', 'Y', 'V'), QStringLiteral("YUY2")},
    };
    return table;
}

QString rawFormatForFourcc(quint32 fourcc) {
    for (const ColourCompression &row : colourCompressionTable()) {
        if (row.fourcc == fourcc)
            return row.rawFormat;
    }
    return {};
}

std::optional<qint64> averageTimePerFrame_100ns(int fps) {
    if (fps <= 0)
        return std::nullopt;
    return qint64(10'000'000u / quint32(fps));
}

quint32 captureImageSize(int width, int height, quint16 bitCount) {
    // Unsigned 32-bit arithmetic as the video header holds it.
    const quint32 stride = (quint32(width) + 3u) & ~3u;
    return stride * quint32(height) * quint32(bitCount) / 8u;
}

CaptureFormatResult SetCaptureFormat(StreamConfig *config, int width, int height, quint16 bitCount,
                                     int fps, int colourIndex) {
    const auto failed = [](ResultCode code) {
        return CaptureFormatResult{code, AMGetErrorText(code)};
    };
    if (!config)
        return failed(E_FAIL);

    std::optional<VideoMediaType> chosen;
    const int count = config->GetNumberOfCapabilities();
    for (int index = 0; index < count && !chosen; ++index) {
        const std::optional<VideoMediaType> caps = config->GetStreamCaps(index);
        if (!caps)
            return failed(E_FAIL);
        if (caps->formatType == FormatType::FORMAT_VideoInfo ||
            caps->formatType == FormatType::FORMAT_MPEGVideo)
            chosen = caps;
    }
    if (!chosen) {
        // The box shows the text of the last call, which succeeded.
        return {E_NOTIMPL, AMGetErrorText(S_OK)};
    }

    const QList<ColourCompression> &table = colourCompressionTable();
    if (colourIndex >= 0 && colourIndex < table.size())
        chosen->fourcc = table.at(colourIndex).fourcc;

    const std::optional<qint64> timePerFrame = averageTimePerFrame_100ns(fps);
    if (!timePerFrame) {
        qCInfo(lcCapture) << "capture format: frame rate" << fps << "refused";
        return failed(E_FAIL);
    }
    chosen->width = width;
    chosen->height = height;
    chosen->bitCount = bitCount;
    chosen->averageTimePerFrame_100ns = *timePerFrame;
    chosen->imageSize = captureImageSize(width, height, bitCount);
    chosen->sampleSize = chosen->imageSize;

    const ResultCode set = config->SetFormat(*chosen);
    if (set != S_OK)
        return failed(set == E_NOTIMPL ? E_NOTIMPL : E_FAIL);
    return {};
}

namespace {

// Frame rates as GStreamer fractions: whole rates and the NTSC family (30000/1001) exactly,
// anything else as 10,000,000 over the time per frame.
std::pair<qint64, qint64> framerateFraction(qint64 averageTimePerFrame_100ns) {
    const double fps = 1e7 / double(averageTimePerFrame_100ns);
    for (const qint64 denominator : {qint64(1), qint64(1001)}) {
        const double numerator = std::round(fps * double(denominator));
        if (denominator == 1001 && std::fmod(numerator, 1000.0) != 0)
            continue;
        if (numerator >= 1 && std::abs(numerator / double(denominator) - fps) < fps * 1e-4)
            return {qint64(numerator), denominator};
    }
    return {10'000'000, averageTimePerFrame_100ns};
}

} // namespace

QString formatCaps(const VideoMediaType &format) {
    QString caps = QStringLiteral("video/x-raw");
    if (format.fourcc != 0) {
        const QString raw = rawFormatForFourcc(format.fourcc);
        if (raw.isEmpty())
            qCInfo(lcCapture).noquote() << "capture format:" << fourccText(format.fourcc)
                                        << "has no raw format here; the device keeps its own";
        else
            caps += QStringLiteral(",format=") + raw;
    }
    if (format.width > 0 && format.height > 0)
        caps += QStringLiteral(",width=%1,height=%2").arg(format.width).arg(format.height);
    if (format.averageTimePerFrame_100ns > 0 &&
        format.averageTimePerFrame_100ns <= std::numeric_limits<qint32>::max()) {
        const auto [numerator, denominator] = framerateFraction(format.averageTimePerFrame_100ns);
        caps += QStringLiteral(",framerate=%1/%2").arg(numerator).arg(denominator);
    }
    return caps;
}

} // namespace zuv
