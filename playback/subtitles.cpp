/*
 * Finds, recognises and shows subtitles for two kinds of graph. In the hand-built one,
 * setOverlayVisible() switches a named overlay element; in the automatic one, the autosubtitles
 * functions work on playbin's text streams and refuse when there are none. Loading an external
 * file means reopening the media: load() notes position and state, reopens with the new URI, then
 * restores both in the callback. GStreamer's type finder judges files by content, so the extension
 * plays no part.
 */
#include "playback/subtitles.h"

#include "platform/filtergraph.h"
#include "platform/gstpipelines.h"
#include "platform/localpath.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <gst/base/gsttypefindhelper.h>
#include <gst/gst.h>

Q_DECLARE_LOGGING_CATEGORY(lcPlayback)

namespace zuv {

namespace {

// Enough of a file for the subtitle type finders; a subtitle file is text and small.
constexpr qint64 kTypeFindBytes = 64 * 1024;
constexpr qsizetype kTypeFindMinimum = 1024;
// The n-text property tells a playbin from other pipelines. A graph that is inactive or still
// opening gives null, so callers need only one check. The pointer is borrowed and must not be
// released.
GstElement *playbinOf(FilterGraph &graph) {
    if (!graph.isActive() || graph.isOpening())
        return nullptr;
    GstElement *pipeline = graph.pipeline();
    if (!pipeline || !g_object_class_find_property(G_OBJECT_GET_CLASS(pipeline), "n-text"))
        return nullptr;
    return pipeline;
}

int textStreams(GstElement *playbin) {
    gint count = 0;
    g_object_get(playbin, "n-text", &count, nullptr);
    return count;
}

} // namespace

QStringList ownSubtitleNames(const QString &mediaFile) {
    // "film.avi" has 8 characters and keeps 4, giving "film". qMax stops at zero because left()
    // returns the whole string for a negative length.
    const QString stem = mediaFile.left(qMax<qsizetype>(0, mediaFile.size() - 4));
    return {stem + QStringLiteral(".sub"), stem + QStringLiteral(".srt"),
            stem + QStringLiteral(".txt")};
}

bool isSubtitleFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray head = file.read(kTypeFindBytes);
    if (head.trimmed().isEmpty())
        return false;
    // The subtitle type finder wants more bytes than a file of one or two lines holds; blank
    // lines change nothing in its verdict.
    if (head.size() < kTypeFindMinimum)
        head.append(QByteArray(kTypeFindMinimum - head.size(), '\n'));
    GstCaps *caps = gst_type_find_helper_for_data(
        nullptr, reinterpret_cast<const guint8 *>(head.constData()), gsize(head.size()), nullptr);
    if (!caps)
        return false;
    // Emptiness is checked first because empty caps have no structure 0 to ask for a name. The
    // caps are an owned reference, released on the way out.
    const bool subtitle = !gst_caps_is_empty(caps) &&
                          g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)),
                                           "application/x-subtitle");
    gst_caps_unref(caps);
    return subtitle;
}

bool setOverlayVisible(FilterGraph &graph, bool visible) {
    GstElement *pipeline = graph.pipeline();
    if (!pipeline || !GST_IS_BIN(pipeline))
        return false;
    // The lookup returns a new reference, which has to be released after use.
    GstElement *overlay = gst_bin_get_by_name(GST_BIN(pipeline), "vobsubfilter");
    if (!overlay)
        return false;
    // The property is the inverse of the argument: showing the overlay means silent is FALSE.
    g_object_set(overlay, "silent", visible ? FALSE : TRUE, nullptr);
    gst_object_unref(overlay);
    return true;
}

namespace autosubtitles {

bool setVisible(FilterGraph &graph, bool visible) {
    GstElement *playbin = playbinOf(graph);
    if (!playbin || textStreams(playbin) == 0)
        return false;
    setPlayFlag(playbin, "text", visible);
    return true;
}

void load(FilterGraph &graph, const QString &path, QObject *context,
          std::function<void(bool loaded)> done) {
    GstElement *playbin = playbinOf(graph);
    if (!playbin || textStreams(playbin) == 0 || !isSubtitleFile(path)) {
        // The refusal also goes through the event loop, so done never runs before load() returns,
        // and it is dropped if context is destroyed first.
        QTimer::singleShot(0, context, [done = std::move(done)] { done(false); });
        return;
    }
    // Read before reopening, since these values describe the pipeline as it was. The callback
    // outlives this call, so it holds copies of them; graph is held by reference and must still
    // exist when it runs.
    const int streamsBefore = textStreams(playbin);
    const qint64 position = graph.currentPosition_100ns();
    const GraphState state = graph.state();
    // The external subtitle URI is only taken up when the media is opened again.
    const QByteArray uri = fileUriFromPath(path);
    graph.reopenPipeline(
        [uri](GstElement *pipeline) { g_object_set(pipeline, "suburi", uri.constData(), nullptr); },
        context,
        [&graph, path, position, state, streamsBefore,
         done = std::move(done)](const OpenResult &result) {
            if (!result.opened()) {
                qCWarning(lcPlayback)
                    << "subtitles: the file did not reopen with" << path << result.error;
                done(false);
                return;
            }
            // The seek comes before run() so that playback continues from the old position. A
            // graph that was not running is not started.
            graph.seek(position);
            if (state == GraphState::Running)
                graph.run();
            // playbin drops a file it cannot recognise without a word; that is not a load.
            GstElement *reopened = playbinOf(graph);
            if (!reopened || textStreams(reopened) <= streamsBefore) {
                qCWarning(lcPlayback) << "subtitles: playbin did not take up" << path;
                done(false);
                return;
            }
            done(true);
        });
}

} // namespace autosubtitles

} // namespace zuv
