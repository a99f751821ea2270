#pragma once

#include "capture/devicelist.h"
#include "playback/audiorenderers.h"

#include <QList>

#include <functional>

class QObject;

namespace zuv {

// Every device list the Settings menu shows.
struct DeviceLists {
    QList<CaptureDevice> video;
    QList<CaptureDevice> audio;
    QList<AudioRendererDevice> renderers;
};

// The device monitors probe every provider (V4L2, ALSA, PulseAudio, PipeWire), which takes a
// good part of a second per class.
DeviceLists scanDevices(bool simulated);

// Scans on a worker thread; `listed` runs on `context`'s thread, and not at all once `context`
// is gone. The first call takes over a scan that startDeviceScanEarly began with the same
// `simulated`.
void scanDevicesInBackground(bool simulated, QObject *context,
                             std::function<void(DeviceLists)> listed);

// Begins the scan at once on a thread of its own, which first initialises GStreamer (another
// gst_init waits for that): the program starts it before anything else, so that the lists are
// in when the window's creation asks for them instead of some time later. Call it once.
void startDeviceScanEarly(bool simulated);
// Waits (bounded) for the scan startDeviceScanEarly began: the program ends only once its thread
// no longer loads plugins, which the libraries' static data going would pull from under it.
void waitForEarlyDeviceScan();

} // namespace zuv
