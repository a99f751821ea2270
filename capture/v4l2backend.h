#pragma once

#include "capture/capturedevice.h"

namespace zuv {

// The device interfaces of a V4L2 node (/dev/videoN). The FM side of the tuner is the radio node
// (/dev/radioN) of the same card, found by its bus. Fails with *error when the node cannot be
// opened; interfaces the device does not offer stay null.
std::optional<CaptureDeviceInterfaces> openV4l2Interfaces(const QString &path,
                                                          AutoTuneTable autoTune, QString *error);

} // namespace zuv
