#include "playback/audiorenderers.h"

#include "platform/filterplaceholder.h"
#include "platform/gstpipelines.h"
#include "platform/gstptr.h"

#include <QLoggingCategory>
#include <QStringList>

#include <gst/gst.h>

Q_DECLARE_LOGGING_CATEGORY(lcPlayback)

namespace zuv {

bool simulatedDevicesRequested(const QStringList &arguments) {
    return arguments.contains(QStringLiteral("--simulated-devices")) ||
           qEnvironmentVariable("ZUVPLAYER_SIMULATED_DEVICES") == QLatin1String("1");
}

QList<AudioRendererDevice> audioRenderersFrom(GList *found) {
    QList<AudioRendererDevice> devices;
    for (GList *item = found; item; item = item->next) {
        GstDevice *device = GST_DEVICE(item->data);
        if (!gst_device_has_classes(device, kAudioRendererClasses))
            continue;
        const GCharPtr name(gst_device_get_display_name(device));
        const QString description = describeDeviceElement(device);
        if (!description.isEmpty())
            devices.append({QString::fromUtf8(name.get()), description});
    }
    return devices;
}

QList<AudioRendererDevice> simulatedAudioRenderers() {
    return {{QStringLiteral("Simulated Audio Renderer"), QStringLiteral("fakesink sync=true")}};
}

QList<AudioRendererDevice> enumerateAudioRenderers(bool simulated) {
    if (simulated)
        return simulatedAudioRenderers();

    // Not floating: the monitor is returned with a full reference.
    const GstObjectPtr<GstDeviceMonitor> monitor(gst_device_monitor_new());
    if (!monitor)
        return {};
    if (gst_device_monitor_add_filter(monitor.get(), kAudioRendererClasses, nullptr) == 0)
        return {};
    if (!gst_device_monitor_start(monitor.get())) {
        qCInfo(lcPlayback) << "audio renderers: no device monitor could start";
        return {};
    }
    GList *list = gst_device_monitor_get_devices(monitor.get());
    QList<AudioRendererDevice> devices = audioRenderersFrom(list);
    g_list_free_full(list, gst_object_unref);
    gst_device_monitor_stop(monitor.get());
    return devices;
}

AudioRenderers::AudioRenderers(FilterPlaceholder *audioRender, std::function<void(int)> chosen)
    : m_audioRender(audioRender), m_onChosen(std::move(chosen)) {}

void AudioRenderers::OnSelectDevice3(int index) {
    if (index < 0 || index >= m_devices.size())
        return;
    m_chosen = index;
    bindChosen();
    if (m_onChosen)
        m_onChosen(index);
}

void AudioRenderers::bindChosen() const {
    if (!m_audioRender || m_chosen < 0 || m_chosen >= m_devices.size())
        return;
    const AudioRendererDevice &device = m_devices.at(m_chosen);
    m_audioRender->bind(device.description, device.name);
}

} // namespace zuv
