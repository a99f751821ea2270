#pragma once

#include "capture/capturedevice.h"
#include "platform/gstptr.h"

#include <QList>
#include <QString>

#include <optional>

namespace zuv {

struct SimulatedFaults;

enum class CaptureDeviceKind { Video, Audio };

// One entry of Settings > "Video Capture Hw" or "Audio Capture Hw".
struct CaptureDevice {
    QString name;        // the menu caption
    QString description; // gst-launch fragment of its source element, for the VideoFilter binding
    QString v4l2Path;    // the V4L2 node behind it; empty when the device has none
    bool simulated = false;
    int alsaCard = -1; // the ALSA sound card behind an audio device; -1 when none is known

    bool operator==(const CaptureDevice &) const = default;
};

// The system's capture devices in enumeration order (GstDeviceMonitor Video/Source or
// Audio/Source). With simulated devices the simulated card's device comes first (index 0).
QList<CaptureDevice> enumerateCaptureDevices(CaptureDeviceKind kind, bool simulated);

// The same from devices a monitor listed (of any class: those of `kind` are taken).
QList<CaptureDevice> captureDevicesFrom(GList *devices, CaptureDeviceKind kind, bool simulated);
// The device classes of `kind`, as a monitor's filter takes them.
const char *captureDeviceClasses(CaptureDeviceKind kind);

// The ALSA card of an audio device from its provider's properties ("alsa.card" and the like,
// as PulseAudio and PipeWire give them) or from an ALSA device name in its element ("hw:1,0",
// "plughw:CARD=1"); -1 when neither names one.
int alsaCardOf(const GstStructure *properties, const QString &description);

// A new source element for the device; null with *error when it cannot be made.
GstObjectPtr<GstElement> createCaptureSource(const CaptureDevice &device, QString *error);

// The interfaces of a video capture device. nullopt with *error when its node cannot be opened
// (gone, or refused); a device without a V4L2 node has none. The faults apply to the simulated
// card only (simulatedFaultsFromEnvironment() in the program).
std::optional<CaptureDeviceInterfaces> openCaptureDevice(const CaptureDevice &device,
                                                         AutoTuneTable autoTune,
                                                         const SimulatedFaults &faults,
                                                         QString *error);

// The stored device choice, read at start-up.
struct StoredDeviceChoice {
    bool videoDeviceChosen = false; // VALUE11
    int videoDeviceIndex = -1;      // VALUE12
    bool audioDeviceChosen = false; // VALUE13
    int audioDeviceIndex = 0;       // VALUE14
    int videoMenuIndex = -1;        // VALUE111
    int audioMenuIndex = -1;        // VALUE110
};

// What start-up selects from it. A stored index beyond the present devices (one removed since
// the last run) selects nothing, and a device counts as chosen only when one was selected.
struct RestoredDeviceChoice {
    std::optional<int> videoDevice; // bound to VideoFilter
    std::optional<int> audioDevice; // AudioCaptureMoniker
    std::optional<int> checkedVideoItem;
    std::optional<int> checkedAudioItem;
    bool videoDeviceChosen() const { return videoDevice.has_value(); }
    bool audioDeviceChosen() const { return audioDevice.has_value(); }

    bool operator==(const RestoredDeviceChoice &) const = default;
};

RestoredDeviceChoice restoreDeviceChoice(const StoredDeviceChoice &stored, int videoDeviceCount,
                                         int audioDeviceCount);

} // namespace zuv
