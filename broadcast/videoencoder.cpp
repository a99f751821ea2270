#include "broadcast/videoencoder.h"

#include <QLoggingCategory>

#include <gst/video/gstvideoencoder.h>
#include <gst/video/video.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/version.h>
}

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcVideoEncoder, "zuv.broadcast.videoencoder")

constexpr int kDefaultBitrate = 650000;
constexpr guint kDefaultBufferWindow_ms = 5000;
constexpr int kDefaultGopSize = 75;

// libavcodec is loaded when the encoder is first registered, not with the program: it and the
// codec libraries it needs are about a hundred shared objects, whose loading and constructors
// took milliseconds of every start, broadcast or not.
struct AvApi {
    decltype(&avcodec_find_encoder) findEncoder;
    decltype(&avcodec_alloc_context3) allocContext;
    decltype(&avcodec_free_context) freeContext;
    decltype(&avcodec_open2) open;
    decltype(&avcodec_send_frame) sendFrame;
    decltype(&avcodec_receive_packet) receivePacket;
    decltype(&av_packet_alloc) packetAlloc;
    decltype(&av_packet_free) packetFree;
    decltype(&av_packet_unref) packetUnref;
    decltype(&av_frame_alloc) frameAlloc;
    decltype(&av_frame_free) frameFree;
    decltype(&av_frame_unref) frameUnref;
    decltype(&av_strerror) strError;
};

// The major versions the headers describe: another major version has another layout.
constexpr const char *kAvCodecLibrary = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr const char *kAvUtilLibrary = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);

AvApi av;

template <typename F> bool resolve(void *library, const char *name, F &function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    if (!function)
        qCWarning(lcVideoEncoder) << "libavcodec has no" << name;
    return function != nullptr;
}

// Once; the libraries stay loaded for the process's life.
bool loadAv() {
    void *codec = dlopen(kAvCodecLibrary, RTLD_NOW | RTLD_LOCAL);
    void *util = codec ? dlopen(kAvUtilLibrary, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!codec || !util) {
        qCWarning(lcVideoEncoder) << "the broadcast's video encoder needs" << kAvCodecLibrary
                                  << "and" << kAvUtilLibrary << ":" << dlerror();
        return false;
    }
    return resolve(codec, "avcodec_find_encoder", av.findEncoder) &&
           resolve(codec, "avcodec_alloc_context3", av.allocContext) &&
           resolve(codec, "avcodec_free_context", av.freeContext) &&
           resolve(codec, "avcodec_open2", av.open) &&
           resolve(codec, "avcodec_send_frame", av.sendFrame) &&
           resolve(codec, "avcodec_receive_packet", av.receivePacket) &&
           resolve(codec, "av_packet_alloc", av.packetAlloc) &&
           resolve(codec, "av_packet_free", av.packetFree) &&
           resolve(codec, "av_packet_unref", av.packetUnref) &&
           resolve(util, "av_frame_alloc", av.frameAlloc) &&
           resolve(util, "av_frame_free", av.frameFree) &&
           resolve(util, "av_frame_unref", av.frameUnref) &&
           resolve(util, "av_strerror", av.strError);
}

} // namespace

struct ZuvVideoEnc {
    GstVideoEncoder parent;
    // Properties, under the object lock; read when the codec opens.
    gchar *codec;
    gint bitrate;
    guint bufferWindow_ms;
    gint gopSize;
    // Streaming state.
    AVCodecContext *context;
    AVFrame *picture;
    AVPacket *packet;
    gint64 frameNumber;
    GstVideoCodecState *input;
    gboolean reopen; // drained or flushed: these codecs take no frame after that
};

struct ZuvVideoEncClass {
    GstVideoEncoderClass parent_class;
};

G_DEFINE_TYPE(ZuvVideoEnc, zuv_video_enc, GST_TYPE_VIDEO_ENCODER)

namespace {

enum { PROP_0, PROP_CODEC, PROP_BITRATE, PROP_BUFFER_WINDOW, PROP_GOP_SIZE };

ZuvVideoEnc *asEncoder(gpointer object) {
    return reinterpret_cast<ZuvVideoEnc *>(object);
}

struct Codec {
    const char *name;
    AVCodecID id;
    const char *caps; // the output's media type, without its size
};
constexpr Codec kCodecs[] = {
    {"wmv1", AV_CODEC_ID_WMV1, "video/x-wmv, wmvversion=(int)1"},
    {"wmv2", AV_CODEC_ID_WMV2, "video/x-wmv, wmvversion=(int)2"},
    {"mpeg4", AV_CODEC_ID_MPEG4, "video/mpeg, mpegversion=(int)4, systemstream=(boolean)false"},
};

const Codec *findCodec(const gchar *name) {
    for (const Codec &codec : kCodecs)
        if (name && std::strcmp(codec.name, name) == 0)
            return &codec;
    return nullptr;
}

void closeCodec(ZuvVideoEnc *enc) {
    av.freeContext(&enc->context);
    enc->reopen = FALSE;
}

QByteArray avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av.strError(code, text, sizeof text);
    return QByteArray(text);
}

void setProperty(GObject *object, guint id, const GValue *value, GParamSpec *pspec) {
    ZuvVideoEnc *enc = asEncoder(object);
    GST_OBJECT_LOCK(enc);
    switch (id) {
    case PROP_CODEC:
        g_free(enc->codec);
        enc->codec = g_value_dup_string(value);
        break;
    case PROP_BITRATE:
        enc->bitrate = g_value_get_int(value);
        break;
    case PROP_BUFFER_WINDOW:
        enc->bufferWindow_ms = g_value_get_uint(value);
        break;
    case PROP_GOP_SIZE:
        enc->gopSize = g_value_get_int(value);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        break;
    }
    GST_OBJECT_UNLOCK(enc);
}

void getProperty(GObject *object, guint id, GValue *value, GParamSpec *pspec) {
    ZuvVideoEnc *enc = asEncoder(object);
    GST_OBJECT_LOCK(enc);
    switch (id) {
    case PROP_CODEC:
        g_value_set_string(value, enc->codec);
        break;
    case PROP_BITRATE:
        g_value_set_int(value, enc->bitrate);
        break;
    case PROP_BUFFER_WINDOW:
        g_value_set_uint(value, enc->bufferWindow_ms);
        break;
    case PROP_GOP_SIZE:
        g_value_set_int(value, enc->gopSize);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        break;
    }
    GST_OBJECT_UNLOCK(enc);
}

void finalize(GObject *object) {
    ZuvVideoEnc *enc = asEncoder(object);
    g_free(enc->codec);
    G_OBJECT_CLASS(zuv_video_enc_parent_class)->finalize(object);
}

gboolean start(GstVideoEncoder *encoder) {
    ZuvVideoEnc *enc = asEncoder(encoder);
    enc->picture = av.frameAlloc();
    enc->packet = av.packetAlloc();
    if (!enc->picture || !enc->packet) {
        GST_ELEMENT_ERROR(enc, RESOURCE, FAILED, ("The video encoder has no memory."), (nullptr));
        return FALSE;
    }
    return TRUE;
}

gboolean stop(GstVideoEncoder *encoder) {
    ZuvVideoEnc *enc = asEncoder(encoder);
    closeCodec(enc);
    av.frameFree(&enc->picture);
    av.packetFree(&enc->packet);
    if (enc->input)
        gst_video_codec_state_unref(enc->input);
    enc->input = nullptr;
    return TRUE;
}

// Opens the codec for `state`; false after posting the error.
bool openCodec(ZuvVideoEnc *enc, GstVideoCodecState *state) {
    closeCodec(enc);
    GST_OBJECT_LOCK(enc);
    const Codec *codec = findCodec(enc->codec);
    const QByteArray name(enc->codec ? enc->codec : "");
    const gint64 bitrate = enc->bitrate;
    const gint64 window_ms = enc->bufferWindow_ms;
    const int gopSize = enc->gopSize;
    GST_OBJECT_UNLOCK(enc);
    const AVCodec *avCodec = codec ? av.findEncoder(codec->id) : nullptr;
    if (!avCodec) {
        GST_ELEMENT_ERROR(enc, LIBRARY, INIT, ("There is no %s video encoder.", name.constData()),
                          (nullptr));
        return false;
    }
    const GstVideoInfo &info = state->info;
    const int fpsN = GST_VIDEO_INFO_FPS_N(&info) > 0 ? GST_VIDEO_INFO_FPS_N(&info) : 25;
    const int fpsD = GST_VIDEO_INFO_FPS_N(&info) > 0 ? GST_VIDEO_INFO_FPS_D(&info) : 1;

    enc->context = av.allocContext(avCodec);
    if (!enc->context) {
        GST_ELEMENT_ERROR(enc, RESOURCE, FAILED, ("The video encoder has no memory."), (nullptr));
        return false;
    }
    AVCodecContext *c = enc->context;
    c->width = GST_VIDEO_INFO_WIDTH(&info);
    c->height = GST_VIDEO_INFO_HEIGHT(&info);
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{fpsD, fpsN};
    c->framerate = AVRational{fpsN, fpsD};
    c->sample_aspect_ratio = AVRational{GST_VIDEO_INFO_PAR_N(&info), GST_VIDEO_INFO_PAR_D(&info)};
    c->gop_size = std::max(1, gopSize);
    c->max_b_frames = 0; // each picture leaves as it enters: a live stream
    // The average holds within a second's worth of bits; the buffer window bounds the bursts,
    // as the leaky bucket of a Windows Media stream does.
    c->bit_rate = bitrate;
    c->bit_rate_tolerance = int(std::clamp<gint64>(bitrate, 1, G_MAXINT));
    c->rc_buffer_size = int(std::clamp<gint64>(bitrate * window_ms / 1000, 0, G_MAXINT));
    if (c->rc_buffer_size > 0)
        c->rc_max_rate = bitrate;
    c->qmin = 2;
    c->qmax = 31;
    const int opened = av.open(c, avCodec, nullptr);
    if (opened < 0) {
        GST_ELEMENT_ERROR(enc, LIBRARY, INIT,
                          ("The %s video encoder cannot start: %s.", name.constData(),
                           avError(opened).constData()),
                          (nullptr));
        closeCodec(enc);
        return false;
    }

    GstCaps *caps = gst_caps_from_string(codec->caps);
    gst_caps_set_simple(caps, "width", G_TYPE_INT, c->width, "height", G_TYPE_INT, c->height,
                        "framerate", GST_TYPE_FRACTION, fpsN, fpsD, nullptr);
    if (c->extradata && c->extradata_size > 0) {
        GstBuffer *data = gst_buffer_new_memdup(c->extradata, gsize(c->extradata_size));
        gst_caps_set_simple(caps, "codec_data", GST_TYPE_BUFFER, data, nullptr);
        gst_buffer_unref(data);
    }
    GstVideoCodecState *output =
        gst_video_encoder_set_output_state(GST_VIDEO_ENCODER(enc), caps, state);
    if (output)
        gst_video_codec_state_unref(output);
    gst_video_encoder_set_latency(GST_VIDEO_ENCODER(enc), 0, 0);
    return output != nullptr;
}

gboolean setFormat(GstVideoEncoder *encoder, GstVideoCodecState *state) {
    ZuvVideoEnc *enc = asEncoder(encoder);
    if (enc->input)
        gst_video_codec_state_unref(enc->input);
    enc->input = gst_video_codec_state_ref(state);
    enc->frameNumber = 0;
    return openCodec(enc, state);
}

// Hands every packet the codec has ready to the oldest waiting frame.
GstFlowReturn drainPackets(ZuvVideoEnc *enc) {
    for (;;) {
        const int got = av.receivePacket(enc->context, enc->packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return GST_FLOW_OK;
        if (got < 0) {
            GST_ELEMENT_ERROR(enc, STREAM, ENCODE,
                              ("The video encoder failed: %s.", avError(got).constData()),
                              (nullptr));
            return GST_FLOW_ERROR;
        }
        GstVideoCodecFrame *frame = gst_video_encoder_get_oldest_frame(GST_VIDEO_ENCODER(enc));
        if (!frame) {
            av.packetUnref(enc->packet);
            continue;
        }
        frame->output_buffer = gst_buffer_new_memdup(enc->packet->data, gsize(enc->packet->size));
        if (enc->packet->flags & AV_PKT_FLAG_KEY)
            GST_VIDEO_CODEC_FRAME_SET_SYNC_POINT(frame);
        else
            GST_VIDEO_CODEC_FRAME_UNSET_SYNC_POINT(frame);
        av.packetUnref(enc->packet);
        const GstFlowReturn flow = gst_video_encoder_finish_frame(GST_VIDEO_ENCODER(enc), frame);
        if (flow != GST_FLOW_OK)
            return flow;
    }
}

GstFlowReturn handleFrame(GstVideoEncoder *encoder, GstVideoCodecFrame *frame) {
    ZuvVideoEnc *enc = asEncoder(encoder);
    if ((enc->reopen || !enc->context) && (!enc->input || !openCodec(enc, enc->input))) {
        gst_video_codec_frame_unref(frame);
        return GST_FLOW_NOT_NEGOTIATED;
    }
    GstVideoFrame video;
    if (!gst_video_frame_map(&video, &enc->input->info, frame->input_buffer, GST_MAP_READ)) {
        gst_video_codec_frame_unref(frame);
        GST_ELEMENT_ERROR(enc, STREAM, ENCODE, ("A picture cannot be read."), (nullptr));
        return GST_FLOW_ERROR;
    }
    AVFrame *picture = enc->picture;
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = GST_VIDEO_FRAME_WIDTH(&video);
    picture->height = GST_VIDEO_FRAME_HEIGHT(&video);
    for (guint plane = 0; plane < 3; ++plane) {
        picture->data[plane] = static_cast<uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&video, plane));
        picture->linesize[plane] = GST_VIDEO_FRAME_PLANE_STRIDE(&video, plane);
    }
    // In frames, as the rate control counts time; the output keeps the input's timestamps.
    picture->pts = enc->frameNumber++;
    picture->pict_type =
        GST_VIDEO_CODEC_FRAME_IS_FORCE_KEYFRAME(frame) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    // The codec copies a picture that holds no reference of its own.
    const int sent = av.sendFrame(enc->context, picture);
    av.frameUnref(picture);
    gst_video_frame_unmap(&video);
    gst_video_codec_frame_unref(frame);
    if (sent < 0) {
        GST_ELEMENT_ERROR(enc, STREAM, ENCODE,
                          ("The video encoder refused a picture: %s.", avError(sent).constData()),
                          (nullptr));
        return GST_FLOW_ERROR;
    }
    return drainPackets(enc);
}

GstFlowReturn finish(GstVideoEncoder *encoder) {
    ZuvVideoEnc *enc = asEncoder(encoder);
    if (!enc->context || enc->reopen)
        return GST_FLOW_OK;
    enc->reopen = TRUE;
    if (av.sendFrame(enc->context, nullptr) < 0)
        return GST_FLOW_OK;
    return drainPackets(enc);
}

gboolean flush(GstVideoEncoder *encoder) {
    ZuvVideoEnc *enc = asEncoder(encoder);
    if (enc->context)
        enc->reopen = TRUE;
    return TRUE;
}

} // namespace

static void zuv_video_enc_class_init(ZuvVideoEncClass *klass) {
    GObjectClass *object = G_OBJECT_CLASS(klass);
    object->set_property = setProperty;
    object->get_property = getProperty;
    object->finalize = finalize;
    const auto flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(
        object, PROP_CODEC,
        g_param_spec_string("codec", "Codec", "wmv1, wmv2 or mpeg4", "wmv2", flags));
    g_object_class_install_property(object, PROP_BITRATE,
                                    g_param_spec_int("bitrate", "Bitrate",
                                                     "Average bitrate in bit/s", 1000, G_MAXINT,
                                                     kDefaultBitrate, flags));
    g_object_class_install_property(
        object, PROP_BUFFER_WINDOW,
        g_param_spec_uint("buffer-window", "Buffer window",
                          "Milliseconds of the bitrate the rate control may run ahead", 0, 60000,
                          kDefaultBufferWindow_ms, flags));
    g_object_class_install_property(object, PROP_GOP_SIZE,
                                    g_param_spec_int("gop-size", "Key frame spacing",
                                                     "Frames from one key frame to the next", 1,
                                                     10000, kDefaultGopSize, flags));

    GstElementClass *element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Broadcast video encoder", "Codec/Encoder/Video",
                                          "WMV1, WMV2 and MPEG-4 video at a steady bitrate",
                                          "ZUV Player");
    GstCaps *sinkCaps = gst_caps_from_string("video/x-raw, format=(string)I420, "
                                             "width=(int)[16, 4096], height=(int)[16, 4096], "
                                             "framerate=(fraction)[0/1, 1000/1]");
    gst_element_class_add_pad_template(
        element, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, sinkCaps));
    gst_caps_unref(sinkCaps);
    GstCaps *srcCaps = gst_caps_new_empty();
    for (const Codec &codec : kCodecs)
        gst_caps_append(srcCaps, gst_caps_from_string(codec.caps));
    gst_element_class_add_pad_template(
        element, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, srcCaps));
    gst_caps_unref(srcCaps);

    GstVideoEncoderClass *video = GST_VIDEO_ENCODER_CLASS(klass);
    video->start = start;
    video->stop = stop;
    video->set_format = setFormat;
    video->handle_frame = handleFrame;
    video->finish = finish;
    video->flush = flush;
}

static void zuv_video_enc_init(ZuvVideoEnc *enc) {
    enc->codec = g_strdup("wmv2");
    enc->bitrate = kDefaultBitrate;
    enc->bufferWindow_ms = kDefaultBufferWindow_ms;
    enc->gopSize = kDefaultGopSize;
    enc->context = nullptr;
    enc->picture = nullptr;
    enc->packet = nullptr;
    enc->frameNumber = 0;
    enc->input = nullptr;
    enc->reopen = FALSE;
}

namespace zuv {

bool registerVideoEncoder() {
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        if (!loadAv())
            return;
        registered = gst_element_register(nullptr, kVideoEncoderFactory, GST_RANK_NONE,
                                          zuv_video_enc_get_type());
        if (!registered)
            qCWarning(lcVideoEncoder) << "the broadcast's video encoder could not be registered";
    });
    return registered;
}

} // namespace zuv
