#include "playback/customgraph.h"

#include "platform/gstpipelines.h"
#include "platform/localpath.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <gst/gst.h>

#include <functional>
#include <memory>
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

GstElement *make(const char *factory, const char *name = nullptr) {
    GstElement *element = gst_element_factory_make(factory, name);
    if (!element)
        qCWarning(lcPlayback) << "custom graph: no GStreamer element" << factory;
    return element;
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
    return plugPadIntoChain(b.pipeline, pad, chain, extra, [&extra, overlay] {
        return extra.size() != 2 || (gst_element_link(extra[0], extra[1]) &&
                                     gst_element_link_pads(extra[1], "src", overlay, "text_sink"));
    });
}

bool plugAudio(Branches &b, GstPad *pad) {
    const QList<GstElement *> chain{make("queue"), make("audioconvert"), make("audioresample"),
                                    make("volume"), b.audioSink.release()};
    return plugPadIntoChain(b.pipeline, pad, chain);
}

void onPadAdded(GstElement *demuxer, GstPad *pad, gpointer data) {
    auto &b = *static_cast<Branches *>(data);
    const PadMedia media = padMedia(pad);
    std::lock_guard lock(b.mutex);
    bool ok = true;
    if (media == PadMedia::Video && !b.videoLinked) {
        b.videoLinked = true;
        ok = plugVideo(b, pad);
    } else if (media == PadMedia::Audio && !b.audioLinked) {
        b.audioLinked = true;
        ok = plugAudio(b, pad);
    }
    if (!ok) {
        postElementError(demuxer, QStringLiteral("The %1 stream could not be rendered.")
                                      .arg(media == PadMedia::Video ? QStringLiteral("video")
                                                                    : QStringLiteral("audio")));
    }
}

void onNoMorePads(GstElement *demuxer, gpointer data) {
    auto &b = *static_cast<Branches *>(data);
    std::lock_guard lock(b.mutex);
    if (!b.videoLinked && !b.audioLinked)
        postElementError(demuxer, QStringLiteral("The file has no audio or video stream."));
}

} // namespace

void renderCustomGraph(FilterGraph &graph, const CustomGraphPlan &plan, QObject *context,
                       OpenDone done) {
    // A part that cannot be made fails the rendering the way a failed open does: the graph is
    // empty and the continuation hears of it from the event loop.
    const auto fail = [&graph, context, &done](const QString &text) {
        graph.clearGraph();
        QPointer<QObject> guard(context);
        QTimer::singleShot(0, &graph,
                           [guard, hasContext = context != nullptr, text, done = std::move(done)] {
                               if ((hasContext && !guard) || !done)
                                   return;
                               OpenResult result;
                               result.error = text;
                               done(result);
                           });
    };
    auto pipeline = adoptGstObject(gst_pipeline_new("zuvcustom"));
    GstElement *source = make("filesrc", "FileSource");
    GstElement *demuxer = make("decodebin", "demuxer");
    if (!pipeline || !source || !demuxer) {
        if (source)
            gst_object_unref(gst_object_ref_sink(source));
        if (demuxer)
            gst_object_unref(gst_object_ref_sink(demuxer));
        return fail(QStringLiteral("GStreamer's file source or decoder is not installed."));
    }
    g_object_set(source, "location", encodeLocalPath(plan.file).constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline.get()), source, demuxer, nullptr);
    if (!gst_element_link(source, demuxer))
        return fail(QStringLiteral("The file source could not be linked."));

    QString error;
    auto branches = std::make_unique<Branches>();
    branches->pipeline = pipeline.get();
    branches->videoSink = graph.createVideoSink();
    branches->audioSink = plan.audioRenderer.isEmpty() ? graph.createAudioSink()
                                                       : parseBin(plan.audioRenderer, &error);
    if (plan.deinterlace)
        branches->deinterlacer = parseBin(plan.deinterlacer, &error);
    branches->carriesSubtitles = plan.carriesSubtitles();
    branches->subtitleFile = encodeLocalPath(plan.subtitleFile);
    branches->subtitlesHidden = plan.subtitlesHidden;
    if (!branches->videoSink || !branches->audioSink ||
        (plan.deinterlace && !branches->deinterlacer))
        return fail(error.isEmpty() ? QStringLiteral("The renderers could not be made.") : error);
    // The demuxer owns the handler's data and frees it with its last signal connection.
    Branches *data = branches.release();
    g_signal_connect_data(demuxer, "pad-added", G_CALLBACK(onPadAdded), data, &Branches::destroy,
                          GConnectFlags(0));
    g_signal_connect(demuxer, "no-more-pads", G_CALLBACK(onNoMorePads), data);
    graph.adoptPipeline(std::move(pipeline), context, std::move(done), AdoptOptions{0, true});
}

} // namespace zuv
