#pragma once

#include "capture/capturedevice.h"

#include <QList>
#include <QString>

namespace zuv {

// A TV card without hardware: the device interfaces on a card state that lives as long as the
// process (as a real card's state outlives the program's handles), and two GStreamer elements,
// "zuvsimtvsrc" and "zuvsimaudiosrc", that show and sound that state. Every change made through
// the interfaces reaches running sources at once, by property changes on their inner elements.

inline constexpr auto kSimulatedTvCardName = "ZUV Simulated TV Card";
inline constexpr auto kSimulatedAudioCaptureName = "ZUV Simulated Audio Capture";

// Failures on purpose, named in ZUVPLAYER_SIMULATED_FAULTS (comma separated).
struct SimulatedFaults {
    bool noCrossbar = false;     // "no-crossbar"
    bool noDecoder = false;      // "no-decoder"
    bool noTuner = false;        // "no-tuner"
    bool noStreamConfig = false; // "no-stream-config": the pin has no stream configuration
    bool noVideoInfo = false;    // "no-videoinfo": every capability is FORMAT_VideoInfo2
    bool refuseFormat = false;   // "refuse-format": SetFormat fails
    bool busy = false;           // "busy": the sources fail to start, as a device in use
    // "disappear": about a second into a run the picture stops with a read error, as a card
    // that was pulled out or whose driver died
    bool disappear = false;

    bool operator==(const SimulatedFaults &) const = default;
};

SimulatedFaults parseSimulatedFaults(const QString &list);
SimulatedFaults simulatedFaultsFromEnvironment();

struct SimulatedStation {
    QString name;
    qint64 frequency_hz;
    QString pattern; // videotestsrc pattern of its picture (TV stations)
    int tone_hz;
};

// Signal is present within 0.5 MHz of a TV station and 0.1 MHz of an FM station.
const QList<SimulatedStation> &simulatedTvStations();
const QList<SimulatedStation> &simulatedFmStations();

// Makes the two source elements known to GStreamer (idempotent); the descriptions below parse
// only after this.
bool registerSimulatedSourceElements();
QString simulatedVideoSourceDescription();
QString simulatedAudioSourceDescription();

// How loud the card's sound reaches the sound card (0..1): the simulated mixer's line sets it.
void setSimulatedLineLevel(double level);
double simulatedLineLevel();

// The card's interfaces, minus those the faults take away.
CaptureDeviceInterfaces openSimulatedTvCard(AutoTuneTable autoTune, const SimulatedFaults &faults);

} // namespace zuv
