#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace zuv {

struct Settings;

// One item of the "Select desired resolution" group, in its order.
struct CaptureResolution {
    QString caption;
    int width;
    int height;
};

const QList<CaptureResolution> &captureResolutions();

// The size an item stands for; no selection (or an unknown item) is 768 x 576.
std::pair<int, int> resolutionForItem(int item);
// The item whose width is `width`; `current` when no item has that width.
int resolutionItemForWidth(int width, int current);

// The deinterlace list of Capture View Options, indexed by DeinterlaceMode.
QStringList deinterlaceCaptions();
// The colour compression list of Advanced Settings, indexed by ColourCompression.
QStringList colourCompressionCaptions();

inline constexpr int kMinCaptureFps = 1;
inline constexpr int kMaxCaptureFps = 30;

// What the frame-rate edit holds: the whole number, or the error to show.
struct FrameRateEntry {
    std::optional<int> fps;
    QString error;
};

// A whole number only; anything else gets the conversion error.
FrameRateEntry parseFrameRate(const QString &text);
// As parseFrameRate, and the number must lie in 1..30.
FrameRateEntry checkFrameRate(const QString &text);

// Advanced Settings OK: the frame rate must be valid; then "use capture pin instead of preview"
// is taken over. The frame rate itself is taken over by Capture View Options. Returns the error
// to show (nothing changed) or nullopt.
std::optional<QString> acceptAdvancedSettings(const QString &frameRateText, bool useCapturePin,
                                              Settings &settings);

// The controls of Capture View Options when OK is pressed.
struct CaptureViewChoice {
    QString frameRateText; // the Advanced Settings edit
    int deinterlaceMode = 0;
    bool compatibilityMode = true;
    bool webcamMode = false;
    int resolutionItem = -1;
};

// Capture View Options OK: stores the choice, all of it or (with the error to show) none of it.
// A frame rate outside 1..30 is refused as the Advanced Settings OK refuses it, since a stored
// rate of 0 would fail every later TV start.
std::optional<QString> acceptCaptureViewChoice(const CaptureViewChoice &choice, Settings &settings);

} // namespace zuv
