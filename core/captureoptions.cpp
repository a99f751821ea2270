#include "core/captureoptions.h"

#include "capture/captureformat.h"
#include "core/settings.h"

namespace zuv {

const QList<CaptureResolution> &captureResolutions() {
    static const QList<CaptureResolution> items = [] {
        QList<CaptureResolution> list;
        for (const auto &[width, height] : {std::pair{80, 60},
                                            {120, 90},
                                            {160, 120},
                                            {240, 180},
                                            {320, 240},
                                            {384, 288},
                                            {480, 360},
                                            {640, 480},
                                            {768, 576}})
            list.append({QStringLiteral("%1 x %2").arg(width).arg(height), width, height});
        return list;
    }();
    return items;
}

std::pair<int, int> resolutionForItem(int item) {
    const QList<CaptureResolution> &items = captureResolutions();
    if (item < 0 || item >= items.size())
        return {768, 576};
    return {items.at(item).width, items.at(item).height};
}

int resolutionItemForWidth(int width, int current) {
    const QList<CaptureResolution> &items = captureResolutions();
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).width == width)
            return i;
    }
    return current;
}

QStringList deinterlaceCaptions() {
    return {QStringLiteral("No Deinterlace"), QStringLiteral("Normal Deinterlace"),
            QStringLiteral("DScaler Deinterlace")};
}

QStringList colourCompressionCaptions() {
    QStringList captions;
    for (const ColourCompression &row : colourCompressionTable())
        captions << row.caption;
    return captions;
}

FrameRateEntry parseFrameRate(const QString &text) {
    bool ok = false;
    const int fps = text.toInt(&ok);
    if (!ok)
        return {std::nullopt, QStringLiteral("'%1' is not a valid integer value").arg(text)};
    return {fps, QString()};
}

FrameRateEntry checkFrameRate(const QString &text) {
    FrameRateEntry entry = parseFrameRate(text);
    if (entry.fps && (*entry.fps < kMinCaptureFps || *entry.fps > kMaxCaptureFps))
        return {std::nullopt, QStringLiteral("Please select a number between 1 and 30")};
    return entry;
}

std::optional<QString> acceptAdvancedSettings(const QString &frameRateText, bool useCapturePin,
                                              Settings &settings) {
    const FrameRateEntry entry = checkFrameRate(frameRateText);
    if (!entry.fps)
        return entry.error;
    settings.useCapturePin = useCapturePin;
    return std::nullopt;
}

std::optional<QString> acceptCaptureViewChoice(const CaptureViewChoice &choice,
                                               Settings &settings) {
    const FrameRateEntry entry = checkFrameRate(choice.frameRateText);
    if (!entry.fps)
        return entry.error;
    settings.captureFps = *entry.fps;
    settings.deinterlaceMode = choice.deinterlaceMode;
    settings.compatibilityMode = choice.compatibilityMode;
    settings.webcamMode = choice.webcamMode;
    const auto [width, height] = resolutionForItem(choice.resolutionItem);
    settings.captureWidth = width;
    settings.captureHeight = height;
    return std::nullopt;
}

} // namespace zuv
