#pragma once

#include <QByteArray>
#include <QString>

namespace zuv {

// Bounds for a text file read whole: its size and the length of its longest line, in bytes.
struct TextFileLimits {
    qint64 maxBytes = 0;
    qint64 maxLineLength = 0;
};

// What reading a text file gave: the bytes, or why they were refused.
struct TextFileRead {
    QByteArray bytes;
    QString refusal;      // empty when the file was read
    bool missing = false; // the file is not there (refusal says so too)
    bool ok() const { return refusal.isEmpty(); }
};

// Reads a file that we take as text, within the limits. A named pipe, a device or a folder is
// refused without waiting on it, as is a file larger than the limit or with a longer line, so
// that no file can stall the caller or fill the memory.
TextFileRead readTextFile(const QString &path, const TextFileLimits &limits);

// The same checks without keeping the bytes, for files another reader takes (subtitles).
// Returns the refusal; empty when the file is fit to read.
QString checkTextFile(const QString &path, const TextFileLimits &limits);

// "<file> was not read: <refusal>", for a message box.
QString textFileRefusedMessage(const QString &path, const QString &refusal);

// Limits of the files we read.
inline constexpr TextFileLimits kIniFileLimits{4 * 1024 * 1024, 16 * 1024};
inline constexpr TextFileLimits kUpdateInfoLimits{64 * 1024, 8 * 1024};
inline constexpr TextFileLimits kPlaylistLimits{8 * 1024 * 1024, 16 * 1024};
inline constexpr TextFileLimits kSubtitleLimits{16 * 1024 * 1024, 16 * 1024};
inline constexpr TextFileLimits kRegFileLimits{16 * 1024 * 1024, 4 * 1024 * 1024};
// The channel table is one XML line.
inline constexpr TextFileLimits kChannelTableLimits{8 * 1024 * 1024, 8 * 1024 * 1024};

} // namespace zuv
