#include "platform/gstpipelines.h"

#include "platform/platformlog.h"

#include <gst/video/videooverlay.h>

#include <system_error>
#include <thread>

namespace zuv {

void releasePipelineInBackground(GstElement *pipeline) {
    if (!pipeline)
        return;
    const auto release = [pipeline] {
        if (gst_element_set_state(pipeline, GST_STATE_NULL) == GST_STATE_CHANGE_FAILURE)
            qCWarning(lcPlatform) << "a pipeline did not stop cleanly:"
                                  << GST_OBJECT_NAME(pipeline);
        gst_object_unref(pipeline);
    };
    try {
        std::thread(release).detach();
    } catch (const std::system_error &e) {
        qCWarning(lcPlatform) << "no thread to stop a pipeline:" << e.what();
        release();
    }
}

bool answerWindowRequest(GstMessage *message, WId window) {
    if (!gst_is_video_overlay_prepare_window_handle_message(message))
        return false;
    if (window != 0) {
        GstVideoOverlay *overlay = GST_VIDEO_OVERLAY(GST_MESSAGE_SRC(message));
        // The window's input belongs to Qt; an X sink selecting it would fail anyway.
        gst_video_overlay_handle_events(overlay, FALSE);
        gst_video_overlay_set_window_handle(overlay, static_cast<guintptr>(window));
    }
    return true;
}

void setPlayFlag(GstElement *playbin, const char *nick, bool on) {
    GParamSpec *property = g_object_class_find_property(G_OBJECT_GET_CLASS(playbin), "flags");
    if (!property || !G_IS_PARAM_SPEC_FLAGS(property))
        return;
    const GFlagsValue *flag =
        g_flags_get_value_by_nick(G_PARAM_SPEC_FLAGS(property)->flags_class, nick);
    if (!flag)
        return;
    guint flags = 0;
    g_object_get(playbin, "flags", &flags, nullptr);
    g_object_set(playbin, "flags", on ? flags | flag->value : flags & ~flag->value, nullptr);
}

} // namespace zuv
