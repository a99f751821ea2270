#pragma once

#include "capture/deviceinterfaces.h"

#include <QList>
#include <QString>

#include <optional>

namespace zuv {

constexpr quint32 makeFourcc(char a, char b, char c, char d) {
    return quint32(quint8(a)) | (quint32(quint8(b)) << 8) | (quint32(quint8(c)) << 16) |
           (quint32(quint8(d)) << 24);
}

QString fourccText(quint32 fourcc);

// One row of the colour compression table (ColourCompression, VALUE49).
struct ColourCompression {
    QString caption;   // as the Advanced Settings list shows it
    quint32 fourcc;    // the media subtype written into the pin's format
    QString rawFormat; // GStreamer's name for the same layout; empty when it has none
};

// The table in list order (index 0 "YUV" to 7 "YUYV").
const QList<ColourCompression> &colourCompressionTable();

// GStreamer's raw format for a subtype FourCC; empty when it has none.
QString rawFormatForFourcc(quint32 fourcc);

// The arithmetic that SetCaptureFormat writes into a video header.
// 10,000,000 / fps in 100-ns units; nullopt for fps 0 or below.
std::optional<qint64> averageTimePerFrame_100ns(int fps);
// The width rounded up to a multiple of 4, times height times bits per pixel, in bytes.
quint32 captureImageSize(int width, int height, quint16 bitCount);

// Sets size, frame rate, bit count and colour compression on a pin: the first capability with
// a FORMAT_VideoInfo or FORMAT_MPEGVideo header takes the values and is set as the pin's format.
struct CaptureFormatResult {
    ResultCode result = S_OK; // S_OK, E_FAIL or E_NOTIMPL
    QString errorText;        // for the error box; empty on success
    bool ok() const { return result == S_OK; }
};

CaptureFormatResult SetCaptureFormat(StreamConfig *config, int width, int height, quint16 bitCount,
                                     int fps, int colourIndex);

// The caps a capture source delivers in that format, e.g.
// "video/x-raw,format=YUY2,width=768,height=576,framerate=25/1". A subtype without a raw format
// is left out (the device keeps its own), and a log line says so.
QString formatCaps(const VideoMediaType &format);

} // namespace zuv
