#include "platform/gstfiltergraph.h"
#include "platform/gstptr.h"
#include "platform/videorenderer.h"

#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

using namespace zuv;

namespace {

// Runs a few frames through a renderer's bin and drops everything; the bin's elements must go
// with it, or every file opened leaves its filters behind.
TEST(VideoRenderer, WrappedSinkIsReleasedWithItsPipeline) {
    gst_init(nullptr, nullptr);
    VideoRenderer renderer({QStringLiteral("test"), true, AspectRatioMode::LetterBox});
    renderer.setWindowSize(QSize(160, 120));

    GstElement *pipeline = gst_pipeline_new(nullptr);
    GstElement *source = gst_element_factory_make("videotestsrc", nullptr);
    GstElement *output = gst_element_factory_make("fakesink", nullptr);
    ASSERT_TRUE(pipeline && source && output);
    g_object_set(source, "num-buffers", 3, nullptr);
    g_object_set(output, "sync", FALSE, nullptr);
    gst_object_ref_sink(output);
    GstElement *bin = renderer.wrapSink(output);
    gst_object_unref(output);
    ASSERT_NE(bin, nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, bin, nullptr);
    gst_object_unref(bin); // the pipeline holds it now
    ASSERT_TRUE(gst_element_link(source, bin));

    GstElement *crop = gst_bin_get_by_name(GST_BIN(bin), "zuvcrop");
    ASSERT_NE(crop, nullptr);
    GWeakRef cropRef, outputRef, binRef;
    g_weak_ref_init(&binRef, bin);
    g_weak_ref_init(&cropRef, crop);
    g_weak_ref_init(&outputRef, output);
    gst_object_unref(crop);

    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *end = gst_bus_timed_pop_filtered(
        bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(GST_MESSAGE_TYPE(end), GST_MESSAGE_EOS);
    gst_message_unref(end);
    gst_object_unref(bus);
    EXPECT_FALSE(renderer.appliedCrop().left < 0);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);

    for (GWeakRef *ref : {&binRef, &cropRef, &outputRef}) {
        gpointer alive = g_weak_ref_get(ref);
        EXPECT_EQ(alive, nullptr) << (alive ? GST_OBJECT_NAME(alive) : "");
        if (alive)
            g_object_unref(alive);
        g_weak_ref_clear(ref);
    }
}

// A renderer whose last pipeline is gone (another mode runs without it) still follows its
// window's size and aspect ratio, quietly.
TEST(VideoRenderer, OutlivesItsPipeline) {
    gst_init(nullptr, nullptr);
    VideoRenderer renderer({QStringLiteral("test"), true, AspectRatioMode::LetterBox});
    renderer.setWindowSize(QSize(160, 120));
    GstElement *output = gst_element_factory_make("fakesink", nullptr);
    ASSERT_TRUE(output);
    gst_object_ref_sink(output);
    GstElement *pipeline = gst_pipeline_new(nullptr);
    GstElement *bin = renderer.wrapSink(output);
    gst_object_unref(output);
    ASSERT_NE(bin, nullptr);
    gst_bin_add(GST_BIN(pipeline), bin);
    gst_object_unref(bin);
    gst_object_unref(pipeline);

    renderer.setWindowSize(QSize(320, 240));
    renderer.setAspectRatio(AspectRatioMode::Stretched);
    renderer.setDigitalZoom(20);
    EXPECT_EQ(renderer.windowSize(), QSize(320, 240));
}

// Filtering the subsampled chroma up to full size is half of the scaler's work and shows only
// where the picture is enlarged: a smaller window goes without it, a larger one keeps it.
TEST(VideoRenderer, FiltersChromaOnlyWhenEnlarging) {
    gst_init(nullptr, nullptr);
    struct Case {
        QSize window;
        GstVideoChromaMode expected;
    } const cases[] = {{QSize(160, 120), GST_VIDEO_CHROMA_MODE_NONE},
                       {QSize(640, 480), GST_VIDEO_CHROMA_MODE_FULL}};
    for (const Case &c : cases) {
        VideoRenderer renderer({QStringLiteral("test"), true, AspectRatioMode::LetterBox});
        renderer.setWindowSize(c.window);
        auto pipeline = adoptGstObject(gst_pipeline_new(nullptr));
        GstElement *source = gst_element_factory_make("videotestsrc", nullptr);
        GstElement *caps = gst_element_factory_make("capsfilter", nullptr);
        auto output = adoptGstObject(gst_element_factory_make("fakesink", nullptr));
        ASSERT_TRUE(pipeline && source && caps && output);
        g_object_set(source, "num-buffers", 2, nullptr);
        GstMiniObjectPtr<GstCaps> format{
            gst_caps_from_string("video/x-raw,format=I420,width=320,height=240")};
        g_object_set(caps, "caps", format.get(), nullptr);
        GstElement *bin = renderer.wrapSink(output.get());
        ASSERT_NE(bin, nullptr);
        gst_bin_add_many(GST_BIN(pipeline.get()), source, caps, bin, nullptr);
        gst_object_unref(bin);
        ASSERT_TRUE(gst_element_link_many(source, caps, bin, nullptr));
        ASSERT_NE(gst_element_set_state(pipeline.get(), GST_STATE_PLAYING),
                  GST_STATE_CHANGE_FAILURE);
        GstObjectPtr<GstBus> bus{gst_element_get_bus(pipeline.get())};
        GstMiniObjectPtr<GstMessage> end{gst_bus_timed_pop_filtered(
            bus.get(), 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))};
        ASSERT_TRUE(end);
        EXPECT_EQ(GST_MESSAGE_TYPE(end.get()), GST_MESSAGE_EOS);
        GstObjectPtr<GstElement> scale{gst_bin_get_by_name(GST_BIN(bin), "scale")};
        ASSERT_TRUE(scale);
        GstVideoChromaMode mode = GST_VIDEO_CHROMA_MODE_FULL;
        g_object_get(scale.get(), "chroma-mode", &mode, nullptr);
        EXPECT_EQ(mode, c.expected) << c.window.width() << "x" << c.window.height();
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    }
}

// A sink that scales in hardware gets the picture unscaled and keeps or fills the window's shape
// itself; one that cannot (ximagesink) gets the software scaler.
TEST(VideoRenderer, ScalesInSoftwareOnlyForSinksThatCannot) {
    gst_init(nullptr, nullptr);
    for (const char *factory : {"xvimagesink", "ximagesink"}) {
        VideoRenderer renderer({QStringLiteral("test"), true, AspectRatioMode::LetterBox});
        renderer.setWindowSize(QSize(320, 240));
        auto output = adoptGstObject(gst_element_factory_make(factory, nullptr));
        ASSERT_TRUE(output) << factory;
        auto bin = GstObjectPtr<GstElement>(renderer.wrapSink(output.get()));
        ASSERT_TRUE(bin) << factory;
        GstObjectPtr<GstElement> scale{gst_bin_get_by_name(GST_BIN(bin.get()), "scale")};
        const bool hardware = g_str_equal(factory, "xvimagesink");
        EXPECT_EQ(scale == nullptr, hardware) << factory;
        if (!hardware)
            continue;
        gboolean keepShape = FALSE;
        g_object_get(output.get(), "force-aspect-ratio", &keepShape, nullptr);
        EXPECT_TRUE(keepShape);
        renderer.setAspectRatio(AspectRatioMode::Stretched);
        g_object_get(output.get(), "force-aspect-ratio", &keepShape, nullptr);
        EXPECT_FALSE(keepShape);
    }
}

// The graph hands the wrapped sink to the pipeline it builds; a reference more than the one it
// owns would keep the display sink alive after every pipeline.
TEST(VideoRenderer, GraphOwnsTheWrappedSinkAlone) {
    gst_init(nullptr, nullptr);
    qputenv("ZUVPLAYER_VIDEO_SINK", "fakesink");
    VideoRenderer renderer({QStringLiteral("test"), false, AspectRatioMode::Stretched});
    GstFilterGraph graph;
    graph.setVideoRenderer(&renderer);
    GstObjectPtr<GstElement> sink = graph.createVideoSink();
    qunsetenv("ZUVPLAYER_VIDEO_SINK");
    ASSERT_TRUE(sink);
    ASSERT_TRUE(GST_IS_BIN(sink.get())) << "the renderer's filters are missing";
    EXPECT_FALSE(g_object_is_floating(sink.get()));
    EXPECT_EQ(GST_OBJECT_REFCOUNT_VALUE(sink.get()), 1);
}

} // namespace
