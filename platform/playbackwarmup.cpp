#include "platform/playbackwarmup.h"

#include "platform/gstptr.h"
#include "platform/localpath.h"

#include <gst/gst.h>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zuv {

namespace {

// What every file's graph makes: playbin and its sinks' chains, and the renderer's filters.
constexpr const char *kAlwaysNeeded[] = {
    "playbin",    "videoconvertscale", "videobalance", "videocrop",    "videoconvert",
    "videoscale", "xvimagesink",       "ximagesink",   "audioconvert", "audioresample",
    "volume",     "autoaudiosink",     "queue",        "identity",     "fakesink",
};

// Long enough for a slow disc to give the file's first bytes; the open itself waits for longer.
constexpr GstClockTime kDeadline = 3 * GST_SECOND;

void loadFeature(const char *name) {
    GstObjectPtr<GstElementFactory> factory{gst_element_factory_find(name)};
    if (!factory)
        return;
    if (GstPluginFeature *loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory.get())))
        gst_object_unref(loaded);
}

// A path as the player plays it: its bytes, a regular file (anything else is refused there).
bool playableFile(const QString &path, QByteArray *bytes) {
    if (looksLikeUri(path))
        return false;
    *bytes = encodeLocalPath(path);
    struct stat status {};
    return !bytes->isEmpty() && ::stat(bytes->constData(), &status) == 0 &&
           S_ISREG(status.st_mode) && ::access(bytes->constData(), R_OK) == 0;
}

// A decoder's plugin is loaded and the stream exposed still encoded: an instance would open its
// codec, with threads and frames of its own, for nothing.
int onAutoplugSelect(GstElement *, GstPad *, GstCaps *, GstElementFactory *factory, gpointer) {
    constexpr int kTry = 0, kExpose = 1;
    const char *klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    if (!klass || !g_strrstr(klass, "Decoder"))
        return kTry;
    if (GstPluginFeature *loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory)))
        gst_object_unref(loaded);
    return kExpose;
}

void onNoMorePads(GstElement *decodebin, gpointer) {
    gst_element_post_message(
        decodebin, gst_message_new_application(GST_OBJECT(decodebin),
                                               gst_structure_new_empty("zuv-warm-up-done")));
}

} // namespace

bool warmUpPlayback(const QString &path) {
    QByteArray bytes;
    if (!playableFile(path, &bytes))
        return false;
    for (const char *name : kAlwaysNeeded)
        loadFeature(name);

    // The file's chain: a decodebin exposes its pads once every stream has its decoder.
    auto pipeline = adoptGstObject(gst_pipeline_new("zuvwarmup"));
    GstElement *source = gst_element_factory_make("filesrc", nullptr);
    GstElement *decode = gst_element_factory_make("decodebin", nullptr);
    if (!pipeline || !source || !decode) {
        if (source)
            gst_object_unref(gst_object_ref_sink(source));
        if (decode)
            gst_object_unref(gst_object_ref_sink(decode));
        return false;
    }
    g_object_set(source, "location", bytes.constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline.get()), source, decode, nullptr);
    if (!gst_element_link(source, decode))
        return false;
    g_signal_connect(decode, "autoplug-select", G_CALLBACK(onAutoplugSelect), nullptr);
    g_signal_connect(decode, "no-more-pads", G_CALLBACK(onNoMorePads), nullptr);
    bool done = false;
    if (gst_element_set_state(pipeline.get(), GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE) {
        GstObjectPtr<GstBus> bus{gst_element_get_bus(pipeline.get())};
        // Its pads are linked to nothing: the first buffer ends it with an error, if the
        // decoders' signal has not.
        GstMiniObjectPtr<GstMessage> message{
            gst_bus_timed_pop_filtered(bus.get(), kDeadline,
                                       GstMessageType(GST_MESSAGE_APPLICATION | GST_MESSAGE_ERROR |
                                                      GST_MESSAGE_EOS | GST_MESSAGE_ASYNC_DONE))};
        done = message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_APPLICATION;
    }
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return done;
}

std::jthread warmUpPlaybackInBackground(const QString &path) {
    QByteArray bytes;
    if (!playableFile(path, &bytes))
        return {};
    return std::jthread([path] {
        // The program's start may still be initialising GStreamer; this waits for it.
        gst_init(nullptr, nullptr);
        warmUpPlayback(path);
    });
}

} // namespace zuv
