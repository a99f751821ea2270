#pragma once

#include "capture/capturedevice.h"
#include "platform/gstptr.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zuv {

class AudioMixer;

// What the property pages of a capture device show, read from its interfaces, and the changes
// they make. The pages apply each change at once and can put back what they read when opened.

// --- "Video Settings": the picture controls the device offers ---
struct VideoControlRow {
    VideoProperty property;
    QString name; // "Brightness", ...
    ControlRange range;
    int value = 0;
};

QString videoPropertyName(VideoProperty property);
// Only the controls the device has, in the order brightness, contrast, hue, saturation.
QList<VideoControlRow> videoControlRows(const VideoControls &controls);

// --- "Crossbar": each output pin, the inputs it can take and the one routed to it ---
struct CrossbarInputChoice {
    int pin;
    QString name;
};

struct CrossbarOutputRow {
    int pin;
    QString name;
    QList<CrossbarInputChoice> inputs; // the input pins CanRoute allows
    std::optional<int> routedTo;
};

QList<CrossbarOutputRow> crossbarRows(const Crossbar &crossbar);

// --- "TV Tuner": frequency, standard and signal ---
struct TunerState {
    AMTunerModeType mode = AMTUNER_MODE_TV;
    std::optional<qint64> frequency_hz;
    std::optional<std::pair<qint64, qint64>> range_hz;
    AMTunerSignalStrength signal = AMTUNER_HASNOSIGNALSTRENGTH;
    QList<qint32> standards; // those the decoder offers; empty without a decoder
    std::optional<qint32> standard;
};

TunerState readTunerState(ChannelTuner *tuner, const VideoDecoder *decoder);
// "Signal present", "No signal" or "Signal strength unknown".
QString signalText(AMTunerSignalStrength signal);
// Tunes the current mode; the error to show, or an empty text.
QString tuneFrequency(ChannelTuner &tuner, qint64 frequency_hz);
// Sets a standard; the error to show when the decoder does not take it, or an empty text.
QString putStandard(VideoDecoder &decoder, qint32 standard);

// --- "Recording": the audio capture device's sound card inputs ---
struct RecordingLineRow {
    int line = -1; // -1 the recording destination's own line, 0.. its inputs
    QString name;
    std::optional<int> volume;  // 0..65535; none when the line has no volume
    std::optional<bool> select; // recorded from; none when the line has no switch
};

// The lines of the mixer's recording destination that have a volume or a switch, its own line
// first; empty when the mixer has no recording destination.
QList<RecordingLineRow> recordingLineRows(const AudioMixer &device, int mixer);

// --- "Config": the greedyh deinterlacer's settings ---
struct ElementPropertyRow {
    std::shared_ptr<GObject> owner; // the element
    QString name;
    QString nick;
    QString blurb;
    enum class Kind { Integer, Boolean, Choice } kind = Kind::Integer;
    qint64 minimum = 0;
    qint64 maximum = 0;
    qint64 value = 0;                       // booleans 0/1, choices the enum value
    QList<std::pair<int, QString>> choices; // value and nick, for Choice
};

// The deinterlace element running the greedyh method in the pipeline; null when there is none.
GstObjectPtr<GstElement> findGreedyhDeinterlacer(GstElement *pipeline);
// The element's settings, all but its name and method.
QList<ElementPropertyRow> deinterlacerRows(GstElement *deinterlacer);
bool setElementProperty(const ElementPropertyRow &row, qint64 value);
qint64 readElementProperty(const ElementPropertyRow &row);

} // namespace zuv
