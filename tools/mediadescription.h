#pragma once

#include <QString>

#include <array>

namespace zuv {

// The 26 text fields that describe a media file's streams, by position:
//  0 major type of a stream that is neither audio nor video, 1 its subtype,
//  2 "Video" (or "FILE NOT FOUND" / "ERROR"), 3 video subtype, 4 length (FormatDuration),
//  5 FourCC, 6 width, 7 height, 8 bits per pixel, 9 codec name of 5,
//  10 audio major type, 11 audio subtype, 12 wave-format tag name, 13 unused,
//  14 samples per second, 15 bits per sample x samples per second, 16 channels,
//  17-20 width, height, bits per pixel, FourCC of an MPEG-1 video format,
//  21-24 the same for MPEG-2, 25 name of any other format type.
using EnumVid = std::array<QString, 26>;

namespace enumvid {
inline constexpr int OtherMajor = 0;
inline constexpr int OtherSubtype = 1;
inline constexpr int VideoMajor = 2;
inline constexpr int VideoSubtype = 3;
inline constexpr int Length = 4;
inline constexpr int FourCC = 5;
inline constexpr int Width = 6;
inline constexpr int Height = 7;
inline constexpr int BitsPerPixel = 8;
inline constexpr int Codec = 9;
inline constexpr int AudioMajor = 10;
inline constexpr int AudioSubtype = 11;
inline constexpr int AudioFormat = 12;
inline constexpr int SampleRate = 14;
inline constexpr int Bitrate = 15;
inline constexpr int Channels = 16;
inline constexpr int Mpeg1Width = 17;
inline constexpr int Mpeg2Width = 21;
inline constexpr int OtherFormat = 25;
} // namespace enumvid

inline const QString kFileNotFound = QStringLiteral("FILE NOT FOUND");
inline const QString kDescribeError = QStringLiteral("ERROR");

// True when the description holds streams (field 2 is neither error word).
bool describedOk(const EnumVid &description);

// Asks GStreamer's discoverer about every stream of the file. Blocks for at most
// `timeout_ms`; local files answer in a few milliseconds.
EnumVid DescribeMedia(const QString &path, int timeout_ms = 5000);

// True when the file opens and has exactly one elementary stream.
bool HasSingleStream(const QString &path, int timeout_ms = 5000);

// Readable codec name of a FourCC (matched in lower case); "Unknown Codec" when not listed.
QString CodecNameForFourCC(const QString &fourCC);

// mm:ss below an hour, hh:mm:ss from an hour on (hours may take more digits).
QString FormatDuration(qint64 seconds);

// The WAVE_FORMAT_ name of a wave-format tag, "Unknown" for tags not listed.
QString WaveFormatTagName(int tag);

// Number of keys in the codec table (for the table's own test).
int codecTableSize();

} // namespace zuv
