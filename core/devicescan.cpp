#include "core/devicescan.h"

#include "capture/captureresult.h"
#include "platform/gstptr.h"

#include <QObject>
#include <QThread>

#include <gst/gst.h>

#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace zuv {

namespace {

struct EarlyScan {
    bool simulated = false;
    std::shared_future<DeviceLists> lists;
};

std::mutex earlyMutex;
std::optional<EarlyScan> earlyScan;
// The early scan's end, kept after its lists were taken, for the program's own end to wait for.
std::optional<std::shared_future<DeviceLists>> earlyScanEnd;

// The early scan, once, when it was made for the same devices.
std::optional<std::shared_future<DeviceLists>> takeEarlyScan(bool simulated) {
    std::lock_guard lock(earlyMutex);
    std::optional<EarlyScan> taken = std::exchange(earlyScan, std::nullopt);
    if (!taken || taken->simulated != simulated)
        return std::nullopt;
    return taken->lists;
}

} // namespace

// One monitor for the three lists: each provider starts once (PipeWire and PulseAudio connect
// and load their modules each time) instead of once a list.
DeviceLists scanDevices(bool simulated) {
    const GstObjectPtr<GstDeviceMonitor> monitor(gst_device_monitor_new());
    bool started = monitor != nullptr;
    if (started) {
        gst_device_monitor_add_filter(monitor.get(), captureDeviceClasses(CaptureDeviceKind::Video),
                                      nullptr);
        gst_device_monitor_add_filter(monitor.get(), captureDeviceClasses(CaptureDeviceKind::Audio),
                                      nullptr);
        if (!simulated)
            gst_device_monitor_add_filter(monitor.get(), kAudioRendererClasses, nullptr);
        started = gst_device_monitor_start(monitor.get());
        if (!started)
            qCInfo(lcCapture) << "devices: no device monitor could start";
    }
    GList *found = started ? gst_device_monitor_get_devices(monitor.get()) : nullptr;
    DeviceLists lists;
    lists.video = captureDevicesFrom(found, CaptureDeviceKind::Video, simulated);
    lists.audio = captureDevicesFrom(found, CaptureDeviceKind::Audio, simulated);
    lists.renderers = simulated ? simulatedAudioRenderers() : audioRenderersFrom(found);
    g_list_free_full(found, gst_object_unref);
    if (started)
        gst_device_monitor_stop(monitor.get());
    return lists;
}

void scanDevicesInBackground(bool simulated, QObject *context,
                             std::function<void(DeviceLists)> listed) {
    auto lists = std::make_shared<DeviceLists>();
    QThread *thread = QThread::create([lists, simulated, early = takeEarlyScan(simulated)] {
        *lists = early ? early->get() : scanDevices(simulated);
    });
    thread->setObjectName(QStringLiteral("device scan"));
    QObject::connect(thread, &QThread::finished, context,
                     [lists, listed = std::move(listed)] { listed(std::move(*lists)); });
    // A scan still running when the program ends is left to the process exit.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void startDeviceScanEarly(bool simulated) {
    auto promise = std::make_shared<std::promise<DeviceLists>>();
    {
        std::lock_guard lock(earlyMutex);
        earlyScan = EarlyScan{simulated, promise->get_future().share()};
        earlyScanEnd = earlyScan->lists;
    }
    // Like the scan thread above, one still running when the program ends is left to the
    // process exit.
    std::thread([promise, simulated] {
        gst_init(nullptr, nullptr);
        promise->set_value(scanDevices(simulated));
    }).detach();
}

void waitForEarlyDeviceScan() {
    std::optional<std::shared_future<DeviceLists>> end;
    {
        std::lock_guard lock(earlyMutex);
        end = earlyScanEnd;
    }
    if (end && end->wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        qWarning("device scan: still running as the program ends");
}

} // namespace zuv
