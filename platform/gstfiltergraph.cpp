#include "platform/gstfiltergraph.h"

#include "platform/videorenderer.h"

#include "platform/filterplaceholder.h"
#include "platform/gstpipelines.h"
#include "platform/platformlog.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <QUrl>

#include <gst/audio/streamvolume.h>
#include <gst/video/videooverlay.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

namespace zuv {

namespace {

// A pipeline that does not reach NULL in this time is left to finish on its own thread, so a
// stuck source cannot freeze the window.
constexpr auto kTeardownWait = std::chrono::seconds(3);
// After a state change failed, the element's error message may still be on its way.
constexpr auto kFailureTextWait = std::chrono::seconds(1);
// A seek that never reports completion (e.g. on a live source) stops masking the position.
constexpr qint64 kSeekSettleLimit_ms = 3000;

constexpr qint64 kNsPer100ns = 100;

QString errorTextOf(GstMessage *message, QString *details = nullptr) {
    GError *rawError = nullptr;
    gchar *rawDebug = nullptr;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        gst_message_parse_error(message, &rawError, &rawDebug);
    else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING)
        gst_message_parse_warning(message, &rawError, &rawDebug);
    const GErrorPtr error(rawError);
    const GCharPtr debug(rawDebug);
    if (details && debug)
        *details = QString::fromUtf8(debug.get());
    return error ? QString::fromUtf8(error->message) : QString();
}

GstObjectPtr<GstElement> makeElement(const char *factory, const char *name = nullptr) {
    auto element = adoptGstObject(gst_element_factory_make(factory, name));
    if (!element)
        qCWarning(lcPlatform) << "graph: no GStreamer element" << factory;
    return element;
}

// A bin with ghost pads, so that a one-element and a many-element description plug in alike.
GstObjectPtr<GstElement> parseBin(const QString &description, QString *error) {
    GError *rawError = nullptr;
    auto bin = adoptGstObject(
        gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &rawError));
    const GErrorPtr parseError(rawError);
    // A description with recoverable errors (an unknown property) still yields a bin; it is
    // not what was asked for, so it counts as a failure too.
    if (!bin || parseError) {
        if (error) {
            *error = parseError ? QString::fromUtf8(parseError->message)
                                : QStringLiteral("Could not build \"%1\"").arg(description);
        }
        return {};
    }
    return bin;
}

GstObjectPtr<GstElement> syncedFakeSink(const char *name) {
    auto sink = makeElement("fakesink", name);
    if (sink)
        g_object_set(sink.get(), "sync", TRUE, nullptr);
    return sink;
}

bool isFakeSink(GstElement *element) {
    GstElementFactory *factory = gst_element_get_factory(element);
    return factory && g_strcmp0(GST_OBJECT_NAME(factory), "fakesink") == 0;
}

// autoaudiosink falls back to a fakesink of its own (with a warning on every start) when no
// output works; our own fallback says so once, here.
bool binHoldsFakeSink(GstElement *element) {
    if (!GST_IS_BIN(element))
        return isFakeSink(element);
    bool found = false;
    GstIterator *iterator = gst_bin_iterate_recurse(GST_BIN(element));
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(iterator, &item)) {
        case GST_ITERATOR_OK:
            found = found || isFakeSink(GST_ELEMENT(g_value_get_object(&item)));
            g_value_reset(&item);
            break;
        case GST_ITERATOR_RESYNC:
            found = false;
            gst_iterator_resync(iterator);
            break;
        default:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(iterator);
    return found;
}

// Opens the device behind a sink and lets it go again: the only reliable test of whether
// the sink can work here (xvimagesink without XVideo, no sound server...).
bool sinkCanOpen(GstElement *sink, bool rejectFakeFallback) {
    const GstStateChangeReturn result = gst_element_set_state(sink, GST_STATE_READY);
    const bool usable =
        result != GST_STATE_CHANGE_FAILURE && !(rejectFakeFallback && binHoldsFakeSink(sink));
    if (gst_element_set_state(sink, GST_STATE_NULL) == GST_STATE_CHANGE_FAILURE)
        qCWarning(lcPlatform) << "graph: probed sink did not return to NULL";
    return usable;
}

GstObjectPtr<GstElement> forcedSink(const char *variable) {
    const QString description = qEnvironmentVariable(variable).trimmed();
    if (description.isEmpty())
        return {};
    QString error;
    auto sink = parseBin(description, &error);
    if (!sink)
        qCWarning(lcPlatform) << "graph:" << variable << "ignored:" << error;
    return sink;
}

QString uriFor(const QString &path) {
    if (path.contains(QLatin1String("://")))
        return path;
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

GstObjectPtr<GstVideoOverlay> overlayOf(GstElement *pipeline) {
    if (!pipeline || !GST_IS_BIN(pipeline))
        return {};
    GstElement *element = gst_bin_get_by_interface(GST_BIN(pipeline), GST_TYPE_VIDEO_OVERLAY);
    return GstObjectPtr<GstVideoOverlay>(element ? GST_VIDEO_OVERLAY(element) : nullptr);
}

} // namespace

// Shared between the UI thread and GStreamer's threads for one pipeline. The graph clears
// `target` before it lets the pipeline go, so a late message never reaches a dead graph.
struct GstFilterGraph::BusBridge {
    std::mutex mutex;
    std::condition_variable opened;
    GstFilterGraph *target = nullptr;
    quint64 generation = 0;
    WId window = 0;
    bool openDone = false;
    QString openError;
    // Raised by the UI thread before each seek; a completion posted after it belongs to it.
    std::atomic<quint64> seekSerial{0};

    static GstBusSyncReply onSyncMessage(GstBus *, GstMessage *message, gpointer data) {
        return (*static_cast<std::shared_ptr<BusBridge> *>(data))->handle(message);
    }
    static void release(gpointer data) { delete static_cast<std::shared_ptr<BusBridge> *>(data); }

    GstBusSyncReply handle(GstMessage *message) {
        // The sink asks for a window from its streaming thread and needs the answer now.
        {
            std::lock_guard lock(mutex);
            if (answerWindowRequest(message, window))
                return GST_BUS_DROP;
        }

        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR:
        case GST_MESSAGE_ASYNC_DONE: {
            std::lock_guard lock(mutex);
            if (!openDone) {
                openDone = true;
                if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
                    openError = errorTextOf(message);
                opened.notify_all();
            }
            break;
        }
        case GST_MESSAGE_EOS:
        case GST_MESSAGE_WARNING:
        case GST_MESSAGE_DURATION_CHANGED:
            break;
        default:
            return GST_BUS_DROP;
        }

        std::lock_guard lock(mutex);
        if (target) {
            GstFilterGraph *graph = target;
            const quint64 postedGeneration = generation;
            const quint64 postedSerial = seekSerial.load();
            std::shared_ptr<GstMessage> held(gst_message_ref(message),
                                             [](GstMessage *m) { gst_message_unref(m); });
            QMetaObject::invokeMethod(
                graph,
                [graph, postedGeneration, postedSerial, held] {
                    graph->onBusMessage(postedGeneration, postedSerial, held.get());
                },
                Qt::QueuedConnection);
        }
        return GST_BUS_DROP;
    }
};

GstFilterGraph::GstFilterGraph(QObject *parent) : FilterGraph(parent) {
    setObjectName(QStringLiteral("FilterGraph1"));
}

GstFilterGraph::~GstFilterGraph() {
    teardown();
}

void GstFilterGraph::setActive(bool active) {
    if (!active)
        teardown();
    m_active = active;
}

void GstFilterGraph::clearGraph() {
    teardown();
}

bool GstFilterGraph::renderFile(const QString &path, QString *error) {
    teardown();
    auto fail = [error](const QString &text) {
        qCWarning(lcPlatform) << "graph: render failed:" << text;
        if (error)
            *error = text;
        return false;
    };
    if (!m_active)
        return fail(QStringLiteral("The filter graph is not active."));

    auto playbin = makeElement("playbin", "zuvplaybin");
    if (!playbin)
        return fail(QStringLiteral("GStreamer's playbin element is not installed."));
    g_object_set(playbin.get(), "uri", uriFor(path).toUtf8().constData(), nullptr);
    // Deinterlacing is the user's choice, made through the attached deinterlace filters.
    setPlayFlag(playbin.get(), "deinterlace", false);

    if (auto videoSink = createVideoSink())
        g_object_set(playbin.get(), "video-sink", videoSink.get(), nullptr);
    if (m_renderer)
        setPlayFlag(playbin.get(), "soft-colorbalance", false);

    QString problem;
    GstObjectPtr<GstElement> audioSink;
    const QList<FilterPlaceholder *> filters = attachedFilters();
    const auto renderer = std::find_if(filters.begin(), filters.end(), [](FilterPlaceholder *f) {
        return f->role() == FilterPlaceholder::Role::AudioRenderer && f->isBound();
    });
    if (renderer != filters.end()) {
        audioSink = createFilterElement(**renderer, &problem);
        if (!audioSink)
            return fail(problem);
    } else {
        audioSink = createAudioSink();
    }
    if (audioSink)
        g_object_set(playbin.get(), "audio-sink", audioSink.get(), nullptr);

    auto videoFilter = createVideoFilterChain(&problem);
    if (!problem.isEmpty())
        return fail(problem);
    if (videoFilter)
        g_object_set(playbin.get(), "video-filter", videoFilter.get(), nullptr);

    if (!openPipeline(std::move(playbin), &problem))
        return fail(problem);

    gint audioStreams = 0;
    gint videoStreams = 0;
    g_object_get(m_pipeline.get(), "n-audio", &audioStreams, "n-video", &videoStreams, nullptr);
    if (audioStreams + videoStreams == 0) {
        teardown();
        return fail(QStringLiteral("The file has no audio or video stream."));
    }
    return true;
}

bool GstFilterGraph::adoptPipeline(GstObjectPtr<GstElement> pipeline, QString *error) {
    teardown();
    QString problem;
    if (!m_active)
        problem = QStringLiteral("The filter graph is not active.");
    else if (!pipeline)
        problem = QStringLiteral("No pipeline was given.");
    if (problem.isEmpty() && openPipeline(std::move(pipeline), &problem))
        return true;
    qCWarning(lcPlatform) << "graph: hand-built graph failed:" << problem;
    if (error)
        *error = problem;
    return false;
}

bool GstFilterGraph::openPipeline(GstObjectPtr<GstElement> pipeline, QString *error) {
    const GstObjectPtr<GstBus> bus(gst_element_get_bus(pipeline.get()));
    if (!bus) {
        *error = QStringLiteral("The pipeline has no message bus.");
        return false;
    }
    auto bridge = std::make_shared<BusBridge>();
    bridge->target = this;
    bridge->generation = ++m_generation;
    bridge->window = m_window;
    gst_bus_set_sync_handler(bus.get(), &BusBridge::onSyncMessage,
                             new std::shared_ptr<BusBridge>(bridge), &BusBridge::release);

    m_pipeline = std::move(pipeline);
    m_bridge = bridge;
    applyVolume();

    // The lock must not be held here: the sink may post its error from this very thread.
    const GstStateChangeReturn result = gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED);
    QString problem;
    {
        std::unique_lock lock(bridge->mutex);
        const auto doneOpening = [&bridge] { return bridge->openDone; };
        if (result == GST_STATE_CHANGE_FAILURE) {
            bridge->opened.wait_for(lock, kFailureTextWait, doneOpening);
            problem = bridge->openError.isEmpty() ? QStringLiteral("The media could not be opened.")
                                                  : bridge->openError;
        } else if (result == GST_STATE_CHANGE_ASYNC) {
            if (!bridge->opened.wait_for(lock, std::chrono::milliseconds(m_openTimeout_ms),
                                         doneOpening))
                problem = QStringLiteral("Timed out while opening the media.");
            else
                problem = bridge->openError;
        } else {
            // Opened at once; a live source delivers only when running.
            problem = bridge->openError;
        }
    }
    if (!problem.isEmpty()) {
        teardown();
        *error = problem;
        return false;
    }
    // Lets a developer see the graph with GST_DEBUG_DUMP_DOT_DIR set.
    GST_DEBUG_BIN_TO_DOT_FILE_WITH_TS(GST_BIN(m_pipeline.get()), GST_DEBUG_GRAPH_SHOW_ALL,
                                      "zuv-graph");
    m_state = GraphState::Stopped;
    return true;
}

void GstFilterGraph::teardown() {
    ++m_generation;
    m_state = GraphState::Stopped;
    m_rate = 1.0;
    m_seekTarget_100ns.reset();
    m_stop_100ns.reset();
    m_lastPosition_100ns = 0;
    m_duration_100ns = 0;
    if (m_bridge) {
        std::lock_guard lock(m_bridge->mutex);
        m_bridge->target = nullptr;
        m_bridge->window = 0;
    }
    m_bridge.reset();
    if (!m_pipeline)
        return;

    GstElement *pipeline = m_pipeline.release();
    const auto release = [pipeline] {
        if (gst_element_set_state(pipeline, GST_STATE_NULL) == GST_STATE_CHANGE_FAILURE)
            qCWarning(lcPlatform) << "graph: pipeline did not stop cleanly";
        gst_object_unref(pipeline);
    };
    try {
        auto finished = std::make_shared<std::promise<void>>();
        std::future<void> done = finished->get_future();
        std::thread([release, finished] {
            release();
            finished->set_value();
        }).detach();
        if (done.wait_for(kTeardownWait) == std::future_status::timeout)
            qCWarning(lcPlatform) << "graph: pipeline is still stopping; going on without it";
    } catch (const std::system_error &e) {
        qCWarning(lcPlatform) << "graph: no thread for teardown:" << e.what();
        release();
    }
}

bool GstFilterGraph::changeState(GstState target, GraphState logical, const char *what) {
    if (!m_active)
        return false;
    if (m_pipeline && gst_element_set_state(m_pipeline.get(), target) == GST_STATE_CHANGE_FAILURE) {
        qCWarning(lcPlatform) << "graph:" << what << "failed";
        return false;
    }
    m_state = logical;
    return true;
}

bool GstFilterGraph::run() {
    return changeState(GST_STATE_PLAYING, GraphState::Running, "run");
}

bool GstFilterGraph::pause() {
    return changeState(GST_STATE_PAUSED, GraphState::Paused, "pause");
}

// PAUSED keeps the position and the last frame and still accepts seeks, as a stopped graph must.
bool GstFilterGraph::stop() {
    return changeState(GST_STATE_PAUSED, GraphState::Stopped, "stop");
}

void GstFilterGraph::setVolume(int volume) {
    m_volume = std::clamp(volume, 0, MaxVolume);
    applyVolume();
}

void GstFilterGraph::applyVolume() {
    if (!m_pipeline)
        return;
    const double linear = static_cast<double>(m_volume) / MaxVolume;
    GstElement *pipeline = m_pipeline.get();
    if (GST_IS_STREAM_VOLUME(pipeline)) {
        gst_stream_volume_set_volume(GST_STREAM_VOLUME(pipeline), GST_STREAM_VOLUME_FORMAT_LINEAR,
                                     linear);
        return;
    }
    const GstObjectPtr<GstElement> control(
        GST_IS_BIN(pipeline) ? gst_bin_get_by_interface(GST_BIN(pipeline), GST_TYPE_STREAM_VOLUME)
                             : nullptr);
    if (control) {
        gst_stream_volume_set_volume(GST_STREAM_VOLUME(control.get()),
                                     GST_STREAM_VOLUME_FORMAT_LINEAR, linear);
    }
}

qint64 GstFilterGraph::currentPosition_100ns() const {
    if (!m_pipeline)
        return 0;
    if (m_seekTarget_100ns && m_seekClock.elapsed() < kSeekSettleLimit_ms)
        return *m_seekTarget_100ns;
    gint64 position_ns = 0;
    if (gst_element_query_position(m_pipeline.get(), GST_FORMAT_TIME, &position_ns) &&
        position_ns >= 0)
        m_lastPosition_100ns = position_ns / kNsPer100ns;
    return m_lastPosition_100ns;
}

qint64 GstFilterGraph::duration_100ns() const {
    if (!m_pipeline)
        return 0;
    gint64 duration_ns = 0;
    if (m_duration_100ns <= 0 &&
        gst_element_query_duration(m_pipeline.get(), GST_FORMAT_TIME, &duration_ns) &&
        duration_ns > 0)
        m_duration_100ns = duration_ns / kNsPer100ns;
    return m_duration_100ns;
}

qint64 GstFilterGraph::stopPosition_100ns() const {
    return m_stop_100ns ? *m_stop_100ns : duration_100ns();
}

bool GstFilterGraph::seekPipeline(double rate, qint64 current_100ns,
                                  std::optional<qint64> stop_100ns) {
    if (!m_pipeline || !m_bridge)
        return false;
    m_bridge->seekSerial.fetch_add(1);
    const bool sent = gst_element_seek(
        m_pipeline.get(), rate, GST_FORMAT_TIME,
        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
        current_100ns * kNsPer100ns, stop_100ns ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE,
        stop_100ns ? *stop_100ns * kNsPer100ns : static_cast<gint64>(GST_CLOCK_TIME_NONE));
    if (!sent) {
        qCWarning(lcPlatform) << "graph: seek to" << current_100ns << "at rate" << rate
                              << "refused";
        return false;
    }
    m_seekTarget_100ns = current_100ns;
    m_seekClock.start();
    m_lastPosition_100ns = current_100ns;
    return true;
}

bool GstFilterGraph::setPositions(qint64 current_100ns, std::optional<qint64> stop_100ns) {
    qint64 target = std::max<qint64>(0, current_100ns);
    const qint64 duration = duration_100ns();
    if (duration > 0)
        target = std::min(target, duration);
    if (!seekPipeline(m_rate, target, stop_100ns))
        return false;
    if (stop_100ns)
        m_stop_100ns = stop_100ns;
    return true;
}

bool GstFilterGraph::setRate(double rate) {
    if (!(rate > 0.0) || !std::isfinite(rate))
        return false;
    if (!seekPipeline(rate, currentPosition_100ns(), std::nullopt))
        return false;
    m_rate = rate;
    return true;
}

void GstFilterGraph::setVideoWindow(WId window) {
    m_window = window;
    if (m_bridge) {
        std::lock_guard lock(m_bridge->mutex);
        m_bridge->window = window;
    }
    if (window == 0)
        return;
    if (auto overlay = overlayOf(m_pipeline.get())) {
        gst_video_overlay_handle_events(overlay.get(), FALSE);
        gst_video_overlay_set_window_handle(overlay.get(), static_cast<guintptr>(window));
        gst_video_overlay_expose(overlay.get());
    }
}

void GstFilterGraph::refreshVideoWindow() {
    if (auto overlay = overlayOf(m_pipeline.get()))
        gst_video_overlay_expose(overlay.get());
}

void GstFilterGraph::onBusMessage(quint64 generation, quint64 seekSerial, GstMessage *message) {
    if (generation != m_generation)
        return;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        emit graphComplete();
        break;
    case GST_MESSAGE_ERROR: {
        QString details;
        const QString text = errorTextOf(message, &details);
        qCWarning(lcPlatform) << "graph: error from" << GST_OBJECT_NAME(GST_MESSAGE_SRC(message))
                              << text << details;
        emit graphError(text);
        break;
    }
    case GST_MESSAGE_WARNING: {
        QString details;
        const QString text = errorTextOf(message, &details);
        qCInfo(lcPlatform) << "graph: warning:" << text << details;
        break;
    }
    case GST_MESSAGE_ASYNC_DONE:
        if (m_bridge && seekSerial == m_bridge->seekSerial.load())
            m_seekTarget_100ns.reset();
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        m_duration_100ns = 0;
        break;
    default:
        break;
    }
}

void GstFilterGraph::setVideoRenderer(VideoRenderer *renderer) {
    m_renderer = renderer;
}

GstObjectPtr<GstElement> GstFilterGraph::createVideoSink() const {
    auto output = createVideoOutput();
    if (!m_renderer || !output)
        return output;
    if (GstElement *wrapped = m_renderer->wrapSink(output.get()))
        return adoptGstObject(wrapped);
    return output;
}

GstObjectPtr<GstElement> GstFilterGraph::createVideoOutput() const {
    if (auto forced = forcedSink("ZUVPLAYER_VIDEO_SINK"))
        return forced;

    const QString platform = QGuiApplication::platformName();
    QList<const char *> candidates;
    if (platform == QLatin1String("xcb"))
        candidates = {"xvimagesink", "ximagesink"};
    else if (platform.startsWith(QLatin1String("wayland")))
        candidates = {"waylandsink", "glimagesink"};
    for (const char *factory : candidates) {
        auto sink = makeElement(factory);
        if (sink && sinkCanOpen(sink.get(), false))
            return sink;
        qCInfo(lcPlatform) << "graph: video sink" << factory << "cannot draw here; trying the next";
    }
    // No display to draw on (offscreen tests, a console): frames still pass at the clock's pace
    // so that positions advance as on screen.
    return syncedFakeSink("zuvvideosink");
}

GstObjectPtr<GstElement> GstFilterGraph::createAudioSink() const {
    if (auto forced = forcedSink("ZUVPLAYER_AUDIO_SINK"))
        return forced;
    auto sink = makeElement("autoaudiosink");
    if (sink && sinkCanOpen(sink.get(), true))
        return sink;
    static std::atomic_flag told;
    if (!told.test_and_set())
        qCInfo(lcPlatform) << "graph: no sound output; audio is played to a silent clock sink";
    return syncedFakeSink("zuvaudiosink");
}

GstObjectPtr<GstElement> GstFilterGraph::createFilterElement(const FilterPlaceholder &filter,
                                                             QString *error) {
    if (!filter.isBound()) {
        if (error)
            *error = QStringLiteral("%1 is not bound to a filter.").arg(filter.name());
        return {};
    }
    return parseBin(filter.description(), error);
}

GstObjectPtr<GstElement> GstFilterGraph::createVideoFilterChain(QString *error) const {
    QStringList stages;
    for (FilterPlaceholder *filter : attachedFilters()) {
        // Filters differ in the pixel formats they take; a converter in front of each keeps
        // any order of them linkable.
        if (filter->role() == FilterPlaceholder::Role::VideoTransform && filter->isBound())
            stages << QStringLiteral("videoconvert ! %1").arg(filter->description());
    }
    if (stages.isEmpty())
        return {};
    return parseBin(stages.join(QLatin1String(" ! ")), error);
}

} // namespace zuv
