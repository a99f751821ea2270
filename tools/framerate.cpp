#include "tools/framerate.h"

#include "platform/filtergraph.h"
#include "platform/gstptr.h"

#include <gst/base/gstbasesink.h>

#include <cmath>

namespace zuv {

namespace {

bool isVideoSink(GstElement *element) {
    if (!GST_IS_BASE_SINK(element))
        return false;
    const GstObjectPtr<GstPad> pad(gst_element_get_static_pad(element, "sink"));
    if (!pad)
        return false;
    const GstMiniObjectPtr<GstCaps> caps(gst_pad_get_current_caps(pad.get()));
    if (!caps || gst_caps_get_size(caps.get()) == 0)
        return false;
    return g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps.get(), 0)),
                            "video/");
}

guint64 renderedFrames(GstElement *sink) {
    GstStructure *stats = nullptr;
    g_object_get(sink, "stats", &stats, nullptr);
    if (!stats)
        return 0;
    guint64 rendered = 0;
    if (!gst_structure_get_uint64(stats, "rendered", &rendered))
        rendered = 0;
    gst_structure_free(stats);
    return rendered;
}

} // namespace

int CurrentFrameRate(const FilterGraph &graph) {
    GstElement *pipeline = graph.pipeline();
    if (!pipeline || !GST_IS_BIN(pipeline))
        return 0;
    const GstClockTime running = gst_element_get_current_running_time(pipeline);
    if (!GST_CLOCK_TIME_IS_VALID(running) || running == 0)
        return 0;

    int rate = 0;
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK: {
            auto *element = GST_ELEMENT(g_value_get_object(&item));
            if (isVideoSink(element)) {
                const double perSecond =
                    double(renderedFrames(element)) * double(GST_SECOND) / double(running);
                const int value = int(std::lround(perSecond * 100.0));
                // Several renderers: a positive reading wins over an empty one.
                if (value > 0)
                    rate = value;
            }
            g_value_reset(&item);
            break;
        }
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(it);
            rate = 0;
            break;
        case GST_ITERATOR_ERROR:
        case GST_ITERATOR_DONE:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return rate;
}

QString formatFrameRate(int ratePer100) {
    QString text = QString::number(ratePer100);
    if (text.size() >= 2)
        text.insert(text.size() - 2, QLatin1Char('.'));
    else
        text.prepend(QLatin1Char('.'));
    return text;
}

} // namespace zuv
