#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace zuv {

class FilterGraph;

// The subtitle files a media file brings along: its path without the last four characters (a
// three-letter extension and its dot) followed by ".sub", ".srt" and ".txt", in that order.
QStringList ownSubtitleNames(const QString &mediaFile);

// True when the file's content is a subtitle format the overlay can draw.
bool isSubtitleFile(const QString &path);

// Shows or hides the subtitle overlay of the hand-built graph (the element named vobsubfilter);
// false when the picture's path holds none.
bool setOverlayVisible(FilterGraph &graph, bool visible);

// Subtitles of the automatic graph (normal mode): the text streams that automatic rendering
// found, drawn over the video. Each answers false when the graph holds no such stream.
namespace autosubtitles {
bool setVisible(FilterGraph &graph, bool visible);
// Replaces the external subtitle file and resumes where the graph was; returns at once. `done`
// follows from the event loop (true when playbin took the file up), unless a newer open or the
// context's end came first.
void load(FilterGraph &graph, const QString &path, QObject *context,
          std::function<void(bool loaded)> done);
} // namespace autosubtitles

} // namespace zuv
