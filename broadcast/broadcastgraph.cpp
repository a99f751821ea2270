#include "broadcast/broadcastgraph.h"

#include "broadcast/asfstream.h"
#include "broadcast/videoencoder.h"
#include "platform/gstpipelines.h"
#include "platform/gststateworker.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <gst/app/gstappsink.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace zuv {

namespace {
Q_LOGGING_CATEGORY(lcBroadcastGraph, "zuv.broadcast.graph")
} // namespace

void AsfRelay::post(quint64 generation, QByteArray bytes) {
    const std::lock_guard lock(m_mutex);
    if (!m_receiver)
        return;
    QMetaObject::invokeMethod(
        m_receiver,
        [bytesFn = m_bytes, generation, bytes = std::move(bytes)] { bytesFn(generation, bytes); },
        Qt::QueuedConnection);
}

void AsfRelay::postEnd(quint64 generation) {
    const std::lock_guard lock(m_mutex);
    if (!m_receiver)
        return;
    QMetaObject::invokeMethod(
        m_receiver, [endFn = m_end, generation] { endFn(generation); }, Qt::QueuedConnection);
}

void AsfRelay::detach() {
    const std::lock_guard lock(m_mutex);
    m_receiver = nullptr;
}

namespace {

struct SinkContext {
    std::shared_ptr<AsfRelay> relay;
    quint64 generation = 0;
};

GstFlowReturn onNewSample(GstAppSink *sink, gpointer data) {
    auto *context = static_cast<SinkContext *>(data);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_EOS;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        context->relay->post(
            context->generation,
            QByteArray(reinterpret_cast<const char *>(map.data), qsizetype(map.size)));
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void onEos(GstAppSink *, gpointer data) {
    auto *context = static_cast<SinkContext *>(data);
    context->relay->postEnd(context->generation);
}

void freeContext(gpointer data) {
    delete static_cast<SinkContext *>(data);
}

// `live`: the sources keep the pace themselves. A file is paced by the clock before its encoders
// (the muxer's timestamps cannot pace its output), so the output takes what comes at once.
// Each hand-over between threads costs a wake-up per buffer, so there are only those that pay:
// a live source gets a queue so that encoding never holds back the capture, while a file's
// streams already leave its decoder on threads of their own. The muxer waits for both streams
// on their threads, and the output is a copy and a post.
QByteArray mainDescription(const BroadcastGraphOptions &o, const QByteArray &videoInput,
                           const QByteArray &audioInput, bool live) {
    const QByteArray input = live ? " ! queue max-size-time=2000000000 ! " : " ! ";
    const QByteArray pace = live ? "" : "clocksync ! ";
    // The relay takes the same scaled picture as the encoder and the same sound before it is
    // resampled, after one tee each.
    const bool relay = o.streamRelay.has_value();
    struct Branch {
        int streamNumber;
        QByteArray description;
    };
    std::vector<Branch> branches;
    if (o.config.video) {
        QByteArray videoBranch =
            videoInput + input + "videoconvert ! videoscale add-borders=true ! videorate ! " +
            (relay ? "tee name=relayvt ! " : "") + videoEncoderDescription(*o.config.video, o.fps) +
            " ! mux.video_%u ";
        if (relay)
            videoBranch += relayVideoBranch("relayvt.", *o.streamRelay, o.relayEncoders,
                                            o.config.video->width, o.config.video->height, o.fps);
        branches.push_back({o.config.video->streamNumber, videoBranch});
    }
    if (o.config.audio) {
        // The relay's sound leaves before the resampler: it is resampled once, from the source.
        QByteArray audioBranch = audioInput + input + pace + "audioconvert ! " +
                                 (relay ? "tee name=relayat ! " : "") + "audioresample ! " +
                                 audioEncoderDescription(*o.config.audio) + " ! mux.audio_%u ";
        if (relay)
            audioBranch += relayAudioBranch("relayat.", *o.streamRelay, o.relayEncoders);
        branches.push_back({o.config.audio->streamNumber, audioBranch});
    }
    // The muxer numbers its streams in the order their pads are asked for, which is the order
    // of the branches here: the profile's.
    std::stable_sort(branches.begin(), branches.end(), [](const Branch &a, const Branch &b) {
        return a.streamNumber < b.streamNumber;
    });
    QByteArray d;
    for (const Branch &branch : branches)
        d += branch.description;
    d += "asfmux name=mux streamable=true packet-size=" + QByteArray::number(kBroadcastPacketSize) +
         " ! tee name=out ! appsink name=asfout max-buffers=0 sync=false async=false ";
    if (!o.copyPath.isEmpty())
        d += "out. ! queue ! filesink name=copy async=false ";
    return d;
}

// A missing encoder is named, and asked of the desktop's installer.
GstObjectPtr<GstElement> parse(const QByteArray &description, QString *error) {
    if (!registerVideoEncoder()) {
        *error = QStringLiteral("the broadcast's video encoder cannot be registered");
        return {};
    }
    QString problem;
    auto pipeline = parseLaunch(description, &problem);
    if (!pipeline)
        *error = QStringLiteral("the broadcast graph cannot be built: %1").arg(problem);
    return pipeline;
}

GstObjectPtr<GstElement> child(GstElement *pipeline, const char *name) {
    // A full reference already, not a floating one to sink.
    return GstObjectPtr<GstElement>(gst_bin_get_by_name(GST_BIN(pipeline), name));
}

// Video encoders put their output 1000 hours late (room for negative decoding times) and say so
// in their segment, but the muxer interleaves and stamps by the raw times: it would always take
// the sound first and hold every picture back. Each stream enters the muxer in running time.
GstPadProbeReturn toRunningTime(GstPad *, GstPadProbeInfo *info, gpointer data) {
    auto *segment = static_cast<GstSegment *>(data);
    if ((info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) &&
        GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_SEGMENT) {
        GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
        const GstSegment *incoming = nullptr;
        gst_event_parse_segment(event, &incoming);
        gst_segment_copy_into(incoming, segment);
        GstSegment rebased;
        gst_segment_init(&rebased, GST_FORMAT_TIME);
        const guint32 seqnum = gst_event_get_seqnum(event);
        gst_event_unref(event);
        GstEvent *replacement = gst_event_new_segment(&rebased);
        gst_event_set_seqnum(replacement, seqnum);
        info->data = replacement;
    } else if ((info->type & GST_PAD_PROBE_TYPE_BUFFER) && segment->format == GST_FORMAT_TIME) {
        GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        const GstClockTime pts =
            gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        const GstClockTime dts =
            gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_DTS(buffer));
        // Outside the segment: nothing a viewer would be shown.
        if (!GST_CLOCK_TIME_IS_VALID(pts) && GST_BUFFER_PTS_IS_VALID(buffer))
            return GST_PAD_PROBE_DROP;
        buffer = gst_buffer_make_writable(buffer);
        GST_BUFFER_PTS(buffer) = pts;
        GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_IS_VALID(dts) ? dts : pts;
        info->data = buffer;
    }
    return GST_PAD_PROBE_OK;
}

bool rebaseMuxerInputs(GstElement *pipeline) {
    const GstObjectPtr<GstElement> mux = child(pipeline, "mux");
    if (!mux)
        return false;
    bool ok = GST_ELEMENT(mux.get())->sinkpads != nullptr;
    GST_OBJECT_LOCK(mux.get());
    for (GList *pad = GST_ELEMENT(mux.get())->sinkpads; pad; pad = pad->next) {
        ok = gst_pad_add_probe(GST_PAD(pad->data),
                               static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                            GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                               toRunningTime, gst_segment_new(),
                               reinterpret_cast<GDestroyNotify>(gst_segment_free)) != 0 &&
             ok;
    }
    GST_OBJECT_UNLOCK(mux.get());
    return ok;
}

// The muxer declares no video bitrate; the stream's header (and the copy's) says what the profile
// does.
GstPadProbeReturn declareHeaderRates(GstPad *, GstPadProbeInfo *info, gpointer data) {
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_HEADER))
        return GST_PAD_PROBE_OK;
    const auto *rates = static_cast<const QList<asf::StreamRate> *>(data);
    buffer = gst_buffer_make_writable(buffer);
    info->data = buffer;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE))
        return GST_PAD_PROBE_OK;
    QByteArray header(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
    QString error;
    if (asf::declareRates(header, *rates, &error) && header.size() == qsizetype(map.size))
        std::memcpy(map.data, header.constData(), map.size);
    else
        qCWarning(lcBroadcastGraph) << "the stream's bitrates cannot be declared:" << error;
    gst_buffer_unmap(buffer, &map);
    return GST_PAD_PROBE_REMOVE;
}

QList<asf::StreamRate> declaredRates(const EncoderConfig &config) {
    QList<asf::StreamRate> rates;
    if (config.video)
        rates.append({config.video->streamNumber, quint32(config.video->bitrate),
                      quint32(config.video->bufferWindow_ms)});
    if (config.audio)
        rates.append({config.audio->streamNumber,
                      quint32(std::max(config.audio->bitrate, kMinimumWma2Bitrate)),
                      quint32(config.audio->bufferWindow_ms)});
    return rates;
}

bool declareRates(GstElement *pipeline, const EncoderConfig &config) {
    const GstObjectPtr<GstElement> mux = child(pipeline, "mux");
    const GstObjectPtr<GstPad> pad(mux ? gst_element_get_static_pad(mux.get(), "src") : nullptr);
    if (!pad)
        return false;
    return gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, declareHeaderRates,
                             new QList<asf::StreamRate>(declaredRates(config)), [](gpointer data) {
                                 delete static_cast<QList<asf::StreamRate> *>(data);
                             }) != 0;
}

bool finish(GstElement *pipeline, const BroadcastGraphOptions &o, QString *error) {
    const GstObjectPtr<GstElement> sink = child(pipeline, "asfout");
    if (!sink) {
        *error = QStringLiteral("the broadcast graph has no output");
        return false;
    }
    if (!rebaseMuxerInputs(pipeline)) {
        *error = QStringLiteral("the broadcast graph's muxer inputs cannot be watched");
        return false;
    }
    if (!declareRates(pipeline, o.config)) {
        *error = QStringLiteral("the broadcast graph's muxer output cannot be watched");
        return false;
    }
    GstAppSinkCallbacks callbacks{};
    callbacks.eos = onEos;
    callbacks.new_sample = onNewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks,
                               new SinkContext{o.relay, o.generation}, freeContext);
    if (!o.copyPath.isEmpty()) {
        const GstObjectPtr<GstElement> copy = child(pipeline, "copy");
        g_object_set(copy.get(), "location", o.copyPath.toLocal8Bit().constData(), nullptr);
    }
    return true;
}

// Links `from` to a new element (the sink given, or a fakesink) inside `bin`.
bool addAndLink(GstElement *bin, GstElement *from, GstObjectPtr<GstElement> sink) {
    if (!sink)
        sink = adoptGstObject(gst_element_factory_make("fakesink", nullptr));
    // The bin takes a reference of its own.
    if (!sink || !from || !gst_bin_add(GST_BIN(bin), sink.get()))
        return false;
    return gst_element_link(from, sink.get()) != 0;
}

struct FileLinks {
    GstElement *pipeline; // borrowed: the pipeline owns the decoder, which owns this
    bool wantVideo;
    bool wantAudio;
};

GstPad *teeSink(GstElement *pipeline, const char *name) {
    const GstObjectPtr<GstElement> tee = child(pipeline, name);
    return tee ? gst_element_get_static_pad(tee.get(), "sink") : nullptr;
}

void onDecodedPad(GstElement *, GstPad *pad, gpointer data) {
    auto *links = static_cast<FileLinks *>(data);
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const gchar *media = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    const char *tee = g_str_has_prefix(media, "video/")   ? "vt"
                      : g_str_has_prefix(media, "audio/") ? "at"
                                                          : nullptr;
    gst_caps_unref(caps);
    if (tee) {
        GstPad *sink = teeSink(links->pipeline, tee);
        const bool linked =
            sink && !gst_pad_is_linked(sink) && gst_pad_link(pad, sink) == GST_PAD_LINK_OK;
        if (sink)
            gst_object_unref(sink);
        if (linked)
            return;
    }
    // A further stream (a second soundtrack, subtitles) goes nowhere.
    GstElement *fake = gst_element_factory_make("fakesink", nullptr);
    if (!fake || !gst_bin_add(GST_BIN(links->pipeline), fake))
        return;
    g_object_set(fake, "async", FALSE, "sync", FALSE, nullptr);
    GstPad *fakePad = gst_element_get_static_pad(fake, "sink");
    gst_pad_link(pad, fakePad);
    gst_object_unref(fakePad);
    syncElementStateWithParent(fake);
}

// Frame threads hand every picture between threads; at a broadcast's pace that costs more than
// it gains. Slice threads still share out a picture that is cut into slices.
void onDecoderElement(GstBin *, GstBin *, GstElement *element, gpointer) {
    GstElementFactory *factory = gst_element_get_factory(element);
    if (factory && g_str_has_prefix(GST_OBJECT_NAME(factory), "avdec_") &&
        g_object_class_find_property(G_OBJECT_GET_CLASS(element), "thread-type"))
        gst_util_set_object_arg(G_OBJECT(element), "thread-type", "slice");
}

void onNoMorePads(GstElement *decoder, gpointer data) {
    auto *links = static_cast<FileLinks *>(data);
    const auto missing = [links](const char *tee) {
        GstPad *sink = teeSink(links->pipeline, tee);
        const bool unlinked = sink && !gst_pad_is_linked(sink);
        if (sink)
            gst_object_unref(sink);
        return unlinked;
    };
    const char *lacking = links->wantVideo && missing("vt")   ? "video"
                          : links->wantAudio && missing("at") ? "audio"
                                                              : nullptr;
    if (!lacking)
        return;
    GError *error = g_error_new(GST_STREAM_ERROR, GST_STREAM_ERROR_WRONG_TYPE,
                                "the file has no %s stream for the broadcast", lacking);
    gst_element_post_message(decoder, gst_message_new_error(GST_OBJECT(decoder), error, nullptr));
    g_error_free(error);
}

} // namespace

QByteArray videoEncoderDescription(const VideoStreamConfig &video, int fps) {
    const int rate = std::max(1, fps);
    const qint64 spacing = video.keyFrameSpacing_100ns > 0 ? video.keyFrameSpacing_100ns : 30000000;
    const qint64 gop = std::max<qint64>(1, spacing * rate / 10000000);
    const VideoEncoding encoding = videoEncoding(video.fourcc, nullptr);
    QByteArray d =
        "capsfilter caps=video/x-raw,format=I420,width=" + QByteArray::number(video.width) +
        ",height=" + QByteArray::number(video.height) + ",framerate=" + QByteArray::number(rate) +
        "/1,pixel-aspect-ratio=1/1 ! " + kVideoEncoderFactory + " codec=" + encoding.codec +
        " bitrate=" + QByteArray::number(std::max(video.bitrate, 1000)) +
        " buffer-window=" + QByteArray::number(std::max(video.bufferWindow_ms, 0)) +
        " gop-size=" + QByteArray::number(gop);
    // The muxer takes video only as Windows Media video; it writes the fourcc that ASF carries
    // ISO MPEG-4 video under.
    if (encoding.codec == "mpeg4")
        d += " ! capssetter join=false caps=\"video/x-wmv,wmvversion=3,format=" + encoding.fourcc +
             "\"";
    return d;
}

QByteArray audioEncoderDescription(const AudioStreamConfig &audio) {
    return "capsfilter caps=audio/x-raw,rate=" + QByteArray::number(audio.sampleRate) +
           ",channels=" + QByteArray::number(audio.channels) + " ! " + kAudioEncoderFactory +
           " bitrate=" + QByteArray::number(std::max(audio.bitrate, kMinimumWma2Bitrate));
}

GstObjectPtr<GstElement> buildFileBroadcast(const QString &uri, BroadcastGraphOptions o,
                                            QString *error) {
    QByteArray d = "uridecodebin name=src tee name=vt tee name=at ";
    d += mainDescription(o, "vt.", "at.", false);
    if (!o.config.video)
        d += "vt. ! queue ! fakesink sync=false async=false ";
    if (!o.config.audio)
        d += "at. ! queue ! fakesink sync=false async=false ";
    if (o.previewVideoSink)
        d += "vt. ! queue max-size-time=2000000000 ! videoconvert name=previewvideo ";
    if (o.previewAudioSink)
        d += "at. ! queue max-size-time=2000000000 ! audioconvert ! audioresample "
             "name=previewaudio ";
    GstObjectPtr<GstElement> pipeline = parse(d, error);
    if (!pipeline || !finish(pipeline.get(), o, error))
        return {};
    if (o.previewVideoSink &&
        !addAndLink(pipeline.get(), child(pipeline.get(), "previewvideo").get(),
                    std::move(o.previewVideoSink))) {
        *error = QStringLiteral("the preview's video output cannot be linked");
        return {};
    }
    if (o.previewAudioSink &&
        !addAndLink(pipeline.get(), child(pipeline.get(), "previewaudio").get(),
                    std::move(o.previewAudioSink))) {
        *error = QStringLiteral("the preview's sound output cannot be linked");
        return {};
    }
    const GstObjectPtr<GstElement> source = child(pipeline.get(), "src");
    g_object_set(source.get(), "uri", uri.toUtf8().constData(), nullptr);
    auto *links =
        new FileLinks{pipeline.get(), o.config.video.has_value(), o.config.audio.has_value()};
    g_signal_connect_data(
        source.get(), "pad-added", G_CALLBACK(onDecodedPad), links,
        [](gpointer data, GClosure *) { delete static_cast<FileLinks *>(data); }, GConnectFlags(0));
    g_signal_connect(source.get(), "no-more-pads", G_CALLBACK(onNoMorePads), links);
    g_signal_connect(source.get(), "deep-element-added", G_CALLBACK(onDecoderElement), nullptr);
    return pipeline;
}

QByteArray x11ScreenSource(int fps) {
    return "ximagesrc name=screen use-damage=false show-pointer=true ! video/x-raw,framerate=" +
           QByteArray::number(std::max(1, fps)) + "/1";
}

QByteArray pipewireScreenSource(int fd, quint32 node, int fps) {
    // A compositor sends a frame only when the screen changes; the last one is sent again each
    // frame time so that a still desktop keeps the encoder (and late viewers' key frames) going.
    return "pipewiresrc name=screen fd=" + QByteArray::number(fd) +
           " path=" + QByteArray::number(node) +
           " keepalive-time=" + QByteArray::number(1000 / std::max(1, fps));
}

GstObjectPtr<GstElement> buildDesktopBroadcast(const QByteArray &screen,
                                               GstObjectPtr<GstElement> audioSource,
                                               BroadcastGraphOptions o, QString *error) {
    QByteArray d = mainDescription(o, screen, "queue name=soundin", true);
    GstObjectPtr<GstElement> pipeline = parse(d, error);
    if (!pipeline || !finish(pipeline.get(), o, error))
        return {};
    if (o.config.audio) {
        if (!audioSource) {
            *error = QStringLiteral("no audio capture device is chosen");
            return {};
        }
        const GstObjectPtr<GstElement> soundIn = child(pipeline.get(), "soundin");
        if (!gst_bin_add(GST_BIN(pipeline.get()), audioSource.get())) {
            *error = QStringLiteral("the audio capture device cannot join the graph");
            return {};
        }
        if (!gst_element_link(audioSource.get(), soundIn.get())) {
            *error = QStringLiteral("the audio capture device cannot be linked");
            return {};
        }
    }
    return pipeline;
}

GstObjectPtr<GstElement> buildTvBroadcast(TvBroadcastElements e, BroadcastGraphOptions o,
                                          TvBroadcastLinks *links, QString *error) {
    *links = {};
    // The card's picture splits once: what is sent and what is shown leave the same tee, so a
    // slow preview never holds up the encoder (its queue drops old frames instead).
    QByteArray d = "tee name=capturetee ";
    d += mainDescription(o, "capturetee.", "queue name=soundin", true);
    if (!o.config.video)
        d += "capturetee. ! queue ! fakesink sync=false async=false ";
    if (e.previewSink)
        d += "capturetee. ! queue name=previewqueue max-size-buffers=3 leaky=downstream ! "
             "videoconvert name=previewconvert ";
    GstObjectPtr<GstElement> pipeline = parse(d, error);
    if (!pipeline || !finish(pipeline.get(), o, error))
        return {};
    GstElement *bin = pipeline.get();
    const auto join = [bin, error](const GstObjectPtr<GstElement> &element, const char *what) {
        if (element && gst_bin_add(GST_BIN(bin), element.get()))
            return true;
        *error = QStringLiteral("the %1 cannot join the broadcast graph").arg(QLatin1String(what));
        return false;
    };

    if (!e.videoSource) {
        *error = QStringLiteral("no video capture device");
        return {};
    }
    if (!join(e.videoSource, "video capture device"))
        return {};
    std::vector<GstElement *> chain{e.videoSource.get()};
    GstObjectPtr<GstElement> caps;
    if (!e.captureCaps.isEmpty()) {
        caps = adoptGstObject(gst_element_factory_make("capsfilter", "captureformat"));
        GstCaps *wanted = gst_caps_from_string(e.captureCaps.constData());
        if (!caps || !wanted) {
            if (wanted)
                gst_caps_unref(wanted);
            *error = QStringLiteral("the capture format %1 cannot be set")
                         .arg(QString::fromLatin1(e.captureCaps));
            return {};
        }
        g_object_set(caps.get(), "caps", wanted, nullptr);
        gst_caps_unref(wanted);
        if (!join(caps, "capture format"))
            return {};
        chain.push_back(caps.get());
    }
    if (e.deinterlacer) {
        // The deinterlacer takes fewer formats than the card delivers.
        auto convert = adoptGstObject(gst_element_factory_make("videoconvert", "deintconvert"));
        if (!join(convert, "converter") || !join(e.deinterlacer, "deinterlacer"))
            return {};
        chain.push_back(convert.get());
        chain.push_back(e.deinterlacer.get());
    }
    const GstObjectPtr<GstElement> tee = child(bin, "capturetee");
    chain.push_back(tee.get());
    bool linked = true;
    for (std::size_t i = 1; i < chain.size(); ++i)
        linked = gst_element_link(chain[i - 1], chain[i]) && linked;
    links->capture = linked;

    if (e.previewSink) {
        const GstObjectPtr<GstElement> convert = child(bin, "previewconvert");
        if (!join(e.previewSink, "video window"))
            return {};
        links->preview = linked && gst_element_link(convert.get(), e.previewSink.get());
    }
    if (o.config.audio) {
        if (!e.audioSource) {
            *error = QStringLiteral("no audio capture device");
            return {};
        }
        if (!join(e.audioSource, "audio capture device"))
            return {};
        const GstObjectPtr<GstElement> soundIn = child(bin, "soundin");
        links->audio = gst_element_link(e.audioSource.get(), soundIn.get());
    }
    return pipeline;
}

} // namespace zuv
