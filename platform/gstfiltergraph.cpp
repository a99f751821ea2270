#include "platform/gstfiltergraph.h"

#include "platform/videorenderer.h"

#include "platform/decoderthreads.h"
#include "platform/filterplaceholder.h"
#include "platform/gstpipelines.h"
#include "platform/gstsinkchooser.h"
#include "platform/localpath.h"
#include "platform/missingplugins.h"
#include "platform/platformlog.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <QUrl>

#include <gst/audio/streamvolume.h>
#include <gst/video/videooverlay.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace zuv {

namespace {

// After a state change failed, the element's error message may still be on its way.
constexpr int kFailureTextWait_ms = 1000;
// A seek that never reports completion (e.g. on a live source) stops masking the position.
constexpr qint64 kSeekSettleLimit_ms = 3000;

constexpr qint64 kNsPer100ns = 100;

GstObjectPtr<GstElement> makeElement(const char *factory, const char *name = nullptr) {
    auto element = adoptGstObject(gst_element_factory_make(factory, name));
    if (!element) {
        const GstObjectPtr<GstElementFactory> known(gst_element_factory_find(factory));
        if (known) {
            qCWarning(lcPlatform) << "graph: the GStreamer element" << factory << "cannot be made";
        } else {
            qCWarning(lcPlatform).noquote()
                << "graph:" << missingElementText(QString::fromLatin1(factory));
            requestMissingElement(QString::fromLatin1(factory));
        }
    }
    return element;
}

GstObjectPtr<GstElement> syncedFakeSink(const char *name) {
    auto sink = makeElement("fakesink", name);
    if (sink)
        g_object_set(sink.get(), "sync", TRUE, nullptr);
    return sink;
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

// A local path becomes a file URI built from its bytes, whatever characters it holds; only
// text that is not a path and starts with a scheme is taken as a URI as it is.
QByteArray uriFor(const QString &path) {
    if (!path.startsWith(QLatin1Char('/')) && looksLikeUri(path))
        return path.toUtf8();
    return fileUriFromPath(path);
}

// A reference for a task on the state worker; the task lets it go when done.
std::shared_ptr<GstElement> sharedRef(GstElement *element) {
    return std::shared_ptr<GstElement>(static_cast<GstElement *>(gst_object_ref(element)),
                                       [](GstElement *held) { gst_object_unref(held); });
}

// Asked of the pipeline at once (a query takes no stream lock): a stream that says it cannot
// seek is refused before the seek is handed to the worker, so callers still learn it at once.
bool refusesSeeks(GstElement *pipeline) {
    GstMiniObjectPtr<GstQuery> query(gst_query_new_seeking(GST_FORMAT_TIME));
    if (!query || !gst_element_query(pipeline, query.get()))
        return false; // no answer: the seek itself tells
    gboolean seekable = TRUE;
    gst_query_parse_seeking(query.get(), nullptr, &seekable, nullptr, nullptr);
    return !seekable;
}

GstObjectPtr<GstVideoOverlay> overlayOf(GstElement *pipeline) {
    if (!pipeline || !GST_IS_BIN(pipeline))
        return {};
    GstElement *element = gst_bin_get_by_interface(GST_BIN(pipeline), GST_TYPE_VIDEO_OVERLAY);
    return GstObjectPtr<GstVideoOverlay>(element ? GST_VIDEO_OVERLAY(element) : nullptr);
}

} // namespace

GstFilterGraph::GstFilterGraph(QObject *parent) : FilterGraph(parent) {
    setObjectName(QStringLiteral("FilterGraph1"));
    m_openDeadline.setSingleShot(true);
    connect(&m_openDeadline, &QTimer::timeout, this, &GstFilterGraph::onOpenDeadline);
    m_refusalWait.setSingleShot(true);
    connect(&m_refusalWait, &QTimer::timeout, this, &GstFilterGraph::onRefusalWait);
    connect(&m_bridge, &GstBusBridge::received, this, &GstFilterGraph::onBusEvent);
}

// The pipeline goes to NULL on the state worker; the worker's thread outlives the graph.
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

void GstFilterGraph::renderFile(const QString &path, QObject *context, OpenDone done) {
    teardown();
    if (!m_active)
        return failSoon(context, std::move(done),
                        QStringLiteral("The filter graph is not active."));

    auto playbin = makeElement("playbin", "zuvplaybin");
    if (!playbin) {
        return failSoon(context, std::move(done),
                        QStringLiteral("GStreamer's playbin element is not installed."));
    }
    g_object_set(playbin.get(), "uri", uriFor(path).constData(), nullptr);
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
            return failSoon(context, std::move(done), problem);
    } else {
        audioSink = createAudioSink();
    }
    if (audioSink)
        g_object_set(playbin.get(), "audio-sink", audioSink.get(), nullptr);

    auto videoFilter = createVideoFilterChain(&problem);
    if (!problem.isEmpty())
        return failSoon(context, std::move(done), problem);
    if (videoFilter)
        g_object_set(playbin.get(), "video-filter", videoFilter.get(), nullptr);

    startOpen(std::move(playbin), context, std::move(done), m_openTimeout_ms, true, false);
}

void GstFilterGraph::adoptPipeline(GstObjectPtr<GstElement> pipeline, QObject *context,
                                   OpenDone done, AdoptOptions options) {
    teardown();
    if (!m_active)
        return failSoon(context, std::move(done),
                        QStringLiteral("The filter graph is not active."));
    if (!pipeline)
        return failSoon(context, std::move(done), QStringLiteral("No pipeline was given."));
    startOpen(std::move(pipeline), context, std::move(done),
              options.openTimeout_ms > 0 ? options.openTimeout_ms : m_openTimeout_ms, false,
              options.awaitPreroll);
}

void GstFilterGraph::reopenPipeline(std::function<void(GstElement *)> whileReady, QObject *context,
                                    OpenDone done) {
    if (!m_pipeline || m_open) {
        // Refused without touching the open under way; a rebuilt graph drops the answer.
        const quint64 generation = m_bridge.generation();
        QPointer<QObject> guard(context);
        const bool hasContext = context != nullptr;
        QTimer::singleShot(0, this, [this, generation, guard, hasContext, done = std::move(done)] {
            if (generation != m_bridge.generation() || (hasContext && !guard) || !done)
                return;
            OpenResult result;
            result.error = m_pipeline ? QStringLiteral("The graph is still opening.")
                                      : QStringLiteral("The graph is empty.");
            done(result);
        });
        return;
    }
    PendingOpen &open = beginPending(context, std::move(done));
    open.serial = m_bridge.bumpSerial();
    m_seekTarget_100ns.reset();
    m_state = GraphState::Stopped;
    m_openDeadline.start(m_openTimeout_ms);
    m_worker.post([pipeline = sharedRef(m_pipeline.get()), link = m_bridge.link(),
                   whileReady = std::move(whileReady)]() mutable {
        if (setElementState(pipeline.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
            link.reportStateChange(GST_STATE_CHANGE_FAILURE);
            return;
        }
        if (whileReady)
            whileReady(pipeline.get());
        link.reportStateChange(setElementState(pipeline.get(), GST_STATE_PAUSED));
    });
}

GstFilterGraph::PendingOpen &GstFilterGraph::beginPending(QObject *context, OpenDone done) {
    // From a value: Clang decides whether the nested struct is default-constructible where the
    // optional is declared, before it has read the struct's member initialisers.
    m_open.emplace(PendingOpen{});
    m_open->id = ++m_openId;
    m_open->context = context;
    m_open->hasContext = context != nullptr;
    m_open->done = std::move(done);
    return *m_open;
}

void GstFilterGraph::startOpen(GstObjectPtr<GstElement> pipeline, QObject *context, OpenDone done,
                               int timeout_ms, bool checkStreams, bool awaitPreroll) {
    if (m_bridge.watch(pipeline.get(), m_window) == 0) {
        return failSoon(context, std::move(done),
                        QStringLiteral("The pipeline has no message bus."));
    }
    m_pipeline = std::move(pipeline);
    limitDecoderThreads(m_pipeline.get());
    applyVolume();
    PendingOpen &open = beginPending(context, std::move(done));
    open.checkStreams = checkStreams;
    open.awaitPreroll = awaitPreroll;
    open.serial = m_bridge.bumpSerial();
    m_openDeadline.start(timeout_ms);
    // Behind the previous pipeline's way to NULL on the same worker: a device it held is free.
    m_worker.post([pipeline = sharedRef(m_pipeline.get()), link = m_bridge.link()]() mutable {
        link.reportStateChange(setElementState(pipeline.get(), GST_STATE_PAUSED));
    });
}

// Reported from the event loop, so that every outcome reaches its continuation the same way
// and a newer open drops it.
void GstFilterGraph::failSoon(QObject *context, OpenDone done, const QString &text) {
    const quint64 id = beginPending(context, std::move(done)).id;
    QTimer::singleShot(0, this, [this, id, text] {
        if (!m_open || m_open->id != id)
            return;
        OpenResult result;
        result.error = text;
        finishOpen(result);
    });
}

void GstFilterGraph::onOpenDeadline() {
    if (!m_open)
        return;
    OpenResult result;
    if (m_open->changeFailed) {
        result.error = QStringLiteral("The media could not be opened.");
    } else {
        result.error = QStringLiteral("Timed out while opening the media.");
        result.timedOut = true;
    }
    finishOpen(result);
}

int playedStreamCount(GstElement *pipeline) {
    if (!pipeline || !g_object_class_find_property(G_OBJECT_GET_CLASS(pipeline), "n-text"))
        return -1;
    gint audioStreams = 0;
    gint videoStreams = 0;
    gint textStreams = 0;
    g_object_get(pipeline, "n-audio", &audioStreams, "n-video", &videoStreams, "n-text",
                 &textStreams, nullptr);
    return audioStreams + videoStreams + textStreams;
}

void GstFilterGraph::finishOpen(OpenResult result) {
    if (!m_open)
        return;
    PendingOpen open = std::move(*m_open);
    m_open.reset();
    m_openDeadline.stop();
    result.missingPlugin = open.missingPlugin;

    if (result.opened() && open.checkStreams && m_pipeline) {
        gint audioStreams = 0;
        gint videoStreams = 0;
        g_object_get(m_pipeline.get(), "n-audio", &audioStreams, "n-video", &videoStreams, nullptr);
        if (audioStreams + videoStreams == 0)
            result.error = QStringLiteral("The file has no audio or video stream.");
    }
    if (!result.opened()) {
        // The message alone is often GStreamer's generic one; its domain, code and debug text
        // say which element failed and why.
        qCWarning(lcPlatform).noquote()
            << "graph: open failed:" << result.error
            << (result.domain ? QStringLiteral("(%1 %2)")
                                    .arg(QString::fromUtf8(g_quark_to_string(result.domain)))
                                    .arg(result.code)
                              : QString())
            << (result.source.isEmpty() ? QString() : QStringLiteral("from ") + result.source)
            << (result.details.isEmpty() ? QString() : QStringLiteral("- ") + result.details);
        teardown();
    } else if (m_pipeline) {
        // Lets a developer see the graph with GST_DEBUG_DUMP_DOT_DIR set.
        GST_DEBUG_BIN_TO_DOT_FILE_WITH_TS(GST_BIN(m_pipeline.get()), GST_DEBUG_GRAPH_SHOW_ALL,
                                          "zuv-graph");
        m_state = GraphState::Stopped;
        if (open.wanted)
            changeState(open.wanted->first, open.wanted->second, "the state asked while opening");
    }
    if (open.done && (!open.hasContext || open.context))
        open.done(result);
}

void GstFilterGraph::teardown() {
    m_open.reset();
    m_openDeadline.stop();
    m_refusalWait.stop();
    m_work.clear();
    m_state = GraphState::Stopped;
    m_rate = 1.0;
    m_rateBefore.reset();
    m_seekTarget_100ns.reset();
    m_stop_100ns.reset();
    m_lastPosition_100ns = 0;
    m_duration_100ns = 0;
    m_bridge.detach();
    if (!m_pipeline)
        return;
    // Owned by the task from here; it lets the pipeline go once it has reached NULL.
    std::shared_ptr<GstElement> pipeline(m_pipeline.release(),
                                         [](GstElement *held) { gst_object_unref(held); });
    m_worker.post([pipeline] {
        if (setElementState(pipeline.get(), GST_STATE_NULL) == GST_STATE_CHANGE_FAILURE)
            qCWarning(lcPlatform) << "graph: pipeline did not stop cleanly";
    });
}

bool GstFilterGraph::changeState(GstState target, GraphState logical, const char *what) {
    if (!m_active)
        return false;
    m_state = logical;
    // The state lock is the worker's until the open reports; the change waits for it.
    if (m_open) {
        m_open->wanted = std::pair{target, logical};
        return true;
    }
    if (!m_pipeline)
        return true;
    const quint64 request = ++m_requests;
    m_worker.post([pipeline = sharedRef(m_pipeline.get()), link = m_bridge.link(), target, what,
                   request]() mutable {
        if (setElementState(pipeline.get(), target) != GST_STATE_CHANGE_FAILURE)
            return;
        BusEvent event;
        event.kind = BusEvent::Kind::StateRefused;
        event.text = QString::fromLatin1(what);
        event.request = request;
        link.post(std::move(event));
    });
    return true;
}

bool GstFilterGraph::postToPipeline(PipelineWork work, QObject *context,
                                    std::function<void(bool)> done) {
    if (!m_pipeline || m_open || !work)
        return false;
    const quint64 request = ++m_requests;
    if (done)
        m_work[request] = PendingWork{context, context != nullptr, std::move(done)};
    m_worker.post([pipeline = sharedRef(m_pipeline.get()), link = m_bridge.link(),
                   work = std::move(work), request]() mutable {
        BusEvent event;
        event.kind = BusEvent::Kind::WorkDone;
        event.succeeded = work(pipeline.get());
        event.request = request;
        link.post(std::move(event));
    });
    return true;
}

void GstFilterGraph::onRefusalWait() {
    const QString text = m_refusedRequest == QLatin1String("run")
                             ? QStringLiteral("The media could not be played.")
                             : QStringLiteral("The media could not be paused.");
    emit graphError(text,
                    m_pipeline ? QString::fromUtf8(GST_OBJECT_NAME(m_pipeline.get())) : QString());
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
    // Before the open reports, the pipeline has no position to seek from.
    if (!m_pipeline || m_open)
        return false;
    if (refusesSeeks(m_pipeline.get())) {
        qCInfo(lcPlatform) << "graph: the stream cannot seek; seek to" << current_100ns
                           << "refused";
        return false;
    }
    const quint64 serial = m_bridge.bumpSerial();
    *m_latestSeek = serial;
    // A flushing seek waits for the streaming threads to stop, which a source stuck in a device
    // or the network can make long.
    m_worker.post([pipeline = sharedRef(m_pipeline.get()), link = m_bridge.link(), rate,
                   current_100ns, stop_100ns, serial, latest = m_latestSeek]() mutable {
        // Keys held down ask faster than a seek completes: a newer seek takes the place (and
        // the rate) of one still waiting, unless that one also set a stop.
        if (!stop_100ns && latest->load() != serial)
            return;
        assertNotUiThread("a seek");
        const bool sent = gst_element_seek(
            pipeline.get(), rate, GST_FORMAT_TIME,
            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
            GST_SEEK_TYPE_SET, current_100ns * kNsPer100ns,
            stop_100ns ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE,
            stop_100ns ? *stop_100ns * kNsPer100ns : static_cast<gint64>(GST_CLOCK_TIME_NONE));
        if (sent)
            return;
        BusEvent event;
        event.kind = BusEvent::Kind::SeekRefused;
        event.text = QStringLiteral("seek to %1 at rate %2").arg(current_100ns).arg(rate);
        event.request = serial;
        link.post(std::move(event));
    });
    m_seekTarget_100ns = current_100ns;
    m_seekSerial = serial;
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
    m_rateBefore = std::pair{m_seekSerial, m_rate};
    m_rate = rate;
    return true;
}

void GstFilterGraph::setVideoWindow(WId window) {
    m_window = window;
    m_bridge.setWindow(window);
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

void GstFilterGraph::onBusEvent(const BusEvent &event) {
    switch (event.kind) {
    case BusEvent::Kind::Opened:
        if (m_open) {
            if (event.serial >= m_open->serial && !(event.immediate && m_open->awaitPreroll)) {
                OpenResult result;
                result.live = event.live;
                finishOpen(result);
            }
        } else if (event.serial == m_seekSerial) {
            m_seekTarget_100ns.reset();
        }
        break;
    case BusEvent::Kind::ChangeFailed:
        if (m_open && !m_open->changeFailed) {
            m_open->changeFailed = true;
            m_openDeadline.start(kFailureTextWait_ms);
        }
        break;
    case BusEvent::Kind::Error:
        qCWarning(lcPlatform) << "graph: error from" << event.source << event.text << event.details;
        if (m_open) {
            OpenResult result;
            result.error = event.text;
            result.domain = event.domain;
            result.code = event.code;
            result.source = event.source;
            result.details = event.details;
            finishOpen(result);
        } else {
            // This is the reason of a state change that fails after it.
            m_errorAtRequest = m_requests;
            m_refusalWait.stop();
            emit graphError(event.text, event.source);
        }
        break;
    case BusEvent::Kind::StateRefused:
        qCWarning(lcPlatform).noquote() << "graph:" << event.text << "failed";
        // An open under way (a reopen) takes the pipeline to a state of its own.
        if (m_open)
            break;
        if (m_errorAtRequest < event.request) {
            m_refusedRequest = event.text;
            m_refusalWait.start(kFailureTextWait_ms);
        }
        emit stateRefused(event.text == QLatin1String("run")     ? GraphState::Running
                          : event.text == QLatin1String("pause") ? GraphState::Paused
                                                                 : GraphState::Stopped);
        break;
    case BusEvent::Kind::WorkDone:
        if (const auto found = m_work.find(event.request); found != m_work.end()) {
            const PendingWork work = std::move(found->second);
            m_work.erase(found);
            if (!work.hasContext || work.context)
                work.done(event.succeeded);
        }
        break;
    case BusEvent::Kind::SeekRefused:
        qCWarning(lcPlatform).noquote() << "graph:" << event.text << "refused";
        if (event.request == m_seekSerial)
            m_seekTarget_100ns.reset();
        if (m_rateBefore && m_rateBefore->first == event.request) {
            m_rate = m_rateBefore->second;
            m_rateBefore.reset();
        }
        break;
    case BusEvent::Kind::Warning:
        qCInfo(lcPlatform) << "graph: warning:" << event.text << event.details;
        break;
    case BusEvent::Kind::EndOfStream:
        if (!m_open)
            emit graphComplete();
        break;
    case BusEvent::Kind::DurationChanged:
        m_duration_100ns = 0;
        break;
    case BusEvent::Kind::MissingPlugin:
        qCWarning(lcPlatform).noquote()
            << "graph: a plugin is missing for" << event.source << "-" << event.text;
        requestMissingPlugins({event.details});
        if (m_open)
            m_open->missingPlugin = true;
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
    // A full reference already: sinking it again would add one that nobody drops, and keep
    // the bin with the display sink alive after its pipeline.
    if (GstElement *wrapped = m_renderer->wrapSink(output.get()))
        return GstObjectPtr<GstElement>(wrapped);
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
    // No display to draw on (offscreen tests, a console): frames still pass at the clock's pace
    // so that positions advance as on screen.
    auto fallback = syncedFakeSink("zuvvideosink");
    if (candidates.isEmpty())
        return fallback;
    SinkChoice choice;
    for (const char *factory : candidates) {
        if (auto sink = makeElement(factory))
            choice.candidates.push_back(std::move(sink));
    }
    choice.fallback = std::move(fallback);
    choice.rejected = [](GstElement *sink) {
        GstElementFactory *factory = gst_element_get_factory(sink);
        qCInfo(lcPlatform) << "graph: video sink" << (factory ? GST_OBJECT_NAME(factory) : "")
                           << "cannot draw here; trying the next";
    };
    return makeSinkChooser(std::move(choice));
}

GstObjectPtr<GstElement> GstFilterGraph::createAudioSink() const {
    if (auto forced = forcedSink("ZUVPLAYER_AUDIO_SINK"))
        return forced;
    SinkChoice choice;
    if (auto sink = makeElement("autoaudiosink"))
        choice.candidates.push_back(std::move(sink));
    // autoaudiosink falls back to a fakesink of its own (with a warning on every start) when no
    // output works; this fallback says so once.
    choice.rejectFakeFallback = true;
    choice.fallback = syncedFakeSink("zuvaudiosink");
    choice.fellBack = [] {
        static std::atomic_flag told;
        if (!told.test_and_set())
            qCInfo(lcPlatform) << "graph: no sound output; audio is played to a silent clock sink";
    };
    if (choice.candidates.empty())
        return std::move(choice.fallback);
    return makeSinkChooser(std::move(choice));
}

GstObjectPtr<GstElement> GstFilterGraph::createFilterElement(const FilterPlaceholder &filter,
                                                             QString *error) const {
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
