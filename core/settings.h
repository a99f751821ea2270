#pragma once

#include "broadcast/streamrelay.h"
#include "capture/capturesettings.h"

#include "model/program.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace zuv {

class RegistryStore;
class DialogService;
class DataProtector;
class DebugLog;

// Every stored option, held in memory between the read at start and the write at exit.
// The comment after each field names its value in the settings key.
struct Settings : CaptureCardSettings {
    bool broadcastPreview = true;                 // VALUE1
    int broadcastInputWidth = 384;                // VALUE4
    int broadcastInputHeight = 288;               // VALUE5
    int broadcastVideoKbps = 650;                 // VALUE6
    int broadcastAudioKbps = 150;                 // VALUE7
    bool broadcastSaveCopy = false;               // VALUE8
    bool timeRemaining = true;                    // VALUE9
    bool timeElapsed = false;                     // VALUE10
    bool frequencyCorrection = false;             // VALUE15
    int resumeCount = 0;                          // VALUE16
    bool offerAutoResume = true;                  // VALUE17
    bool rendererOverlay = true;                  // VALUE18
    bool rendererVmr9 = false;                    // VALUE19
    int smallWidth = 384;                         // VALUE23
    int smallHeightPlus26 = 288;                  // VALUE24
    int smallTop = 0;                             // VALUE25
    int smallLeft = 0;                            // VALUE26
    int lastTvChannel = 0;                        // VALUE27
    bool rememberMode = false;                    // VALUE28
    bool compactMode = false;                     // VALUE31
    bool silentChannelChange = false;             // VALUE33
    bool unused38 = false;                        // VALUE38
    bool unused39 = false;                        // VALUE39
    bool unused40 = true;                         // VALUE40
    QString language = QStringLiteral("English"); // VALUE41
    bool checkUpdatesAtStartup = false;           // VALUE43
    bool autoDownloadUpdates = false;             // VALUE44
    bool showLogo = false;                        // VALUE54
    int mixerDestination = 0;                     // VALUE55
    int mixerLine = 0;                            // VALUE56
    int mixerDevice = 0;                          // VALUE57
    int mixerVolume = 0;                          // VALUE58
    bool mixerMuteSelect = false;                 // VALUE59
    int broadcastFps = 25;                        // VALUE61
    int fmSliderChannelIndex = -1;                // VALUE63
    QString lastUrl;                              // VALUE65
    bool stayOnTop = false;                       // VALUE66
    bool smallWindowActive = false;               // VALUE67
    bool rememberWindowPosition = false;          // VALUE68
    int windowTop = 0;                            // VALUE69
    int windowLeft = 0;                           // VALUE70
    int windowWidth = 0;                          // VALUE71
    int windowHeight = 0;                         // VALUE72
    int timelineLeft = 200;                       // VALUE73
    int timelineTop = 300;                        // VALUE74
    bool autoFullScreenStart = false;             // VALUE76
    bool autoMovieLookup = false;                 // VALUE77
    bool osdChannelNames = true;                  // VALUE78
    bool remoteChannelChange = false;             // VALUE79
    bool broadcastDeinterlace = false;            // VALUE80
    QString broadcastLocalFile; // VALUE81 (default: broadcast.asf in the home folder)
    QString broadcastPort = QStringLiteral("2032"); // VALUE82
    QString maxUsers = QStringLiteral("32");        // VALUE83
    QString remotePassword;                         // VALUE84, protected at rest
    bool callvoteMode = false;                      // VALUE85
    int audioRendererItem = -1;                     // VALUE86
    QString tvAudioInputName;                       // VALUE87
    QString sourceMode;                             // VALUE88 (read into LastSourceMode)
    bool fadeIn = true;                             // VALUE89
    bool aspectStretched = false;                   // VALUE90
    bool aspectLetterBox = false;                   // VALUE91
    bool aspectCrop = false;                        // VALUE92
    int brightness = 750;                           // VALUE93
    int contrast = 10000;                           // VALUE94
    int hue = 0;                                    // VALUE95
    int saturation = 10000;                         // VALUE96
    int fileVolume = 0;                             // VALUE97
    int bassTrebleDefault2 = 0;                     // VALUE98
    int bassTrebleDefault1 = 0;                     // VALUE99
    int bassTrebleTv2 = 0;                          // VALUE100
    int bassTrebleTv1 = 0;                          // VALUE101
    bool enableBassTreble = true;                   // VALUE102
    bool autoResume = false;                        // VALUE103
    int broadcastOutputWidth = 384;                 // VALUE104
    int broadcastOutputHeight = 288;                // VALUE105
    int broadcastCodec = 0;                         // VALUE106
    bool borderHidden = false;                      // VALUE107
    bool applyDeinterlace = false;                  // VALUE108
    int audioRendererChosen = -1;                   // VALUE112
    bool controlPanelHelp = true;                   // VALUE113
    QString chatPort = QStringLiteral("2033");      // VALUE114
    int lastFmStation = 0;                          // VALUE271
    bool unused401 = false;                         // VALUE401

    // The relay to a streaming server: the settings key's Relay subkey, the key protected
    // at rest.
    RelaySettings relay;
    Settings();
};

struct SettingsReadResult {
    enum class Outcome { Continue, Quit };
    Outcome outcome = Outcome::Continue;
    bool firstRun = true;   // false once VALUE40 was read
    bool completed = false; // the last step (same version) ran without error
    QString storedVersion;  // empty when nothing was stored
};

// Reads the settings key into `settings` (which holds the defaults), asking the user where the
// stored values cannot be used; `done` gets the result, after the answers when there were
// questions. Quit means the user chose to end the program. Everything passed must outlive the
// questions.
void readSettings(const RegistryStore &store, DialogService &dialogs, DataProtector *protector,
                  DebugLog &log, Settings &settings, std::function<void(SettingsReadResult)> done);

struct SettingsWriteContext {
    bool firstRun = false;
    bool fmStationSelected = false; // "fm" mode with a station selected in the channel list
    int fmSelectedIndex = -1;
    std::function<void()> recordResumePosition; // runs at its place in the write order
};

// Calls `then` once the store can be written (true; at once when it can be now), or with false
// when another program still holds it after bound_ms; the window goes on meanwhile.
void whenSettingsWritable(RegistryStore &store, QObject *context, int bound_ms,
                          std::function<void(bool writable)> then);

// The Relay subkey. Values that are missing or of another type keep their defaults; numbers are
// kept to their ranges.
RelaySettings readRelaySettings(const RegistryStore &store, DataProtector *protector);

// Writes every value in its order; false (with a log line) when nothing was saved: the store
// cannot be written, settings were imported this run, or a write failed.
bool writeSettings(RegistryStore &store, DataProtector *protector, DebugLog &log,
                   const Settings &settings, const SettingsWriteContext &context);

} // namespace zuv
