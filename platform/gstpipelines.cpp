#include "platform/gstpipelines.h"

#include "platform/gststateworker.h"
#include "platform/missingplugins.h"

#include <gst/video/videooverlay.h>

#include <QStringList>

#include <memory>
#include <utility>

namespace zuv {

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

namespace {

// The first unlinked always pad of that direction among the bin's own elements. The search does
// not go into nested bins: a source bin's inner pads (a text overlay's text input, say) are its
// own business and must not become inputs of the whole.
GstPad *firstUnlinkedPad(GstBin *bin, GstPadDirection direction) {
    GstPad *found = nullptr;
    GstIterator *elements = gst_bin_iterate_elements(bin);
    GValue element = G_VALUE_INIT;
    while (!found && gst_iterator_next(elements, &element) == GST_ITERATOR_OK) {
        GstIterator *pads = gst_element_iterate_pads(GST_ELEMENT(g_value_get_object(&element)));
        GValue item = G_VALUE_INIT;
        while (!found && gst_iterator_next(pads, &item) == GST_ITERATOR_OK) {
            auto *pad = GST_PAD(g_value_get_object(&item));
            if (GST_PAD_DIRECTION(pad) == direction && !gst_pad_is_linked(pad))
                found = GST_PAD(gst_object_ref(pad));
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(pads);
        g_value_reset(&element);
    }
    g_value_unset(&element);
    gst_iterator_free(elements);
    return found;
}

} // namespace

namespace {

// The parse error's text; elements that are not installed are named, and asked for.
QString parseErrorText(const GError *parseError, GstParseContext *context,
                       const QString &description) {
    if (parseError &&
        g_error_matches(parseError, GST_PARSE_ERROR, GST_PARSE_ERROR_NO_SUCH_ELEMENT)) {
        const GStrvPtr missing(gst_parse_context_get_missing_elements(context));
        QStringList texts;
        for (gchar **name = missing.get(); name && *name; ++name) {
            texts << missingElementText(QString::fromUtf8(*name));
            requestMissingElement(QString::fromUtf8(*name));
        }
        if (!texts.isEmpty())
            return texts.join(QStringLiteral("; "));
    }
    return parseError ? QString::fromUtf8(parseError->message)
                      : QStringLiteral("Could not build \"%1\"").arg(description);
}

struct ParseContextFree {
    void operator()(GstParseContext *context) const { gst_parse_context_free(context); }
};
using ParseContextPtr = std::unique_ptr<GstParseContext, ParseContextFree>;

} // namespace

GstObjectPtr<GstElement> parseBin(const QString &description, QString *error) {
    GError *rawError = nullptr;
    const ParseContextPtr context(gst_parse_context_new());
    auto bin = adoptGstObject(gst_parse_bin_from_description_full(
        description.toUtf8().constData(), FALSE, context.get(), GST_PARSE_FLAG_NONE, &rawError));
    const GErrorPtr parseError(rawError);
    if (!bin || parseError) {
        if (error)
            *error = parseErrorText(parseError.get(), context.get(), description);
        return {};
    }
    // Ghost pads, so that a one-element and a many-element description plug in alike.
    for (const auto &[direction, name] :
         {std::pair{GST_PAD_SRC, "src"}, std::pair{GST_PAD_SINK, "sink"}}) {
        const GstObjectPtr<GstPad> inner(firstUnlinkedPad(GST_BIN(bin.get()), direction));
        if (!inner)
            continue;
        GstPad *ghost = gst_ghost_pad_new(name, inner.get());
        if (!ghost || !gst_element_add_pad(bin.get(), ghost)) {
            if (error)
                *error = QStringLiteral("Could not expose the pads of \"%1\"").arg(description);
            return {};
        }
    }
    return bin;
}

GstObjectPtr<GstElement> parseLaunch(const QByteArray &description, QString *error) {
    GError *rawError = nullptr;
    const ParseContextPtr context(gst_parse_context_new());
    GstElement *pipeline = gst_parse_launch_full(description.constData(), context.get(),
                                                 GST_PARSE_FLAG_FATAL_ERRORS, &rawError);
    const GErrorPtr parseError(rawError);
    if (!pipeline || parseError) {
        if (pipeline)
            gst_object_unref(pipeline);
        if (error)
            *error =
                parseErrorText(parseError.get(), context.get(), QString::fromUtf8(description));
        return {};
    }
    return adoptGstObject(pipeline);
}

QString quotedLaunchValue(QString text) {
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString describeDeviceElement(GstDevice *device) {
    const auto element = adoptGstObject(gst_device_create_element(device, nullptr));
    if (!element)
        return {};
    GstElementFactory *factory = gst_element_get_factory(element.get());
    if (!factory)
        return {};
    QString description = QString::fromUtf8(GST_OBJECT_NAME(factory));
    for (const char *property : {"device", "target-object", "path"}) {
        GParamSpec *param =
            g_object_class_find_property(G_OBJECT_GET_CLASS(element.get()), property);
        if (!param || param->value_type != G_TYPE_STRING || !(param->flags & G_PARAM_READABLE))
            continue;
        gchar *raw = nullptr;
        g_object_get(element.get(), property, &raw, nullptr);
        const GCharPtr value(raw);
        if (value && *value.get()) {
            description += QStringLiteral(" %1=%2").arg(
                QLatin1String(property), quotedLaunchValue(QString::fromUtf8(value.get())));
            break;
        }
    }
    return description;
}

PadMedia padMedia(GstPad *pad) {
    GstMiniObjectPtr<GstCaps> caps(gst_pad_get_current_caps(pad));
    if (!caps)
        caps.reset(gst_pad_query_caps(pad, nullptr));
    const char *media = caps && !gst_caps_is_empty(caps.get()) && !gst_caps_is_any(caps.get())
                            ? gst_structure_get_name(gst_caps_get_structure(caps.get(), 0))
                            : nullptr;
    const GCharPtr name(gst_pad_get_name(pad));
    const auto startsWith = [](const char *text, const char *prefix) {
        return text && g_str_has_prefix(text, prefix);
    };
    if (startsWith(media, "video/") || (!media && startsWith(name.get(), "video")))
        return PadMedia::Video;
    if (startsWith(media, "audio/") || (!media && startsWith(name.get(), "audio")))
        return PadMedia::Audio;
    return PadMedia::Other;
}

bool plugPadIntoChain(GstElement *bin, GstPad *pad, const QList<GstElement *> &chain,
                      const QList<GstElement *> &side, const std::function<bool()> &linkSide) {
    const QList<GstElement *> all = chain + side;
    // A reference given away (a sink made beforehand) counts as the floating one of a fresh
    // element, so that the bin's sink takes it over.
    for (GstElement *element : all)
        if (element && !g_object_is_floating(element))
            g_object_force_floating(G_OBJECT(element));
    if (chain.isEmpty() || all.contains(nullptr)) {
        for (GstElement *element : all)
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        return false;
    }
    // From here the bin owns them all, whatever fails.
    for (GstElement *element : all)
        gst_bin_add(GST_BIN(bin), element);
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        if (!gst_element_link(chain[i], chain[i + 1]))
            return false;
    if (linkSide && !linkSide())
        return false;
    for (GstElement *element : all)
        syncElementStateWithParent(element);
    const GstObjectPtr<GstPad> head(gst_element_get_static_pad(chain.first(), "sink"));
    return head && GST_PAD_LINK_SUCCESSFUL(gst_pad_link(pad, head.get()));
}

void postElementError(GstElement *source, const QString &text) {
    GError *error =
        g_error_new_literal(GST_CORE_ERROR, GST_CORE_ERROR_NEGOTIATION, text.toUtf8().constData());
    gst_element_post_message(source, gst_message_new_error(GST_OBJECT(source), error, nullptr));
    g_error_free(error);
}

} // namespace zuv
