#include "platform/decoderthreads.h"
#include "platform/gstptr.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <thread>

using namespace zuv;

namespace {

TEST(DecoderThreads, FollowThePixelRateWithinTheCores) {
    struct Case {
        int width, height;
        double rate;
        bool heavy;
        int cores, threads;
    } const cases[] = {
        {1280, 720, 25, false, 15, 1},  // one core decodes it many times over
        {1280, 720, 60, false, 15, 2},  // the rate counts, not the size alone
        {1920, 1080, 30, false, 15, 3}, //
        {1920, 1080, 30, true, 15, 5},  // HEVC, VP9 and AV1 cost twice as much a pixel
        {3840, 2160, 60, true, 15, 15}, // never more than the machine has
        {3840, 2160, 60, true, 64, 16}, // nor more than frame threading can use
        {1920, 1080, 0, false, 8, 3},   // an unknown rate counts as 30 frames
        {1280, 720, 25, false, 0, 1},   // a machine that cannot say its cores
        {0, 0, 25, false, 8, 8},        // without a size the decoder keeps its own choice
    };
    for (const Case &c : cases)
        EXPECT_EQ(decoderThreadsFor(c.width, c.height, c.rate, c.heavy, c.cores), c.threads)
            << c.width << "x" << c.height << "@" << c.rate << " on " << c.cores << " cores";
}

// A decoder that decodebin picks while the pipeline runs gets its count from the stream before
// it opens its codec; one whose count was chosen already keeps it.
TEST(DecoderThreads, SetOnDecodersAddedWhilePlaying) {
    gst_init(nullptr, nullptr);
    for (const int chosen : {0, 3}) {
        GError *error = nullptr;
        auto pipeline = adoptGstObject(gst_parse_launch(
            "videotestsrc num-buffers=5 ! video/x-raw,width=320,height=240,framerate=30/1 "
            "! x264enc speed-preset=ultrafast ! h264parse ! decodebin name=decode "
            "! fakesink",
            &error));
        ASSERT_TRUE(pipeline && !error) << (error ? error->message : "");
        limitDecoderThreads(pipeline.get());
        if (chosen)
            g_signal_connect(pipeline.get(), "deep-element-added",
                             G_CALLBACK(+[](GstBin *, GstBin *, GstElement *element, gpointer) {
                                 if (g_str_has_prefix(GST_OBJECT_NAME(element), "avdec_h264"))
                                     g_object_set(element, "max-threads", 3, nullptr);
                             }),
                             nullptr);
        ASSERT_NE(gst_element_set_state(pipeline.get(), GST_STATE_PLAYING),
                  GST_STATE_CHANGE_FAILURE);
        GstObjectPtr<GstBus> bus{gst_element_get_bus(pipeline.get())};
        GstMiniObjectPtr<GstMessage> end{gst_bus_timed_pop_filtered(
            bus.get(), 20 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))};
        ASSERT_TRUE(end);
        EXPECT_EQ(GST_MESSAGE_TYPE(end.get()), GST_MESSAGE_EOS);

        GstElement *decoder = nullptr;
        GstObjectPtr<GstElement> decode{gst_bin_get_by_name(GST_BIN(pipeline.get()), "decode")};
        GstIterator *it = gst_bin_iterate_elements(GST_BIN(decode.get()));
        GValue item = G_VALUE_INIT;
        while (!decoder && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            auto *element = GST_ELEMENT(g_value_get_object(&item));
            if (g_str_has_prefix(GST_OBJECT_NAME(element), "avdec_h264"))
                decoder = GST_ELEMENT(gst_object_ref(element));
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        ASSERT_NE(decoder, nullptr) << "the test needs gstreamer1.0-libav's H.264 decoder";
        int threads = -1;
        g_object_get(decoder, "max-threads", &threads, nullptr);
        gst_object_unref(decoder);
        EXPECT_EQ(threads, chosen ? chosen
                                  : decoderThreadsFor(320, 240, 30, false,
                                                      int(std::thread::hardware_concurrency())));
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    }
}

} // namespace
