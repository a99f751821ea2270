#include "core/devicescan.h"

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

// The early scan, once, when it was made for the same devices.
std::optional<std::shared_future<DeviceLists>> takeEarlyScan(bool simulated) {
    std::lock_guard lock(earlyMutex);
    std::optional<EarlyScan> taken = std::exchange(earlyScan, std::nullopt);
    if (!taken || taken->simulated != simulated)
        return std::nullopt;
    return taken->lists;
}

} // namespace

DeviceLists scanDevices(bool simulated) {
    DeviceLists lists;
    lists.video = enumerateCaptureDevices(CaptureDeviceKind::Video, simulated);
    lists.audio = enumerateCaptureDevices(CaptureDeviceKind::Audio, simulated);
    lists.renderers = enumerateAudioRenderers(simulated);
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
    }
    // Like the scan thread above, one still running when the program ends is left to the
    // process exit.
    std::thread([promise, simulated] {
        gst_init(nullptr, nullptr);
        promise->set_value(scanDevices(simulated));
    }).detach();
}

} // namespace zuv
