#include "platform/decoderthreads.h"

#include "platform/gstptr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace zuv {

namespace {

// What one core of a modest desktop machine decodes of H.264 with room to spare, in pixels a
// second: 720p at 30 frames, a tenth of what a current core manages. A frame thread that is not
// needed costs more than it saves: a hand-over per frame and frames of its own.
constexpr double kPixelsPerCore = 30e6;
// Frame threading adds a frame of latency per thread; past this libav itself stops.
constexpr int kMostThreads = 16;
// A variable or unknown rate counts as this.
constexpr double kAssumedRate = 30.0;

constexpr const char *kOwnCount = "zuv-decoder-threads";

int threadCount(GstElement *decoder, GParamSpec *property) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, property->value_type);
    g_object_get_property(G_OBJECT(decoder), property->name, &value);
    const int count = property->value_type == G_TYPE_INT ? g_value_get_int(&value)
                                                         : int(g_value_get_uint(&value));
    g_value_unset(&value);
    return count;
}

GParamSpec *maxThreadsProperty(GstElement *element) {
    GParamSpec *property = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads");
    return property && (property->value_type == G_TYPE_INT || property->value_type == G_TYPE_UINT)
               ? property
               : nullptr;
}

GstPadProbeReturn onDecoderCaps(GstPad *pad, GstPadProbeInfo *info, gpointer) {
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    GstCaps *caps = nullptr;
    gst_event_parse_caps(event, &caps);
    const GstStructure *s =
        caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    int width = 0, height = 0, rateN = 0, rateD = 1;
    if (!s || !gst_structure_get_int(s, "width", &width) ||
        !gst_structure_get_int(s, "height", &height))
        return GST_PAD_PROBE_OK;
    double rate = kAssumedRate;
    if (gst_structure_get_fraction(s, "framerate", &rateN, &rateD) && rateN > 0 && rateD > 0)
        rate = double(rateN) / rateD;
    const bool heavy = gst_structure_has_name(s, "video/x-h265") ||
                       gst_structure_has_name(s, "video/x-vp9") ||
                       gst_structure_has_name(s, "video/x-av1");
    GstObjectPtr<GstElement> decoder{gst_pad_get_parent_element(pad)};
    GParamSpec *property = decoder ? maxThreadsProperty(decoder.get()) : nullptr;
    if (!property)
        return GST_PAD_PROBE_OK;
    // Zero is "one a core"; any other count than the last one set here was somebody's choice.
    const int current = threadCount(decoder.get(), property);
    const int own = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(decoder.get()), kOwnCount));
    if (current != 0 && current != own)
        return GST_PAD_PROBE_OK;
    const int threads =
        decoderThreadsFor(width, height, rate, heavy, int(std::thread::hardware_concurrency()));
    // The decoder opens its codec context on these caps, after this probe: the count set now
    // is the one it starts with.
    g_object_set(decoder.get(), "max-threads", threads, nullptr);
    g_object_set_data(G_OBJECT(decoder.get()), kOwnCount, GINT_TO_POINTER(threads));
    return GST_PAD_PROBE_OK;
}

bool isVideoDecoder(GstElement *element) {
    GstElementFactory *factory = gst_element_get_factory(element);
    const char *klass =
        factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    return klass && std::strstr(klass, "Decoder") && std::strstr(klass, "Video");
}

void onElementAdded(GstBin *, GstBin *, GstElement *element, gpointer) {
    if (!isVideoDecoder(element) || !maxThreadsProperty(element))
        return;
    if (GstObjectPtr<GstPad> sink{gst_element_get_static_pad(element, "sink")})
        gst_pad_add_probe(sink.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onDecoderCaps, nullptr,
                          nullptr);
}

} // namespace

int decoderThreadsFor(int width, int height, double framesPerSecond, bool heavyCodec, int cores) {
    const int available = std::clamp(cores, 1, kMostThreads);
    if (width <= 0 || height <= 0)
        return available;
    const double rate = framesPerSecond > 0 ? framesPerSecond : kAssumedRate;
    const double work = double(width) * height * rate * (heavyCodec ? 2.0 : 1.0);
    return std::clamp(int(std::ceil(work / kPixelsPerCore)), 1, available);
}

void limitDecoderThreads(GstElement *pipeline) {
    if (pipeline && GST_IS_BIN(pipeline))
        g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(onElementAdded), nullptr);
}

} // namespace zuv
