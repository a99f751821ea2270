#pragma once

#include <gst/gst.h>

#include <memory>

namespace zuv {

// Owning holders for GLib/GStreamer references, so that every early return releases what it took.
struct GstObjectUnref {
    void operator()(gpointer object) const {
        if (object)
            gst_object_unref(object);
    }
};

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object)
            g_object_unref(object);
    }
};

struct GstMiniObjectUnref {
    void operator()(gpointer object) const {
        if (object)
            gst_mini_object_unref(GST_MINI_OBJECT_CAST(object));
    }
};

struct GErrorFree {
    void operator()(GError *error) const {
        if (error)
            g_error_free(error);
    }
};

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};

struct GStrvFree {
    void operator()(gchar **strings) const { g_strfreev(strings); }
};

template <typename T> using GstObjectPtr = std::unique_ptr<T, GstObjectUnref>;
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
template <typename T> using GstMiniObjectPtr = std::unique_ptr<T, GstMiniObjectUnref>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GCharPtr = std::unique_ptr<gchar, GFree>;
using GStrvPtr = std::unique_ptr<gchar *, GStrvFree>;

// Takes ownership of a newly created object. Floating references (fresh elements, parsed bins)
// are sunk first, so a bin that later adds the object takes a reference of its own.
template <typename T> GstObjectPtr<T> adoptGstObject(T *object) {
    if (object)
        gst_object_ref_sink(object);
    return GstObjectPtr<T>(object);
}

} // namespace zuv
