#pragma once

#include <QByteArray>
#include <QString>

namespace zuv {

// File names on Linux are bytes. A name that is not UTF-8 (Latin-1 names from old discs and
// playlists) would lose its bytes in a QString; these keep them: each byte that is not part of
// valid UTF-8 is held as one of the code points U+DC80..U+DCFF, and given back as that byte.
QString decodeLocalPath(const QByteArray &bytes);
QByteArray encodeLocalPath(const QString &path);

// A local path as the file URI GStreamer takes, built from its bytes; relative paths are taken
// from the current folder. A path is a path even when "://" occurs in it.
QByteArray fileUriFromPath(const QString &path);

// True when the path names something that is there but is not a regular file (a named pipe,
// a device, a folder): opening it could wait for ever. Never opens it.
bool isNonRegularFile(const QString &path);

// True for text that starts with a URI scheme and "://" (a network address or a file:// URI),
// as opposed to a local path.
bool looksLikeUri(const QString &text);

} // namespace zuv
