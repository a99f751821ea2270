/*
 * Turns device interfaces and a GStreamer deinterlacer into rows of plain values that can be
 * shown, and carries chosen values back. The read functions leave out what a device does not
 * offer. tuneFrequency and putStandard check a value against the device's limits, set it, and
 * return an empty string on success or a message to show. For the deinterlacer,
 * findGreedyhDeinterlacer supplies the element and deinterlacerRows lists its properties. Each row
 * shares ownership of the element, so setElementProperty and readElementProperty can work from the
 * row alone.
 */
#include "capture/propertypages.h"

#include "capture/analogvideostandard.h"
#include "capture/audiomixer.h"

#include <cstring>

namespace zuv {

QString videoPropertyName(VideoProperty property) {
    switch (property) {
    case VideoProperty::Brightness:
        return QStringLiteral("Brightness");
    case VideoProperty::Contrast:
        return QStringLiteral("Contrast");
    case VideoProperty::Hue:
        return QStringLiteral("Hue");
    case VideoProperty::Saturation:
        return QStringLiteral("Saturation");
    }
    return {};
}

QList<VideoControlRow> videoControlRows(const VideoControls &controls) {
    QList<VideoControlRow> rows;
    for (const VideoProperty property : {VideoProperty::Brightness, VideoProperty::Contrast,
                                         VideoProperty::Hue, VideoProperty::Saturation}) {
        const std::optional<ControlRange> range = controls.range(property);
        // A reversed range is skipped too, because qBound needs its minimum not to exceed its
        // maximum.
        if (!range || range->maximum < range->minimum)
            continue;
        const std::optional<int> value = controls.value(property);
        // With no current value the default is shown: a range of 0 to 255 with default 128 gives
        // 128. A value outside the range is pulled to its nearer end.
        rows.append({property, videoPropertyName(property), *range,
                     qBound(range->minimum, value.value_or(range->defaultValue), range->maximum)});
    }
    return rows;
}

QList<RecordingLineRow> recordingLineRows(const AudioMixer &device, int mixer) {
    QList<RecordingLineRow> rows;
    const int destination = mixer < 0 ? -1 : recordingDestination(device, mixer);
    if (destination < 0)
        return rows;
    const QStringList names = QStringList{device.destinations(mixer).value(destination)} +
                              device.sourceLines(mixer, destination);
    for (int i = 0; i < names.size(); ++i) {
        RecordingLineRow row{i - 1, names.at(i), device.volume(mixer, destination, i - 1),
                             device.mute(mixer, destination, i - 1)};
        if (row.volume || row.select)
            rows.append(row);
    }
    return rows;
}

// Each row lists the inputs its output can take, with their crossbar pin numbers rather than their
// place in the row. On an InputCrossbar with two video inputs and one audio input, the audio row
// holds a single entry with pin 2.
QList<CrossbarOutputRow> crossbarRows(const Crossbar &crossbar) {
    QList<CrossbarOutputRow> rows;
    for (int output = 0; output < crossbar.outputPinCount(); ++output) {
        CrossbarOutputRow row;
        row.pin = output;
        const std::optional<CrossbarPin> info = crossbar.pinInfo(PinDirection::Output, output);
        row.name = info ? info->name : QStringLiteral("Output %1").arg(output);
        for (int input = 0; input < crossbar.inputPinCount(); ++input) {
            if (!crossbar.CanRoute(output, input))
                continue;
            const std::optional<CrossbarPin> in = crossbar.pinInfo(PinDirection::Input, input);
            row.inputs.append({input, in ? in->name : QStringLiteral("Input %1").arg(input)});
        }
        row.routedTo = crossbar.get_IsRoutedTo(output);
        rows.append(row);
    }
    return rows;
}

// Either pointer may be null, and its half of the state then keeps its defaults. The range is
// likewise left alone unless ChannelMinMax returns S_OK.
TunerState readTunerState(ChannelTuner *tuner, const VideoDecoder *decoder) {
    TunerState state;
    if (tuner) {
        state.mode = tuner->get_Mode();
        state.frequency_hz = tuner->frequency_hz();
        qint64 minimum = 0;
        qint64 maximum = 0;
        if (tuner->ChannelMinMax(&minimum, &maximum) == S_OK)
            state.range_hz = std::pair{minimum, maximum};
        AMTunerSignalStrength signal = AMTUNER_HASNOSIGNALSTRENGTH;
        if (succeeded(tuner->SignalPresent(&signal)))
            state.signal = signal;
    }
    if (decoder) {
        const qint32 available = decoder->availableTVFormats();
        for (const qint32 standard : analogVideoStandards()) {
            if (available & standard)
                state.standards.append(standard);
        }
        state.standard = decoder->get_TVFormat();
    }
    return state;
}

QString signalText(AMTunerSignalStrength signal) {
    switch (signal) {
    case AMTUNER_SIGNALPRESENT:
        return QStringLiteral("Signal present");
    case AMTUNER_NOSIGNAL:
        return QStringLiteral("No signal");
    case AMTUNER_HASNOSIGNALSTRENGTH:
        break;
    }
    return QStringLiteral("Signal strength unknown");
}

// The range is checked only when the tuner reports one, with both ends allowed; otherwise the
// tuner alone decides. The call goes to the underlying tuner in hertz and does not pass through
// put_Channel.
QString tuneFrequency(ChannelTuner &tuner, qint64 frequency_hz) {
    qint64 minimum = 0;
    qint64 maximum = 0;
    if (tuner.ChannelMinMax(&minimum, &maximum) == S_OK &&
        (frequency_hz < minimum || frequency_hz > maximum))
        return QStringLiteral("The frequency %1 MHz is outside the tuner's range (%2 - %3 MHz).")
            .arg(double(frequency_hz) / 1e6, 0, 'f', 2)
            .arg(double(minimum) / 1e6, 0, 'f', 2)
            .arg(double(maximum) / 1e6, 0, 'f', 2);
    if (!tuner.tuner().setFrequency_hz(frequency_hz))
        return QStringLiteral("The tuner refused the frequency %1 MHz.")
            .arg(double(frequency_hz) / 1e6, 0, 'f', 2);
    return {};
}

QString putStandard(VideoDecoder &decoder, qint32 standard) {
    const QString name =
        analogVideoStandardName(standard).replace(QLatin1Char('_'), QLatin1Char(' '));
    // The second test lets only a single bit through: 3 & 2 is 2, so a mask of two standards is
    // refused even when the device has both. Zero fails the first test.
    if (!(decoder.availableTVFormats() & standard) || (standard & (standard - 1)) != 0)
        return QStringLiteral("The capture device does not support the TV standard %1.")
            .arg(name.isEmpty() ? QString::number(standard) : name);
    const ResultCode result = decoder.put_TVFormat(standard);
    // The two-argument arg fills both places in one pass, so a percent sign in the name is not
    // taken as a place.
    if (result != S_OK)
        return QStringLiteral("The TV standard %1 could not be set: %2")
            .arg(name, AMGetErrorText(result));
    return {};
}

// --- The deinterlacer ---------------------------------------------------------------------

namespace {

// The factory name is checked first, since other elements may have no "method" property. The
// method is compared by its nick, so the plugin's enum type need not be known here.
bool isGreedyhDeinterlacer(GstElement *element) {
    GstElementFactory *factory = gst_element_get_factory(element);
    if (!factory ||
        std::strcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "deinterlace") != 0)
        return false;
    gint method = -1;
    g_object_get(element, "method", &method, nullptr);
    GParamSpec *param = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "method");
    if (!param || !G_IS_PARAM_SPEC_ENUM(param))
        return false;
    const GEnumValue *value = g_enum_get_value(G_PARAM_SPEC_ENUM(param)->enum_class, method);
    return value && std::strcmp(value->value_nick, "greedyh") == 0;
}

// Takes a reference of its own and drops it with the last copy, so rows stay usable after the
// pipeline lets go of the element.
std::shared_ptr<GObject> sharedRef(gpointer object) {
    g_object_ref(object);
    return std::shared_ptr<GObject>(G_OBJECT(object), [](GObject *o) { g_object_unref(o); });
}

// Rows are made for unsigned, int, boolean and enum properties; other types are passed over. The
// limits of a Choice row are left alone, as its values are the enum's own and need not be
// contiguous.
void appendRows(QList<ElementPropertyRow> &rows, const std::shared_ptr<GObject> &owner,
                const QStringList &skip) {
    guint count = 0;
    GParamSpec **params = g_object_class_list_properties(G_OBJECT_GET_CLASS(owner.get()), &count);
    for (guint i = 0; i < count; ++i) {
        GParamSpec *param = params[i];
        const QString name = QString::fromUtf8(g_param_spec_get_name(param));
        // Only what the page can show and change; GstObject's own name and parent stay out.
        if (!(param->flags & G_PARAM_WRITABLE) || !(param->flags & G_PARAM_READABLE) ||
            (param->flags & G_PARAM_CONSTRUCT_ONLY) || skip.contains(name) ||
            param->owner_type == GST_TYPE_OBJECT)
            continue;
        ElementPropertyRow row;
        row.owner = owner;
        row.name = name;
        row.nick = QString::fromUtf8(g_param_spec_get_nick(param));
        row.blurb = QString::fromUtf8(g_param_spec_get_blurb(param));
        if (G_IS_PARAM_SPEC_UINT(param)) {
            row.minimum = G_PARAM_SPEC_UINT(param)->minimum;
            row.maximum = G_PARAM_SPEC_UINT(param)->maximum;
        } else if (G_IS_PARAM_SPEC_INT(param)) {
            row.minimum = G_PARAM_SPEC_INT(param)->minimum;
            row.maximum = G_PARAM_SPEC_INT(param)->maximum;
        } else if (G_IS_PARAM_SPEC_BOOLEAN(param)) {
            row.kind = ElementPropertyRow::Kind::Boolean;
            row.maximum = 1;
        } else if (G_IS_PARAM_SPEC_ENUM(param)) {
            row.kind = ElementPropertyRow::Kind::Choice;
            GEnumClass *enumClass = G_PARAM_SPEC_ENUM(param)->enum_class;
            for (guint v = 0; v < enumClass->n_values; ++v)
                row.choices.append({enumClass->values[v].value,
                                    QString::fromUtf8(enumClass->values[v].value_nick)});
        } else {
            continue;
        }
        row.value = readElementProperty(row);
        rows.append(row);
    }
    // Only the array is freed; the specs in it belong to the class.
    g_free(params);
}

} // namespace

GstObjectPtr<GstElement> findGreedyhDeinterlacer(GstElement *pipeline) {
    if (!pipeline || !GST_IS_BIN(pipeline))
        return {};
    GstObjectPtr<GstElement> found;
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done && !found) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK: {
            auto *element = GST_ELEMENT(g_value_get_object(&item));
            // A separate reference is taken before g_value_reset below drops the one the iterator
            // handed out.
            if (isGreedyhDeinterlacer(element))
                found.reset(GST_ELEMENT(gst_object_ref(element)));
            g_value_reset(&item);
            break;
        }
        case GST_ITERATOR_RESYNC:
            // The bin changed during the walk. Starting again loses nothing, as the loop ends with
            // the first match.
            gst_iterator_resync(it);
            break;
        case GST_ITERATOR_ERROR:
        case GST_ITERATOR_DONE:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

QList<ElementPropertyRow> deinterlacerRows(GstElement *deinterlacer) {
    QList<ElementPropertyRow> rows;
    if (!deinterlacer)
        return rows;
    // GStreamer keeps the method's own tuning (max-comb, motion thresholds) out of reach; the
    // element's settings are what can be changed. The method stays, or this is no greedyh.
    appendRows(rows, sharedRef(deinterlacer), {QStringLiteral("method")});
    return rows;
}

bool setElementProperty(const ElementPropertyRow &row, qint64 value) {
    if (!row.owner)
        return false;
    // The limits are tested at 64 bits before the casts below: -1 for an unsigned property would
    // otherwise become 4294967295. A Choice is looked up in its enum instead.
    if (row.kind != ElementPropertyRow::Kind::Choice &&
        (value < row.minimum || value > row.maximum))
        return false;
    GParamSpec *param =
        g_object_class_find_property(G_OBJECT_GET_CLASS(row.owner.get()), row.name.toUtf8());
    if (!param)
        return false;
    const QByteArray name = row.name.toUtf8();
    // g_object_set reads its values as variable arguments, so each cast must match the property's
    // type.
    if (G_IS_PARAM_SPEC_UINT(param))
        g_object_set(row.owner.get(), name.constData(), guint(value), nullptr);
    else if (G_IS_PARAM_SPEC_INT(param))
        g_object_set(row.owner.get(), name.constData(), gint(value), nullptr);
    else if (G_IS_PARAM_SPEC_BOOLEAN(param))
        g_object_set(row.owner.get(), name.constData(), gboolean(value != 0), nullptr);
    else if (G_IS_PARAM_SPEC_ENUM(param)) {
        if (!g_enum_get_value(G_PARAM_SPEC_ENUM(param)->enum_class, gint(value)))
            return false;
        g_object_set(row.owner.get(), name.constData(), gint(value), nullptr);
    } else
        return false;
    // Reading back catches an element that adjusted or ignored the value; true means the property
    // now holds it.
    return readElementProperty(row) == value;
}

// Returns 0 for a row without an owner, an unknown property or a type not handled below, so a 0
// alone does not prove that the property was read.
qint64 readElementProperty(const ElementPropertyRow &row) {
    if (!row.owner)
        return 0;
    GParamSpec *param =
        g_object_class_find_property(G_OBJECT_GET_CLASS(row.owner.get()), row.name.toUtf8());
    if (!param)
        return 0;
    GValue value = G_VALUE_INIT;
    g_value_init(&value, param->value_type);
    g_object_get_property(row.owner.get(), row.name.toUtf8().constData(), &value);
    qint64 result = 0;
    if (G_VALUE_HOLDS_UINT(&value))
        result = g_value_get_uint(&value);
    else if (G_VALUE_HOLDS_INT(&value))
        result = g_value_get_int(&value);
    else if (G_VALUE_HOLDS_BOOLEAN(&value))
        result = g_value_get_boolean(&value) ? 1 : 0;
    else if (G_VALUE_HOLDS_ENUM(&value))
        result = g_value_get_enum(&value);
    g_value_unset(&value);
    return result;
}

} // namespace zuv
