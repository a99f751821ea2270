#include "playback/audiorenderers.h"

#include "platform/gstptr.h"

#include <QLoggingCategory>
#include <QStringList>

#include <gst/gst.h>

Q_DECLARE_LOGGING_CATEGORY(lcPlayback)

namespace zuv {

namespace {

// A description that makes the same sink the device would make: its factory and the property
// that names the device.
QString describeSink(GstDevice *device) {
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
            QString text = QString::fromUtf8(value.get());
            text.replace(QLatin1Char('"'), QLatin1String("\\\""));
            description += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(property), text);
            break;
        }
    }
    return description;
}

} // namespace

bool simulatedDevicesRequested(const QStringList &arguments) {
    return arguments.contains(QStringLiteral("--simulated-devices")) ||
           qEnvironmentVariable("ZUVPLAYER_SIMULATED_DEVICES") == QLatin1String("1");
}

QList<AudioRendererDevice> enumerateAudioRenderers(bool simulated) {
    if (simulated)
        return {{QStringLiteral("Simulated Audio Renderer"), QStringLiteral("fakesink sync=true")}};

    QList<AudioRendererDevice> devices;
    // Not floating: the monitor is returned with a full reference.
    const GstObjectPtr<GstDeviceMonitor> monitor(gst_device_monitor_new());
    if (!monitor)
        return devices;
    if (gst_device_monitor_add_filter(monitor.get(), "Audio/Sink", nullptr) == 0)
        return devices;
    if (!gst_device_monitor_start(monitor.get())) {
        qCInfo(lcPlayback) << "audio renderers: no device monitor could start";
        return devices;
    }
    GList *list = gst_device_monitor_get_devices(monitor.get());
    for (GList *item = list; item; item = item->next) {
        GstDevice *device = GST_DEVICE(item->data);
        const GCharPtr name(gst_device_get_display_name(device));
        const QString description = describeSink(device);
        if (!description.isEmpty())
            devices.append({QString::fromUtf8(name.get()), description});
    }
    g_list_free_full(list, gst_object_unref);
    gst_device_monitor_stop(monitor.get());
    return devices;
}

} // namespace zuv
