#include "core/devicescan.h"

#include <QLoggingCategory>
#include <QObject>
#include <QThread>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcCore)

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
    if (!thread) {
        qCWarning(lcCore) << "devices: no thread to list them on; listing them here";
        listed(scanDevices(simulated));
        return;
    }
    thread->setObjectName(QStringLiteral("device scan"));
    QObject::connect(thread, &QThread::finished, context,
                     [lists, listed = std::move(listed)] { listed(std::move(*lists)); });
    // A scan still running when the program ends is left to the process exit.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace zuv
