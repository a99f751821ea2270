#pragma once

#include <QList>

namespace zuv {

// More crossbar entries than this are not read; the rest of the key still is.
inline constexpr int kMaxCrossbarEntries = 10;

// The stored values the card modes read and record: the device choice, the card's routing,
// standard and format, and the card line's volume. The settings hold them among the rest.
struct CaptureCardSettings {
    int captureWidth = 768;         // VALUE2
    int captureHeight = 576;        // VALUE3
    bool videoDeviceChosen = false; // VALUE11
    int videoDeviceIndex = 0;       // VALUE12
    bool audioDeviceChosen = false; // VALUE13
    int audioDeviceIndex = 0;       // VALUE14
    bool compatibilityMode = true;  // VALUE32
    QList<int> crossbarRouting;     // VALUE34 and PIN1..PINn
    int savedTvFormat = 0;          // VALUE35
    bool useDriverDefaults = true;  // VALUE36
    int colourCompression = 5;      // VALUE49
    int captureFps = 25;            // VALUE60
    bool useCapturePin = false;     // VALUE62
    bool webcamMode = false;        // VALUE64
    int tvVolume = 0;               // VALUE75
    int deinterlaceMode = 0;        // VALUE109
    int audioCaptureItem = -1;      // VALUE110
    int videoCaptureItem = -1;      // VALUE111
};

} // namespace zuv
