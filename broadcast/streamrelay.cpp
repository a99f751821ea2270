#include "broadcast/streamrelay.h"

#include "platform/gstpipelines.h"
#include "platform/gststateworker.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include <gst/app/gstappsink.h>

#include <algorithm>
#include <mutex>

namespace zuv {

std::optional<RelayTarget> parseRelayTarget(const QString &target, const QString &key,
                                            QString *why) {
    const QString text = target.trimmed();
    if (text.isEmpty()) {
        *why = QStringLiteral("no relay target is set");
        return std::nullopt;
    }
    RelayTarget out;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("rtmp") || scheme == QLatin1String("rtmps")) {
        const QStringList path = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!url.isValid() || url.host().isEmpty() || path.isEmpty()) {
            *why = QStringLiteral("the relay address needs a host and an application, as in "
                                  "rtmp://host/live");
            return std::nullopt;
        }
        out.kind = RelayTarget::Kind::Rtmp;
        out.location = text;
        out.secret = key.isEmpty() && path.size() > 1 ? path.last() : key;
        if (!key.isEmpty())
            out.location +=
                (text.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + key;
        // A key may end the address itself: only the application is shown.
        QUrl shown;
        shown.setScheme(scheme);
        shown.setHost(url.host());
        shown.setPort(url.port());
        shown.setPath(QLatin1Char('/') + path.first());
        out.shown = shown.toString();
        return out;
    }
    if (scheme == QLatin1String("srt")) {
        if (!url.isValid() || url.host().isEmpty() || url.port() <= 0) {
            *why = QStringLiteral("the relay address needs a host and a port, as in "
                                  "srt://host:9000");
            return std::nullopt;
        }
        out.kind = RelayTarget::Kind::Srt;
        QUrl uri;
        uri.setScheme(scheme);
        uri.setHost(url.host());
        uri.setPort(url.port());
        out.location = uri.toString();
        out.shown = out.location;
        out.secret = key;
        return out;
    }
    if (QDir::isAbsolutePath(text) && url.scheme().isEmpty()) {
        out.kind = RelayTarget::Kind::Hls;
        out.location = QDir::cleanPath(text);
        out.shown = out.location;
        return out;
    }
    *why = QStringLiteral("the relay target must be an rtmp://, rtmps:// or srt:// address or an "
                          "absolute folder");
    return std::nullopt;
}

namespace {

bool haveFactory(const char *name) {
    GstElementFactory *factory = gst_element_factory_find(name);
    if (!factory)
        return false;
    gst_object_unref(factory);
    return true;
}

} // namespace

std::optional<RelayEncoders> relayEncoders(QString *why) {
    RelayEncoders encoders;
    for (const char *name : {"x264enc", "openh264enc"})
        if (encoders.video.isEmpty() && haveFactory(name))
            encoders.video = name;
    for (const char *name : {"avenc_aac", "fdkaacenc", "voaacenc"})
        if (encoders.audio.isEmpty() && haveFactory(name))
            encoders.audio = name;
    if (encoders.video.isEmpty()) {
        *why = QStringLiteral("the H.264 encoder x264enc (gstreamer1.0-plugins-ugly) is missing");
        return std::nullopt;
    }
    if (encoders.audio.isEmpty()) {
        *why = QStringLiteral("the AAC encoder avenc_aac (gstreamer1.0-libav) is missing");
        return std::nullopt;
    }
    return encoders;
}

QByteArray relayVideoBranch(const QByteArray &videoTee, const RelaySettings &settings,
                            const RelayEncoders &encoders, int width, int height, int fps) {
    const int rate = std::max(1, fps);
    const int keyInterval = std::max(1, settings.keyFrameSeconds) * rate;
    const int kbps = std::max(1, settings.videoBitrate / 1000);
    QByteArray encoder;
    // One thread: at the broadcast's sizes (up to 768x576) it keeps up with room to spare, and
    // slice threads woken for every picture cost more than they share out.
    if (encoders.video == "x264enc")
        encoder = "x264enc tune=zerolatency speed-preset=veryfast threads=1 bitrate=" +
                  QByteArray::number(kbps) + " key-int-max=" + QByteArray::number(keyInterval);
    else
        encoder = encoders.video + " bitrate=" + QByteArray::number(kbps * 1000) +
                  " gop-size=" + QByteArray::number(keyInterval);
    // Named so that the relay's encoding thread ("rvenc:src") can be told apart.
    return videoTee + " ! queue name=rvenc max-size-buffers=" + QByteArray::number(rate) +
           " max-size-bytes=0 max-size-time=0 leaky=downstream ! videoconvert ! videoscale ! "
           "video/x-raw,format=I420,width=" +
           QByteArray::number(width) + ",height=" + QByteArray::number(height) +
           ",pixel-aspect-ratio=1/1 ! " + encoder +
           " ! h264parse config-interval=-1 ! video/x-h264,stream-format=avc,alignment=au ! "
           "appsink name=" +
           kRelayVideoSink +
           " sync=false async=false drop=true max-buffers=" + QByteArray::number(rate * 2) + " ";
}

QByteArray relayAudioBranch(const QByteArray &audioTee, const RelaySettings &settings,
                            const RelayEncoders &encoders) {
    // The sound crosses to the relay's thread in tenths of a second: every hand-over wakes that
    // thread, the muxer's and the sender's once more, and a source's buffers are often small.
    return audioTee +
           " ! audiobuffersplit output-buffer-duration=1/10 ! queue name=raenc "
           "max-size-buffers=0 "
           "max-size-bytes=0 max-size-time=1000000000 leaky=downstream ! audioconvert ! "
           "audioresample ! audio/x-raw,rate=44100,channels=2 "
           "! " +
           encoders.audio +
           " bitrate=" + QByteArray::number(std::max(8000, settings.audioBitrate)) +
           " ! aacparse ! audio/mpeg,mpegversion=4,stream-format=raw ! appsink name=" +
           kRelayAudioSink + " sync=false async=false drop=true max-buffers=100 ";
}

namespace {

// The relay's own pads feed the output's first elements straight from the relay branches'
// threads: a source element would hand every buffer to one more thread. A push that waits on a
// slow server only holds its branch, whose leaky queue keeps the broadcast going.
gboolean answerOutputQuery(GstPad *pad, GstObject *, GstQuery *query) {
    switch (GST_QUERY_TYPE(query)) {
    case GST_QUERY_LATENCY:
        // A live stream, as the broadcast is.
        gst_query_set_latency(query, TRUE, 0, GST_CLOCK_TIME_NONE);
        return TRUE;
    case GST_QUERY_CAPS: {
        GstCaps *filter = nullptr;
        gst_query_parse_caps(query, &filter);
        GstCaps *caps = gst_pad_get_current_caps(pad);
        if (!caps)
            caps = gst_caps_new_any();
        if (filter) {
            GstCaps *both = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
            gst_caps_unref(caps);
            caps = both;
        }
        gst_query_set_caps_result(query, caps);
        gst_caps_unref(caps);
        return TRUE;
    }
    case GST_QUERY_ACCEPT_CAPS:
        gst_query_set_accept_caps_result(query, TRUE);
        return TRUE;
    default:
        return FALSE;
    }
}

gboolean dropUpstreamEvent(GstPad *, GstObject *, GstEvent *event) {
    gst_event_unref(event);
    return TRUE;
}

// The pad that feeds `name` ("video" or "audio") of an output: the static sink pad of the element
// so named, or the request pad of that name of the muxer or sink.
GstPad *outputInput(GstElement *pipeline, const char *name) {
    // Only the output's own elements: a sink that is a bin may name its inner ones so too.
    if (const GstObjectPtr<GstElement> first(gst_bin_get_by_name(GST_BIN(pipeline), name));
        first && GST_OBJECT_PARENT(first.get()) == GST_OBJECT(pipeline))
        return gst_element_get_static_pad(first.get(), "sink");
    for (const char *owner : {"mux", "out"}) {
        const GstObjectPtr<GstElement> element(gst_bin_get_by_name(GST_BIN(pipeline), owner));
        if (!element)
            continue;
        if (GstPadTemplate *templ =
                gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(element.get()), name);
            templ && GST_PAD_TEMPLATE_PRESENCE(templ) == GST_PAD_REQUEST)
            return gst_element_request_pad_simple(element.get(), name);
    }
    return nullptr;
}

// Linked while the output is still stopped: some sinks give their inputs only then.
GstObjectPtr<GstPad> feedPad(GstElement *pipeline, const char *name) {
    const GstObjectPtr<GstPad> input(outputInput(pipeline, name));
    if (!input)
        return {};
    GstObjectPtr<GstPad> pad(GST_PAD(gst_object_ref_sink(gst_pad_new(name, GST_PAD_SRC))));
    gst_pad_set_query_function(pad.get(), answerOutputQuery);
    gst_pad_set_event_function(pad.get(), dropUpstreamEvent);
    if (gst_pad_link(pad.get(), input.get()) != GST_PAD_LINK_OK ||
        !gst_pad_set_active(pad.get(), TRUE))
        return {};
    return pad;
}

void startStream(GstPad *pad, quint64 generation) {
    if (!pad)
        return;
    const QByteArray id =
        QByteArray("relay-") + GST_PAD_NAME(pad) + '-' + QByteArray::number(generation);
    gst_pad_push_event(pad, gst_event_new_stream_start(id.constData()));
}

// Caps, then the segment, before a pad's first buffer and whenever the caps change.
void announce(GstPad *pad, GstCaps *caps) {
    if (caps) {
        GstCaps *current = gst_pad_get_current_caps(pad);
        if (!current || !gst_caps_is_equal(caps, current))
            gst_pad_push_event(pad, gst_event_new_caps(caps));
        if (current)
            gst_caps_unref(current);
    }
    if (GstEvent *segment = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0)) {
        gst_event_unref(segment);
        return;
    }
    GstSegment timeline;
    gst_segment_init(&timeline, GST_FORMAT_TIME);
    gst_pad_push_event(pad, gst_event_new_segment(&timeline));
}

} // namespace

// What the broadcast graph's streaming threads hand over: the open output's inputs, and where
// its timeline starts. Outputs are numbered; one that was closed is never taken up again.
struct StreamRelay::Feed {
    std::mutex mutex;
    quint64 closed = 0;
    GstObjectPtr<GstElement> pipeline;
    GstObjectPtr<GstPad> video;
    GstObjectPtr<GstPad> audio;
    bool waitingForKey = true;
    GstClockTime base = GST_CLOCK_TIME_NONE;   // the broadcast's running time of the first key
    GstClockTime origin = GST_CLOCK_TIME_NONE; // the output's running time at that moment
    // Sound goes out a tenth of a second at a time, as one list: the muxer and the sender then
    // wake once for the lot rather than once a frame.
    static constexpr GstClockTime kAudioBatch = 90 * GST_MSECOND;
    GstBufferList *pendingAudio = nullptr;
    GstClockTime pendingSince = GST_CLOCK_TIME_NONE;

    ~Feed() { dropPendingAudio(); }

    void dropPendingAudio() {
        if (pendingAudio)
            gst_buffer_list_unref(std::exchange(pendingAudio, nullptr));
    }

    // Once the output plays, its inputs (the pads linked to it) are fed.
    void open(quint64 generation, GstElement *pipelineIn, GstPad *videoIn, GstPad *audioIn) {
        startStream(videoIn, generation);
        startStream(audioIn, generation);
        const std::lock_guard lock(mutex);
        if (generation <= closed)
            return;
        pipeline.reset(GST_ELEMENT(gst_object_ref(pipelineIn)));
        video.reset(videoIn ? GST_PAD(gst_object_ref(videoIn)) : nullptr);
        audio.reset(audioIn ? GST_PAD(gst_object_ref(audioIn)) : nullptr);
        waitingForKey = true;
        base = origin = GST_CLOCK_TIME_NONE;
        dropPendingAudio();
    }

    void close(quint64 generation) {
        const std::lock_guard lock(mutex);
        closed = std::max(closed, generation);
        dropPendingAudio();
        pipeline.reset();
        video.reset();
        audio.reset();
    }

    void take(bool isVideo, GstSample *sample) {
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        const GstSegment *segment = gst_sample_get_segment(sample);
        if (!buffer || !segment || !GST_BUFFER_PTS_IS_VALID(buffer))
            return;
        const GstClockTime pts =
            gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        if (!GST_CLOCK_TIME_IS_VALID(pts))
            return;
        GstObjectPtr<GstPad> pad;
        GstBuffer *out = nullptr;
        GstBufferList *batch = nullptr;
        {
            const std::lock_guard lock(mutex);
            GstPad *input = isVideo ? video.get() : audio.get();
            if (!input)
                return;
            if (waitingForKey) {
                // Every new output starts on a key frame, and its sound from there.
                if (!isVideo || GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT))
                    return;
                waitingForKey = false;
                base = pts;
                const GstClockTime now = gst_element_get_current_running_time(pipeline.get());
                origin = GST_CLOCK_TIME_IS_VALID(now) ? now : 0;
            }
            if (pts < base)
                return;
            const auto rebase = [this](GstClockTime t) { return t - base + origin; };
            out = gst_buffer_copy(buffer);
            GST_BUFFER_PTS(out) = rebase(pts);
            const GstClockTime dts =
                GST_BUFFER_DTS_IS_VALID(buffer)
                    ? gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_DTS(buffer))
                    : GST_CLOCK_TIME_NONE;
            GST_BUFFER_DTS(out) =
                GST_CLOCK_TIME_IS_VALID(dts) && dts >= base ? rebase(dts) : GST_BUFFER_PTS(out);
            if (!isVideo) {
                if (!pendingAudio) {
                    pendingAudio = gst_buffer_list_new();
                    pendingSince = GST_BUFFER_PTS(out);
                }
                const GstClockTime last = GST_BUFFER_PTS(out);
                gst_buffer_list_add(pendingAudio, std::exchange(out, nullptr));
                if (last < pendingSince + kAudioBatch)
                    return;
                batch = std::exchange(pendingAudio, nullptr);
            }
            pad.reset(GST_PAD(gst_object_ref(input)));
        }
        // Outside the lock: closing the output never waits for a push that waits on the server.
        // An output that is gone or stopping takes nothing (the flow result says so).
        announce(pad.get(), gst_sample_get_caps(sample));
        if (batch)
            gst_pad_push_list(pad.get(), batch);
        else
            gst_pad_push(pad.get(), out);
    }
};

// One opened output. Its bus reaches the relay through `owner` until the relay lets go.
struct StreamRelay::Output {
    GstObjectPtr<GstElement> pipeline;
    GstObjectPtr<GstElement> sink;
    GstObjectPtr<GstPad> video;
    GstObjectPtr<GstPad> audio;
    quint64 generation = 0;
    std::mutex mutex;
    StreamRelay *owner = nullptr;
};

namespace {

struct SinkContext {
    std::shared_ptr<StreamRelay::Feed> feed;
    bool video;
};

GstFlowReturn onRelaySample(GstAppSink *sink, gpointer data) {
    auto *context = static_cast<SinkContext *>(data);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_EOS;
    context->feed->take(context->video, sample);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void freeSinkContext(gpointer data) {
    delete static_cast<SinkContext *>(data);
}

QByteArray outputDescription(const RelayTarget &target, bool video, bool audio) {
    // The relay's pads feed the muxer's (or HLS sink's) "video" and "audio" inputs, or the parser
    // named so. The streams are live: the muxer waits a little for the other stream rather than
    // sending the two out of order.
    QByteArray d;
    switch (target.kind) {
    case RelayTarget::Kind::Rtmp:
        // FLV takes the streams as the broadcast graph's parsers left them. Chunks of 4 KiB, as
        // other publishers send, keep most frames in one chunk rather than one per 128 bytes.
        d = "flvmux name=mux streamable=true latency=500000000 ! rtmp2sink name=out sync=false "
            "async=false chunk-size=4096 ";
        break;
    case RelayTarget::Kind::Srt:
        // MPEG-TS (here and in HLS) wants H.264 as a byte stream.
        d = "mpegtsmux name=mux alignment=7 latency=500000000 ! srtsink name=out sync=false "
            "async=false auto-reconnect=false wait-for-connection=false ";
        if (video)
            d += "h264parse name=video ! mux. ";
        if (audio)
            d += "aacparse name=audio ! mux. ";
        break;
    case RelayTarget::Kind::Hls:
        d = "hlssink2 name=out send-keyframe-requests=false max-files=10 playlist-length=5 ";
        if (video)
            d += "h264parse name=video ! out.video ";
        if (audio)
            d += "aacparse name=audio ! out.audio ";
        break;
    }
    return d;
}

QString errorText(GstMessage *message) {
    GError *raw = nullptr;
    gchar *debug = nullptr;
    gst_message_parse_error(message, &raw, &debug);
    const GErrorPtr error(raw);
    const GCharPtr details(debug);
    QString text = QString::fromUtf8(error ? error->message : "unknown error");
    if (debug && *debug)
        text += QStringLiteral(" (%1)").arg(QString::fromUtf8(debug));
    return text;
}

// The sink's count of bytes sent, where its statistics give one.
std::optional<guint64> bytesSent(GstElement *sink) {
    if (!sink || !g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "stats"))
        return std::nullopt;
    GstStructure *stats = nullptr;
    g_object_get(sink, "stats", &stats, nullptr);
    if (!stats)
        return std::nullopt;
    std::optional<guint64> bytes;
    for (const char *field : {"out-bytes-total", "bytes-sent-total", "bytes-sent"}) {
        guint64 value = 0;
        gint64 signedValue = 0;
        if (gst_structure_get_uint64(stats, field, &value)) {
            bytes = value;
            break;
        }
        if (gst_structure_get_int64(stats, field, &signedValue)) {
            bytes = guint64(std::max<gint64>(0, signedValue));
            break;
        }
    }
    gst_structure_free(stats);
    return bytes;
}

void reportOutputError(GstMessage *message, gpointer data) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR)
        return;
    const std::shared_ptr<StreamRelay::Output> out =
        static_cast<std::weak_ptr<StreamRelay::Output> *>(data)->lock();
    if (!out)
        return;
    const QString why = errorText(message);
    const std::lock_guard lock(out->mutex);
    if (StreamRelay *relay = out->owner) {
        QMetaObject::invokeMethod(
            relay, [relay, generation = out->generation, why] { relay->failed(generation, why); },
            Qt::QueuedConnection);
    }
}

// Every message is dropped here, and a sync handler that drops a message owns it: without the
// unref each message, and through its source the whole output pipeline, would never be freed.
GstBusSyncReply onOutputMessage(GstBus *, GstMessage *message, gpointer data) {
    reportOutputError(message, data);
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace

StreamRelay::StreamRelay(RelayTarget target, QObject *parent)
    : QObject(parent), m_target(std::move(target)), m_feed(std::make_shared<Feed>()),
      m_worker(std::make_unique<StateWorker>()) {
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &StreamRelay::open);
    m_poll.setInterval(500);
    connect(&m_poll, &QTimer::timeout, this, &StreamRelay::poll);
}

StreamRelay::~StreamRelay() {
    stop();
}

bool StreamRelay::attach(GstElement *broadcast, QString *why) {
    m_hasVideo = m_hasAudio = false;
    for (const bool video : {true, false}) {
        const GstObjectPtr<GstElement> sink(
            gst_bin_get_by_name(GST_BIN(broadcast), video ? kRelayVideoSink : kRelayAudioSink));
        if (!sink)
            continue;
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = onRelaySample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks,
                                   new SinkContext{m_feed, video}, freeSinkContext);
        (video ? m_hasVideo : m_hasAudio) = true;
    }
    if (!m_hasVideo) {
        *why = QStringLiteral("the broadcast graph has no relay output");
        return false;
    }
    return true;
}

void StreamRelay::start() {
    if (m_running)
        return;
    m_running = true;
    m_failures = 0;
    open();
}

void StreamRelay::stop() {
    m_running = false;
    m_retry.stop();
    closeOutput();
    m_up = false;
    m_reported = false;
}

QString StreamRelay::redacted(QString text) const {
    if (!m_target.secret.isEmpty())
        text.replace(m_target.secret, QStringLiteral("***"));
    return text;
}

void StreamRelay::open() {
    if (!m_running)
        return;
    closeOutput();
    ++m_attempts;
    const quint64 generation = ++m_generation;
    if (m_target.kind == RelayTarget::Kind::Hls && !QDir().mkpath(m_target.location)) {
        failed(generation, QStringLiteral("the folder cannot be made"));
        return;
    }
    QString error;
    GstObjectPtr<GstElement> built =
        parseLaunch(outputDescription(m_target, m_hasVideo, m_hasAudio), &error);
    if (!built) {
        // A missing element does not come back by trying again.
        m_fatal = QStringLiteral("its output cannot be built: ") + error;
        log(redacted(
            QStringLiteral("relay: %1: %2; the relay is stopped").arg(m_target.shown, m_fatal)));
        stop();
        emit upChanged(false);
        return;
    }
    if (!GST_IS_PIPELINE(built.get())) {
        // A lone sink (HLS) is parsed as itself; the relay's pads and its clock want a pipeline.
        GstObjectPtr<GstElement> wrapper = adoptGstObject(gst_pipeline_new(nullptr));
        if (!wrapper || !gst_bin_add(GST_BIN(wrapper.get()), built.get())) {
            failed(generation, QStringLiteral("its output cannot be built"));
            return;
        }
        built = std::move(wrapper);
    }
    GstElement *pipeline = built.get();
    auto output = std::make_shared<Output>();
    if (m_hasVideo)
        output->video = feedPad(pipeline, "video");
    if (m_hasAudio)
        output->audio = feedPad(pipeline, "audio");
    if ((m_hasVideo && !output->video) || (m_hasAudio && !output->audio)) {
        m_fatal = QStringLiteral("its output's inputs cannot be linked");
        log(redacted(
            QStringLiteral("relay: %1: %2; the relay is stopped").arg(m_target.shown, m_fatal)));
        stop();
        emit upChanged(false);
        return;
    }
    output->pipeline = std::move(built);
    output->sink.reset(gst_bin_get_by_name(GST_BIN(pipeline), "out"));
    output->generation = generation;
    output->owner = this;
    const QByteArray location = m_target.location.toUtf8();
    switch (m_target.kind) {
    case RelayTarget::Kind::Rtmp:
        g_object_set(output->sink.get(), "location", location.constData(), nullptr);
        break;
    case RelayTarget::Kind::Srt:
        g_object_set(output->sink.get(), "uri", location.constData(), nullptr);
        if (!m_target.secret.isEmpty())
            g_object_set(output->sink.get(), "streamid", m_target.secret.toUtf8().constData(),
                         nullptr);
        break;
    case RelayTarget::Kind::Hls: {
        const QByteArray folder = QFile::encodeName(m_target.location);
        g_object_set(output->sink.get(), "location", (folder + "/segment%05d.ts").constData(),
                     "playlist-location", (folder + "/playlist.m3u8").constData(),
                     "target-duration", guint(std::max(1, m_target.segmentSeconds)), nullptr);
        break;
    }
    }
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(
        bus, onOutputMessage, new std::weak_ptr<Output>(output),
        [](gpointer data) { delete static_cast<std::weak_ptr<Output> *>(data); });
    gst_object_unref(bus);
    m_output = output;
    m_lastBytes = 0;
    m_quietPolls = 0;
    log(QStringLiteral("relay: sending to %1 (attempt %2)").arg(m_target.shown).arg(m_attempts));

    m_worker->post([feed = m_feed, output] {
        if (setElementState(output->pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            return; // its bus has the error
        feed->open(output->generation, output->pipeline.get(), output->video.get(),
                   output->audio.get());
    });
    m_poll.start();
}

void StreamRelay::closeOutput() {
    m_poll.stop();
    if (!m_output)
        return;
    const std::shared_ptr<Output> output = std::exchange(m_output, nullptr);
    {
        const std::lock_guard lock(output->mutex);
        output->owner = nullptr;
    }
    m_feed->close(output->generation);
    // The output is freed on the worker once it is stopped; a server stuck in the network only
    // holds that thread.
    m_worker->post([output] { setElementState(output->pipeline.get(), GST_STATE_NULL); });
}

void StreamRelay::failed(quint64 generation, const QString &why) {
    if (!m_running || generation != m_generation)
        return;
    const int delay = std::min(kMaxRetryDelay_ms, kFirstRetryDelay_ms << std::min(m_failures, 8));
    ++m_failures;
    log(redacted(QStringLiteral("relay: %1 is down: %2; trying again in %3 s")
                     .arg(m_target.shown, why)
                     .arg(delay / 1000.0, 0, 'f', 1)));
    closeOutput();
    setUp(false);
    m_retry.start(delay);
}

void StreamRelay::poll() {
    if (!m_output)
        return;
    bool sending = false;
    if (m_target.kind == RelayTarget::Kind::Hls) {
        sending = QFileInfo::exists(m_target.location + QStringLiteral("/playlist.m3u8"));
    } else if (const std::optional<guint64> bytes = bytesSent(m_output->sink.get())) {
        sending = *bytes > m_lastBytes;
        m_lastBytes = std::max(m_lastBytes, *bytes);
    } else {
        // No statistics: an output that has run a while without an error is taken as sending.
        sending = ++m_quietPolls >= 4;
    }
    if (sending) {
        m_failures = 0;
        setUp(true);
    }
}

void StreamRelay::setUp(bool up) {
    if (m_reported && m_up == up)
        return;
    m_reported = true;
    m_up = up;
    if (up)
        log(QStringLiteral("relay: %1 is receiving the broadcast").arg(m_target.shown));
    emit upChanged(up);
}

void StreamRelay::log(const QString &line) {
    emit logLine(line);
}

} // namespace zuv
