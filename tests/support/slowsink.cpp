#include "support/slowsink.h"

#include <gst/base/gstbasesink.h>

namespace zuv::test {

namespace {

// Plain members only: GLib allocates the instance.
struct SlowSink {
    GstBaseSink parent;
    guint delay_ms;
    guint failTransition;
    gboolean failError;
};

struct SlowSinkClass {
    GstBaseSinkClass parentClass;
};

enum { PropDelay = 1, PropFailTransition, PropFailError };

GstElementClass *parentClass = nullptr;

GType slowSinkType();

SlowSink *asSlowSink(gpointer object) {
    return G_TYPE_CHECK_INSTANCE_CAST(object, slowSinkType(), SlowSink);
}

GstStateChangeReturn changeState(GstElement *element, GstStateChange transition) {
    SlowSink *self = asSlowSink(element);
    GST_OBJECT_LOCK(self);
    const guint delay_ms = self->delay_ms;
    const bool fails = self->failTransition == guint(transition);
    const bool withError = self->failError;
    GST_OBJECT_UNLOCK(self);
    if (delay_ms > 0)
        g_usleep(gulong(delay_ms) * 1000);
    if (fails) {
        if (withError)
            GST_ELEMENT_ERROR(element, RESOURCE, OPEN_WRITE, ("The test device refused."),
                              ("as it was told to"));
        return GST_STATE_CHANGE_FAILURE;
    }
    return parentClass->change_state(element, transition);
}

void setProperty(GObject *object, guint id, const GValue *value, GParamSpec *param) {
    SlowSink *self = asSlowSink(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
    case PropDelay:
        self->delay_ms = g_value_get_uint(value);
        break;
    case PropFailTransition:
        self->failTransition = g_value_get_uint(value);
        break;
    case PropFailError:
        self->failError = g_value_get_boolean(value);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
        break;
    }
    GST_OBJECT_UNLOCK(self);
}

void getProperty(GObject *object, guint id, GValue *value, GParamSpec *param) {
    SlowSink *self = asSlowSink(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
    case PropDelay:
        g_value_set_uint(value, self->delay_ms);
        break;
    case PropFailTransition:
        g_value_set_uint(value, self->failTransition);
        break;
    case PropFailError:
        g_value_set_boolean(value, self->failError);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
        break;
    }
    GST_OBJECT_UNLOCK(self);
}

GstStaticPadTemplate sinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

void classInit(gpointer klass, gpointer) {
    parentClass = GST_ELEMENT_CLASS(g_type_class_peek_parent(klass));
    GObjectClass *objectClass = G_OBJECT_CLASS(klass);
    objectClass->set_property = setProperty;
    objectClass->get_property = getProperty;
    const auto flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(
        objectClass, PropDelay,
        g_param_spec_uint("delay", "Delay", "ms each state change waits", 0, 60000, 0, flags));
    g_object_class_install_property(objectClass, PropFailTransition,
                                    g_param_spec_uint("fail-transition", "Failing transition",
                                                      "GstStateChange that fails", 0, G_MAXUINT, 0,
                                                      flags));
    g_object_class_install_property(
        objectClass, PropFailError,
        g_param_spec_boolean("fail-error", "Error", "post an error on failing", FALSE, flags));
    GstElementClass *elementClass = GST_ELEMENT_CLASS(klass);
    elementClass->change_state = changeState;
    gst_element_class_add_static_pad_template(elementClass, &sinkTemplate);
    gst_element_class_set_static_metadata(elementClass, "Slow test sink", "Sink",
                                          "A device that takes its time or refuses", "tests");
}

GType slowSinkType() {
    static const GType type =
        g_type_register_static_simple(GST_TYPE_BASE_SINK, "ZuvTestSlowSink", sizeof(SlowSinkClass),
                                      classInit, sizeof(SlowSink), nullptr, GTypeFlags(0));
    return type;
}

} // namespace

void registerSlowSink() {
    static const bool registered =
        gst_element_register(nullptr, "zuvtestsink", GST_RANK_NONE, slowSinkType());
    (void)registered;
}

} // namespace zuv::test
