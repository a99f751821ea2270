#include "core/devicescan.h"

#include <QObject>
#include <QThread>

#include <memory>

namespace zuv {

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
    QThread *thread = QThread::create([lists, simulated] { *lists = scanDevices(simulated); });
    thread->setObjectName(QStringLiteral("device scan"));
    QObject::connect(thread, &QThread::finished, context,
                     [lists, listed = std::move(listed)] { listed(std::move(*lists)); });
    // A scan still running when the program ends is left to the process exit.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace zuv
