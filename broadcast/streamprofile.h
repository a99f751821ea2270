#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace zuv {

// The profile name ("av_v9_standard_128kbits", "v_v9_screen", ...) for the "Codec:" index and the
// audio bitrate, which counts as unsigned: a negative bitrate selects the largest suffix. An index
// outside 0..6 gives the suffix alone.
QString DetermineProfile(int codec, qint32 audioKbps);

// The stored base profile of that name (UTF-16LE with its byte-order mark); empty when none.
QByteArray baseProfileText(const QString &profileName);

struct ProfilePatch {
    int outputWidth = 384;
    int outputHeight = 288;
    qint32 videoKbps = 650;
    qint32 audioKbps = 150;
};

// Patches the fixed-width slots of a profile text in place: the output size into the picture
// rectangles and bitmap header, the audio bitrate into the 320 kbit/s slot, the video bitrate into
// the stream and the header. The text keeps its length; a value that does not fit a slot leaves
// the slot alone.
void patchProfileText(QByteArray &utf16, const ProfilePatch &patch);

struct AudioStreamConfig {
    int streamNumber = 0;
    int bitrate = 0; // bit/s
    int bufferWindow_ms = 0;
    int sampleRate = 0;
    int channels = 0;
    int blockAlign = 0;
};

struct VideoStreamConfig {
    int streamNumber = 0;
    int bitrate = 0; // bit/s
    int bufferWindow_ms = 0;
    QByteArray fourcc; // as the profile names it
    int width = 0;     // the encoded picture: the input size after the re-typing
    int height = 0;
    qint64 keyFrameSpacing_100ns = 0;
    qint64 frameTime_100ns = 0;
    int quality = 0;
};

// What the encoders and the muxer are built from.
struct EncoderConfig {
    QString profileName;
    QString description;
    bool saveCopy = false;
    std::optional<AudioStreamConfig> audio;
    std::optional<VideoStreamConfig> video;
};

// Parses a (patched) profile text; null with *error when it is no profile this program can encode.
std::optional<EncoderConfig> parseProfileText(const QByteArray &utf16, QString *error);

// Why applying a profile failed.
struct ProfileFailure {
    // The temporary file was missing after it was written ("Problem occured while trying to write
    // data to the disk..." comes first).
    bool diskMessage = false;
    QString detail; // for the debug log
};

struct StreamProfileRequest {
    bool saveCopy = false;
    int inputWidth = 384;
    int inputHeight = 288;
    int outputWidth = 384;
    int outputHeight = 288;
    qint32 videoKbps = 650;
    qint32 audioKbps = 150;
    QString profileName;
};

// Writes the base profile to "<programFolder>/<name>.prx", reads it back, patches it, removes the
// file and turns the text into the encoder configuration, with the video stream re-typed to the
// input size.
std::optional<EncoderConfig> ApplyStreamProfile(const QString &programFolder,
                                                const StreamProfileRequest &request,
                                                ProfileFailure *failure);

// How a profile's video is encoded: the libavcodec encoder and the fourcc the stream declares.
struct VideoEncoding {
    QByteArray codec;  // "wmv1", "wmv2" or "mpeg4"
    QByteArray fourcc; // as sent
};
// WMV1, WMV2 and MP4S (ISO MPEG-4 video) have encoders here; the codecs without a free encoder
// (WMV3, MSS2) are sent as WMV2, and *fallback says so.
VideoEncoding videoEncoding(const QByteArray &fourcc, QString *fallback);
inline constexpr const char *kAudioEncoderFactory = "avenc_wmav2";

} // namespace zuv
