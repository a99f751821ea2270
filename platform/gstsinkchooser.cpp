#include "platform/gstsinkchooser.h"

#include "platform/gststateworker.h"
#include "platform/platformlog.h"

namespace zuv {

namespace {

// A GstBin with one ghost sink pad; only plain members, since GLib allocates it.
struct Chooser {
    GstBin bin;
    SinkChoice *choice; // owned; emptied once chosen
    GstElement *chosen; // a child of the bin, under the object lock
    GstPad *ghost;      // the bin's own pad
};

struct ChooserClass {
    GstBinClass parentClass;
};

GstElementClass *parentClass = nullptr;

GType chooserType();

Chooser *asChooser(gpointer object) {
    return G_TYPE_CHECK_INSTANCE_CAST(object, chooserType(), Chooser);
}

bool isFakeSink(GstElement *element) {
    GstElementFactory *factory = gst_element_get_factory(element);
    return factory && g_strcmp0(GST_OBJECT_NAME(factory), "fakesink") == 0;
}

bool binHoldsFakeSink(GstElement *element) {
    if (!GST_IS_BIN(element))
        return isFakeSink(element);
    bool found = false;
    GstIterator *iterator = gst_bin_iterate_recurse(GST_BIN(element));
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(iterator, &item)) {
        case GST_ITERATOR_OK:
            found = found || isFakeSink(GST_ELEMENT(g_value_get_object(&item)));
            g_value_reset(&item);
            break;
        case GST_ITERATOR_RESYNC:
            found = false;
            gst_iterator_resync(iterator);
            break;
        default:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(iterator);
    return found;
}

// Opening the device is the only reliable test of whether a sink works here (xvimagesink
// without XVideo, no sound server...). Outside a pipeline its messages go nowhere.
bool opens(GstElement *sink, bool rejectFakeFallback) {
    if (setElementState(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE &&
        !(rejectFakeFallback && binHoldsFakeSink(sink)))
        return true;
    if (setElementState(sink, GST_STATE_NULL) == GST_STATE_CHANGE_FAILURE)
        qCWarning(lcPlatform) << "graph: a probed sink did not return to NULL";
    return false;
}

bool choose(Chooser *self) {
    SinkChoice *choice = self->choice;
    if (!choice)
        return false;
    GstObjectPtr<GstElement> kept;
    for (GstObjectPtr<GstElement> &candidate : choice->candidates) {
        if (!candidate)
            continue;
        if (opens(candidate.get(), choice->rejectFakeFallback)) {
            kept = std::move(candidate);
            break;
        }
        if (choice->rejected)
            choice->rejected(candidate.get());
    }
    if (!kept) {
        if (choice->fellBack)
            choice->fellBack();
        kept = std::move(choice->fallback); // the bin takes it to READY with itself
    }
    choice->candidates.clear();
    choice->fallback.reset();
    if (!kept)
        return false;
    const GstObjectPtr<GstPad> target(gst_element_get_static_pad(kept.get(), "sink"));
    GstElement *element = kept.get();
    if (!target || !gst_bin_add(GST_BIN(self), element))
        return false;
    if (!gst_ghost_pad_set_target(GST_GHOST_PAD(self->ghost), target.get())) {
        gst_bin_remove(GST_BIN(self), element);
        return false;
    }
    GST_OBJECT_LOCK(self);
    self->chosen = element;
    GST_OBJECT_UNLOCK(self);
    return true;
}

GstStateChangeReturn chooserChangeState(GstElement *element, GstStateChange transition) {
    Chooser *self = asChooser(element);
    bool chosen = false;
    GST_OBJECT_LOCK(self);
    chosen = self->chosen != nullptr;
    GST_OBJECT_UNLOCK(self);
    if (transition == GST_STATE_CHANGE_NULL_TO_READY && !chosen && !choose(self)) {
        GST_ELEMENT_ERROR(element, RESOURCE, OPEN_WRITE, ("No output could be opened."), (nullptr));
        return GST_STATE_CHANGE_FAILURE;
    }
    return parentClass->change_state(element, transition);
}

void chooserFinalize(GObject *object) {
    delete asChooser(object)->choice;
    G_OBJECT_CLASS(parentClass)->finalize(object);
}

void chooserClassInit(gpointer klass, gpointer) {
    parentClass = GST_ELEMENT_CLASS(g_type_class_peek_parent(klass));
    G_OBJECT_CLASS(klass)->finalize = chooserFinalize;
    GST_ELEMENT_CLASS(klass)->change_state = chooserChangeState;
    gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(klass), "Sink chooser", "Sink",
                                          "Keeps the first of its sinks that opens", "ZUV Player");
}

void chooserInit(GTypeInstance *instance, gpointer) {
    Chooser *self = reinterpret_cast<Chooser *>(instance);
    self->choice = nullptr;
    self->chosen = nullptr;
    // Without a target until the choice is made; links made before take it over then.
    self->ghost = gst_ghost_pad_new_no_target("sink", GST_PAD_SINK);
    gst_element_add_pad(GST_ELEMENT(self), self->ghost);
    GST_OBJECT_FLAG_SET(self, GST_ELEMENT_FLAG_SINK);
}

GType chooserType() {
    static const GType type = g_type_register_static_simple(
        GST_TYPE_BIN, "ZuvSinkChooser", sizeof(ChooserClass), chooserClassInit, sizeof(Chooser),
        chooserInit, GTypeFlags(0));
    return type;
}

} // namespace

GstObjectPtr<GstElement> makeSinkChooser(SinkChoice choice) {
    auto element = adoptGstObject(GST_ELEMENT(g_object_new(chooserType(), nullptr)));
    if (element)
        asChooser(element.get())->choice = new SinkChoice(std::move(choice));
    return element;
}

GstObjectPtr<GstElement> chosenSink(GstElement *chooser) {
    if (!chooser || !G_TYPE_CHECK_INSTANCE_TYPE(chooser, chooserType()))
        return {};
    Chooser *self = asChooser(chooser);
    GST_OBJECT_LOCK(self);
    GstElement *chosen = self->chosen ? GST_ELEMENT(gst_object_ref(self->chosen)) : nullptr;
    GST_OBJECT_UNLOCK(self);
    return GstObjectPtr<GstElement>(chosen);
}

} // namespace zuv
