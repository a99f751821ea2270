#include "capture/devicelist.h"

#include "platform/gstpipelines.h"

#include "capture/simulatedcard.h"
#include "capture/v4l2backend.h"

#include <QRegularExpression>

namespace zuv {

namespace {

// The V4L2 node of a video device, whichever provider (v4l2 or PipeWire) lists it.
QString v4l2PathOf(GstDevice *device) {
    GstStructure *structure = gst_device_get_properties(device);
    if (!structure)
        return {};
    QString path;
    for (const char *field : {"api.v4l2.path", "device.path"}) {
        const gchar *value = gst_structure_get_string(structure, field);
        if (value && g_str_has_prefix(value, "/dev/video")) {
            path = QString::fromUtf8(value);
            break;
        }
    }
    gst_structure_free(structure);
    return path;
}

} // namespace

int alsaCardOf(const GstStructure *properties, const QString &description) {
    for (const char *field : {"api.alsa.pcm.card", "api.alsa.card", "alsa.card"}) {
        if (!properties || !gst_structure_has_field(properties, field))
            continue;
        const GValue *value = gst_structure_get_value(properties, field);
        if (G_VALUE_HOLDS_INT(value))
            return g_value_get_int(value) >= 0 ? g_value_get_int(value) : -1;
        if (G_VALUE_HOLDS_UINT(value))
            return int(qMin<guint>(g_value_get_uint(value), G_MAXINT));
        if (G_VALUE_HOLDS_STRING(value)) {
            bool ok = false;
            const int card = QString::fromUtf8(g_value_get_string(value)).toInt(&ok);
            if (ok && card >= 0)
                return card;
        }
    }
    // An ALSA source names its card in its device: "hw:1", "hw:1,0", "plughw:CARD=1,DEV=0".
    static const QRegularExpression alsaDevice(
        QStringLiteral(R"(\balsasrc\b.*\bdevice="?(?:plug)?hw:(?:CARD=)?(\d+))"));
    const QRegularExpressionMatch match = alsaDevice.match(description);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

const char *captureDeviceClasses(CaptureDeviceKind kind) {
    return kind == CaptureDeviceKind::Video ? "Video/Source" : "Audio/Source";
}

QList<CaptureDevice> captureDevicesFrom(GList *found, CaptureDeviceKind kind, bool simulated) {
    QList<CaptureDevice> devices;
    if (simulated && registerSimulatedSourceElements()) {
        if (kind == CaptureDeviceKind::Video)
            devices.append({QString::fromLatin1(kSimulatedTvCardName),
                            simulatedVideoSourceDescription(), QString(), true});
        else
            devices.append({QString::fromLatin1(kSimulatedAudioCaptureName),
                            simulatedAudioSourceDescription(), QString(), true});
    }
    for (GList *item = found; item; item = item->next) {
        GstDevice *device = GST_DEVICE(item->data);
        if (!gst_device_has_classes(device, captureDeviceClasses(kind)))
            continue;
        const GCharPtr name(gst_device_get_display_name(device));
        CaptureDevice entry;
        entry.name = QString::fromUtf8(name.get());
        if (kind == CaptureDeviceKind::Video)
            entry.v4l2Path = v4l2PathOf(device);
        // A V4L2 card is read through v4l2src, whose node the device interfaces share.
        entry.description = entry.v4l2Path.isEmpty() ? describeDeviceElement(device)
                                                     : QStringLiteral("v4l2src device=") +
                                                           quotedLaunchValue(entry.v4l2Path);
        if (kind == CaptureDeviceKind::Audio) {
            GstStructure *properties = gst_device_get_properties(device);
            entry.alsaCard = alsaCardOf(properties, entry.description);
            if (properties)
                gst_structure_free(properties);
        }
        if (!entry.description.isEmpty())
            devices.append(entry);
    }
    return devices;
}

QList<CaptureDevice> enumerateCaptureDevices(CaptureDeviceKind kind, bool simulated) {
    const char *classes = captureDeviceClasses(kind);
    // Not floating: the monitor is returned with a full reference.
    const GstObjectPtr<GstDeviceMonitor> monitor(gst_device_monitor_new());
    if (!monitor || gst_device_monitor_add_filter(monitor.get(), classes, nullptr) == 0)
        return captureDevicesFrom(nullptr, kind, simulated);
    if (!gst_device_monitor_start(monitor.get())) {
        qCInfo(lcCapture) << "capture devices: no device monitor could start for" << classes;
        return captureDevicesFrom(nullptr, kind, simulated);
    }
    GList *list = gst_device_monitor_get_devices(monitor.get());
    QList<CaptureDevice> devices = captureDevicesFrom(list, kind, simulated);
    g_list_free_full(list, gst_object_unref);
    gst_device_monitor_stop(monitor.get());
    return devices;
}

GstObjectPtr<GstElement> createCaptureSource(const CaptureDevice &device, QString *error) {
    if (device.simulated)
        registerSimulatedSourceElements();
    GError *raw = nullptr;
    GstElement *element = gst_parse_bin_from_description_full(
        device.description.toUtf8().constData(), TRUE, nullptr, GST_PARSE_FLAG_NONE, &raw);
    const GErrorPtr parseError(raw);
    if (!element || parseError) {
        if (error)
            *error = parseError ? QString::fromUtf8(parseError->message)
                                : QStringLiteral("no element for %1").arg(device.description);
        if (element)
            gst_object_unref(gst_object_ref_sink(element));
        return nullptr;
    }
    return adoptGstObject(element);
}

std::optional<CaptureDeviceInterfaces> openCaptureDevice(const CaptureDevice &device,
                                                         AutoTuneTable autoTune,
                                                         const SimulatedFaults &faults,
                                                         QString *error) {
    if (device.simulated)
        return openSimulatedTvCard(autoTune, faults);
    if (!device.v4l2Path.isEmpty())
        return openV4l2Interfaces(device.v4l2Path, autoTune, error);
    return CaptureDeviceInterfaces{};
}

RestoredDeviceChoice restoreDeviceChoice(const StoredDeviceChoice &stored, int videoDeviceCount,
                                         int audioDeviceCount) {
    const auto inList = [](int index, int count) -> std::optional<int> {
        if (index >= 0 && index < count)
            return index;
        return std::nullopt;
    };
    RestoredDeviceChoice restored;
    if (stored.videoDeviceChosen) {
        restored.videoDevice = inList(stored.videoDeviceIndex, videoDeviceCount);
        if (stored.audioDeviceChosen)
            restored.audioDevice = inList(stored.audioDeviceIndex, audioDeviceCount);
    }
    // The menu items re-selected when the window is first shown win over the stored indices.
    if (const auto item = inList(stored.videoMenuIndex, videoDeviceCount)) {
        restored.videoDevice = item;
        restored.checkedVideoItem = item;
    }
    if (const auto item = inList(stored.audioMenuIndex, audioDeviceCount)) {
        restored.audioDevice = item;
        restored.checkedAudioItem = item;
    }
    return restored;
}

} // namespace zuv
