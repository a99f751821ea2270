#pragma once

#include "core/broadcastoptions.h"

#include <QSize>
#include <QString>
#include <QStringList>

namespace zuv {

class PlayerCore;

// What the Control Panel's controls show: filled from the player's state when it is gathered,
// written back by Apply. Indexes are entry indexes of the lists; -1 is no selection.
struct ControlPanelState {
    // "General"
    int videoRenderer = 0; // 0 "DSWindowEx", 1 "VMR9"
    bool autoFullScreenStart = false;
    bool rememberMode = false;
    bool compactMode = false;
    bool rememberWindowPosition = false;
    bool showLogo = false;
    bool fadeIn = false;
    // "File Playback"
    int aspectRatio = 1;  // 0 "Stretched 4:3", 1 "Letterbox 16:9", 2 "Crop"
    int timeSettings = 1; // 0 "Elapsed", 1 "Remaining"
    bool offerAutoResume = false;
    bool autoResume = false;
    QStringList audioRenderers;
    int audioRenderer = -1;
    bool applyDeinterlace = false;
    // "Capture Card"
    QStringList captureCards;
    int captureCard = -1;
    int resolution = -1;
    int deinterlace = 0; // "No Deinterlace", "Normal Deinterlace", "DScaler Deinterlace"
    bool compatibilityMode = false;
    QStringList audioCards;
    int audioCard = -1;
    bool enhancedAudioMode = false;
    bool osdChannelNames = false;
    // "Broadcast Mode"
    int inputResolution = -1;
    int outputResolution = -1;
    int codec = 0;
    bool useDeinterlaceFilter = false;
    bool useDeinterlaceFilterEnabled = true;
    bool previewWhileBroadcast = false;
    bool previewWhileBroadcastEnabled = true;
    bool saveBroadcast = false;
    bool callvoteMode = false;
    bool denyRemoteChannel = false;
    RelayControls relay;

    bool operator==(const ControlPanelState &) const = default;
};

// The menu check marks of the device lists, which the window holds.
class ControlPanelHost {
public:
    virtual ~ControlPanelHost() = default;
    virtual void checkAudioRendererItem(int index) = 0;
    virtual void checkVideoDeviceItem(int index) = 0;
    virtual void checkAudioDeviceItem(int index) = 0;
};

// The fixed entries of the lists, as shown.
const QStringList &captureResolutionEntries();
const QStringList &broadcastResolutionEntries();
const QStringList &broadcastCodecEntries();
const QStringList &aspectRatioEntries();
const QStringList &deinterlaceEntries();
// "640x480" -> 640x480; invalid for anything else.
QSize resolutionOf(const QString &entry);

// Fills every control from the player's state, then runs the availability rule. A capture or
// broadcast size that no entry carries leaves that list as it was.
void gatherControlPanel(PlayerCore &core, ControlPanelState &state);
// Small broadcast input sizes can be previewed but not deinterlaced, large ones the other way
// round; only the input size decides.
void applyAvailability(ControlPanelState &state);
// Writes the controls back in their fixed order. It stops at the first step that cannot be
// made (a device list without a selection): the steps before stay applied, the later ones are
// skipped. False when it stopped early. Relay controls that do not pass their checks are left
// out, with a log line.
bool applyControlPanel(PlayerCore &core, ControlPanelHost &host, const ControlPanelState &state);

// The help pane's text for a control (named by its caption): a title line, an empty line and
// the help; empty for a control without help.
QString controlPanelHelp(const QString &control);
// The controls that have help, by caption.
QStringList controlPanelHelpControls();

} // namespace zuv
