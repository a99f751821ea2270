#pragma once

#include <QString>
#include <QtGlobal>

namespace zuv::test {

enum class ClipKind {
    VideoWithAudio, // 10 s, 160x120 at 10 fps Theora (a key frame each second) + 440 Hz Vorbis
                    // tone at half amplitude, Matroska
    AudioOnly,      // 5 s, 440 Hz tone at half amplitude, Ogg Vorbis
    Long20Min,      // 20 min, 16x16 at 1 fps Theora, no audio, Matroska
    Long40Min,      // 40 min, as Long20Min
    NotMedia,       // a plain text file with a media-like extension
    Detailed,       // 12 s, 384x288 at 25 fps Theora of a moving zone plate, a picture that takes
                    // from 0.2 to 1.5 Mbit/s as WMV2 (so a bitrate between can be held) + 440 Hz
                    // Vorbis tone, Matroska
    AsfWmv,         // 3 s, 160x120 at 10 fps WMV2 + 440 Hz WMA2 tone, ASF with fixed 3200-byte
                    // packets (kAsfClipPacketSize) and a 1 s preroll, as a Windows Media server
                    // streams it
};

inline constexpr quint32 kAsfClipPacketSize = 3200;

// Absolute path of a clip of that kind, made with GStreamer on first use and cached in the
// build folder (shared by test processes running at once). Empty, with *error, when it could
// not be made.
QString makeClip(ClipKind kind, QString *error = nullptr);

// makeClip for a test: a clip that cannot be made fails the test, naming why.
QString clip(ClipKind kind);

// The length a clip of that kind is made with.
qint64 clipDuration_100ns(ClipKind kind);

} // namespace zuv::test
