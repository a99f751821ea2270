#pragma once

#include "capture/captureresult.h"

#include <QString>

#include <optional>
#include <utility>

namespace zuv {

// What a crossbar pin is wired to; the values of the DirectShow connector types, so that a
// routing recorded on one card reads the same on another.
enum class PhysicalConnectorType : qint32 {
    Video_Tuner = 1,
    Video_Composite = 2,
    Video_SVideo = 3,
    Video_RGB = 4,
    Video_YRYBY = 5,
    Video_SerialDigital = 6,
    Video_ParallelDigital = 7,
    Video_SCSI = 8,
    Video_AUX = 9,
    Video_1394 = 10,
    Video_USB = 11,
    Video_VideoDecoder = 12,
    Video_VideoEncoder = 13,
    Audio_Tuner = 0x1000,
    Audio_Line = 0x1001,
    Audio_Mic = 0x1002,
    Audio_AESDigital = 0x1003,
    Audio_SPDIFDigital = 0x1004,
    Audio_SCSI = 0x1005,
    Audio_AUX = 0x1006,
    Audio_1394 = 0x1007,
    Audio_USB = 0x1008,
    Audio_AudioDecoder = 0x1009,
};

enum class PinDirection { Input, Output };

struct CrossbarPin {
    QString name;
    PhysicalConnectorType type = PhysicalConnectorType::Video_Composite;
};

// The card's input switch laid out as a DirectShow crossbar: output pin 0 feeds the video
// decoder, output pin 1 (when the card has audio inputs) the audio decoder; the input pins are
// the video inputs followed by the audio inputs.
class Crossbar {
public:
    virtual ~Crossbar();
    virtual int outputPinCount() const = 0;
    virtual int inputPinCount() const = 0;
    virtual std::optional<CrossbarPin> pinInfo(PinDirection direction, int index) const = 0;
    virtual bool CanRoute(int outputPin, int inputPin) const = 0;
    virtual ResultCode Route(int outputPin, int inputPin) = 0;
    // The input pin routed to the output pin; nullopt when the card cannot tell.
    virtual std::optional<int> get_IsRoutedTo(int outputPin) const = 0;
};

// The analog video decoder: which TV standard the card decodes (AnalogVideoStandard bits).
class VideoDecoder {
public:
    virtual ~VideoDecoder();
    virtual qint32 availableTVFormats() const = 0;
    virtual ResultCode put_TVFormat(qint32 analogVideoStandard) = 0;
    virtual std::optional<qint32> get_TVFormat() const = 0;
};

enum AMTunerModeType : qint32 {
    AMTUNER_MODE_DEFAULT = 0,
    AMTUNER_MODE_TV = 0x1,
    AMTUNER_MODE_FM_RADIO = 0x2,
};

enum AMTunerSignalStrength : qint32 {
    AMTUNER_HASNOSIGNALSTRENGTH = -1,
    AMTUNER_NOSIGNAL = 0,
    AMTUNER_SIGNALPRESENT = 1,
};

// The tuner's own controls, in hertz. ChannelTuner adds the channel numbers on top.
class TvTuner {
public:
    virtual ~TvTuner();
    virtual bool setMode(AMTunerModeType mode) = 0;
    virtual AMTunerModeType mode() const = 0;
    // The lowest and highest frequency of the mode; nullopt when the card lacks the mode.
    virtual std::optional<std::pair<qint64, qint64>> range_hz(AMTunerModeType mode) const = 0;
    // Tunes the current mode; false when the frequency is out of range or the card refuses.
    virtual bool setFrequency_hz(qint64 frequency_hz) = 0;
    virtual std::optional<qint64> frequency_hz() const = 0;
    virtual AMTunerSignalStrength signal() const = 0;
};

// How a media type describes its pictures; SetCaptureFormat writes only the video header of
// FORMAT_VideoInfo and FORMAT_MPEGVideo.
enum class FormatType { FORMAT_None, FORMAT_VideoInfo, FORMAT_VideoInfo2, FORMAT_MPEGVideo };

// The part of a pin's media type that capture formats touch.
struct VideoMediaType {
    FormatType formatType = FormatType::FORMAT_VideoInfo;
    quint32 fourcc = 0; // the subtype's FourCC; 0: the device's own
    int width = 0;
    int height = 0;
    quint16 bitCount = 0;
    qint64 averageTimePerFrame_100ns = 0;
    quint32 imageSize = 0;
    quint32 sampleSize = 0;

    bool operator==(const VideoMediaType &) const = default;
};

// The stream configuration of the capture pin. Linux devices deliver one picture to both pins,
// so one configuration serves the preview and the capture pin.
class StreamConfig {
public:
    virtual ~StreamConfig();
    virtual int GetNumberOfCapabilities() const = 0;
    virtual std::optional<VideoMediaType> GetStreamCaps(int index) const = 0;
    virtual ResultCode SetFormat(const VideoMediaType &format) = 0;
    // The format last set; nullopt while the device delivers its own.
    virtual std::optional<VideoMediaType> GetFormat() const = 0;
};

enum class VideoProperty { Brightness, Contrast, Hue, Saturation };

struct ControlRange {
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int defaultValue = 0;

    bool operator==(const ControlRange &) const = default;
};

// The picture controls of the "Video Settings" pages.
class VideoControls {
public:
    virtual ~VideoControls();
    // nullopt: the device has no such control.
    virtual std::optional<ControlRange> range(VideoProperty property) const = 0;
    virtual std::optional<int> value(VideoProperty property) const = 0;
    virtual bool setValue(VideoProperty property, int value) = 0;
};

} // namespace zuv
