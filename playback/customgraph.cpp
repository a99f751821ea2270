#include "playback/customgraph.h"

#include "platform/gstfiltergraph.h"

#include <QLoggingCategory>

#include <gst/gst.h>

#include <functional>
#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcPlayback)

namespace zuv {

namespace {

// What the demuxer's pad handler needs; it runs on a streaming thread, so everything it touches
// was made beforehand on the UI thread or is guarded here.
struct Branches {
    std::mutex mutex;
    GstElement *pipeline = nullptr; // owns the demuxer that calls back, so it outlives the calls
    GstObjectPtr<GstElement> videoSink;
    GstObjectPtr<GstElement> audioSink;
    GstObjectPtr<GstElement> deinterlacer;
    bool carriesSubtitles = false;
    QByteArray subtitleFile;
    bool subtitlesHidden = false;
    bool videoLinked = false;
    bool audioLinked = false;

    static void destroy(gpointer data, GClosure *) { delete static_cast<Branches *>(data); }
};

void postError(GstElement *source, const QString &text) {
    GError *error =
        g_error_new_literal(GST_CORE_ERROR, GST_CORE_ERROR_NEGOTIATION, text.toUtf8().constData());
    gst_element_post_message(source, gst_message_new_error(GST_OBJECT(source), error, nullptr));
    g_error_free(error);
}

GstElement *make(const char *factory, const char *name = nullptr) {
    GstElement *element = gst_element_factory_make(factory, name);
    if (!element)
        qCWarning(lcPlayback) << "custom graph: no GStreamer element" << factory;
    return element;
}

// Adds the chain to the pipeline, links it in order, brings it to the pipeline's state and
// links the demuxer's pad to its head.
// Side branches (the subtitle source) are linked by linkExtra before anything starts to flow.
bool plugChain(GstElement *pipeline, GstPad *pad, const QList<GstElement *> &chain,
               const QList<GstElement *> &extra, const std::function<bool()> &linkExtra = {}) {
    for (GstElement *element : chain + extra) {
        if (!element) {
            for (GstElement *other : chain + extra)
                if (other && !gst_object_has_as_parent(GST_OBJECT(other), GST_OBJECT(pipeline)))
                    gst_object_unref(gst_object_ref_sink(other));
            return false;
        }
    }
    for (GstElement *element : chain + extra)
        gst_bin_add(GST_BIN(pipeline), element);
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        if (!gst_element_link(chain[i], chain[i + 1]))
            return false;
    if (linkExtra && !linkExtra())
        return false;
    for (GstElement *element : chain + extra)
        gst_element_sync_state_with_parent(element);
    GstPad *head = gst_element_get_static_pad(chain.first(), "sink");
    const bool linked = head && GST_PAD_LINK_SUCCESSFUL(gst_pad_link(pad, head));
    if (head)
        gst_object_unref(head);
    return linked;
}

bool plugVideo(Branches &b, GstPad *pad) {
    QList<GstElement *> chain{make("queue"), make("videoconvert")};
    QList<GstElement *> extra;
    if (b.deinterlacer) {
        chain << b.deinterlacer.release() << make("videoconvert");
    } else if (b.carriesSubtitles) {
        GstElement *overlay = make("textoverlay", "vobsubfilter");
        if (overlay) {
            // A subtitle stream that stalls must never hold the picture up.
            g_object_set(overlay, "wait-text", FALSE, "silent", b.subtitlesHidden ? TRUE : FALSE,
                         nullptr);
        }
        chain << overlay << make("videoconvert");
        if (!b.subtitleFile.isEmpty()) {
            GstElement *source = make("filesrc");
            if (source)
                g_object_set(source, "location", b.subtitleFile.constData(), nullptr);
            extra << source << make("subparse");
        }
    }
    chain << b.videoSink.release();
    GstElement *overlay = chain.at(2);
    return plugChain(b.pipeline, pad, chain, extra, [&extra, overlay] {
        return extra.size() != 2 || (gst_element_link(extra[0], extra[1]) &&
                                     gst_element_link_pads(extra[1], "src", overlay, "text_sink"));
    });
}

bool plugAudio(Branches &b, GstPad *pad) {
    const QList<GstElement *> chain{make("queue"), make("audioconvert"), make("audioresample"),
                                    make("volume"), b.audioSink.release()};
    return plugChain(b.pipeline, pad, chain, {});
}

void onPadAdded(GstElement *demuxer, GstPad *pad, gpointer data) {
    auto &b = *static_cast<Branches *>(data);
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const QByteArray media =
        caps && !gst_caps_is_empty(caps)
            ? QByteArray(gst_structure_get_name(gst_caps_get_structure(caps, 0)))
            : QByteArray();
    if (caps)
        gst_caps_unref(caps);

    std::lock_guard lock(b.mutex);
    bool ok = true;
    if (media.startsWith("video/") && !b.videoLinked) {
        b.videoLinked = true;
        ok = plugVideo(b, pad);
    } else if (media.startsWith("audio/") && !b.audioLinked) {
        b.audioLinked = true;
        ok = plugAudio(b, pad);
    }
    if (!ok)
        postError(
            demuxer,
            QStringLiteral("The %1 stream could not be rendered.").arg(QString::fromLatin1(media)));
}

void onNoMorePads(GstElement *demuxer, gpointer data) {
    auto &b = *static_cast<Branches *>(data);
    std::lock_guard lock(b.mutex);
    if (!b.videoLinked && !b.audioLinked)
        postError(demuxer, QStringLiteral("The file has no audio or video stream."));
}

GstObjectPtr<GstElement> parseBin(const QString &description, QString *error) {
    GError *raw = nullptr;
    auto bin = adoptGstObject(
        gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &raw));
    const GErrorPtr parseError(raw);
    if (!bin || parseError) {
        *error = parseError ? QString::fromUtf8(parseError->message)
                            : QStringLiteral("Could not build \"%1\"").arg(description);
        return {};
    }
    return bin;
}

} // namespace

bool renderCustomGraph(FilterGraph &graph, const CustomGraphPlan &plan, QString *error) {
    auto *gstGraph = dynamic_cast<GstFilterGraph *>(&graph);
    if (!gstGraph) {
        *error = QStringLiteral("This graph cannot be built by hand.");
        return false;
    }
    auto pipeline = adoptGstObject(gst_pipeline_new("zuvcustom"));
    GstElement *source = make("filesrc", "FileSource");
    GstElement *demuxer = make("decodebin", "demuxer");
    if (!pipeline || !source || !demuxer) {
        if (source)
            gst_object_unref(gst_object_ref_sink(source));
        if (demuxer)
            gst_object_unref(gst_object_ref_sink(demuxer));
        *error = QStringLiteral("GStreamer's file source or decoder is not installed.");
        return false;
    }
    g_object_set(source, "location", plan.file.toUtf8().constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline.get()), source, demuxer, nullptr);
    if (!gst_element_link(source, demuxer)) {
        *error = QStringLiteral("The file source could not be linked.");
        return false;
    }

    auto branches = new Branches;
    branches->pipeline = pipeline.get();
    branches->videoSink = gstGraph->createVideoSink();
    branches->audioSink = plan.audioRenderer.isEmpty() ? gstGraph->createAudioSink()
                                                       : parseBin(plan.audioRenderer, error);
    if (plan.deinterlace)
        branches->deinterlacer = parseBin(plan.deinterlacer, error);
    branches->carriesSubtitles = plan.carriesSubtitles();
    branches->subtitleFile = plan.subtitleFile.toUtf8();
    branches->subtitlesHidden = plan.subtitlesHidden;
    if (!branches->videoSink || !branches->audioSink ||
        (plan.deinterlace && !branches->deinterlacer)) {
        if (error->isEmpty())
            *error = QStringLiteral("The renderers could not be made.");
        delete branches;
        return false;
    }
    // The demuxer owns the handler's data and frees it with its last signal connection.
    g_signal_connect_data(demuxer, "pad-added", G_CALLBACK(onPadAdded), branches,
                          &Branches::destroy, GConnectFlags(0));
    g_signal_connect(demuxer, "no-more-pads", G_CALLBACK(onNoMorePads), branches);
    return gstGraph->adoptPipeline(std::move(pipeline), error);
}

} // namespace zuv
