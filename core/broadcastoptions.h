#pragma once

#include "broadcast/broadcastpresets.h"

#include <QString>
#include <QStringList>

namespace zuv {

struct Settings;

// The sizes "Input:" and "Output:" offer, and the codecs "Codec:" offers, in list order.
const QStringList &broadcastSizeTexts();
const QStringList &broadcastCodecTexts();
// A width's place in the size list; -1 for a width it does not hold.
int broadcastSizeIndex(int width);

// The relay's controls; the bitrates in kbit/s as the broadcast's are.
struct RelayControls {
    bool enabled = false;
    QString target;
    QString key;
    QString videoKbps = QStringLiteral("2500");
    QString audioKbps = QStringLiteral("128");
    QString keyFrameSeconds = QStringLiteral("2");

    bool operator==(const RelayControls &) const = default;
};
RelayControls relayControlsFrom(const RelaySettings &settings);
// The first failing check's message, or empty with *settings filled. Numbers that convert are
// filled in before the target is checked, which happens only while the relay is on.
QString relaySettingsFrom(const RelayControls &controls, RelaySettings *settings);

// The Broadcasting Options' controls as values: the dialog shows and edits these, and the checks
// and the presets work on them.
struct BroadcastOptionControls {
    bool callvote = false;
    bool denyRemoteChange = true;
    bool saveCopy = false;
    int codec = 0;
    int input = 3;
    bool deinterlace = false;
    bool deinterlaceEnabled = false;
    bool preview = true;
    bool previewEnabled = true;
    int output = 3;
    QString videoKbps = QStringLiteral("650");
    QString audioKbps = QStringLiteral("150");
    QString fps = QStringLiteral("25");
    QString port = QStringLiteral("2032");
    QString maxUsers = QStringLiteral("32");
    QString password;
    QString localFile;
    QString chatPort = QStringLiteral("2033");
    RelayControls relay;

    bool operator==(const BroadcastOptionControls &) const = default;
};

// Every control from the settings; a stored size the list does not hold leaves that choice as
// it was.
void GatherBroadcastInfo(const Settings &settings, BroadcastOptionControls &controls);
// Deinterlacing only for inputs from 480x360, local preview only below.
void Disponibilitate(BroadcastOptionControls &controls);
// The sum of the two bitrates; empty while either is not a whole number.
QString totalBitrateText(const QString &videoKbps, const QString &audioKbps);
// The text of the conversion error for text that is not a whole number.
QString notAnIntegerMessage(const QString &text);
// "OK": the first failing check's message, leaving the settings untouched; or empty once every
// control is stored into the settings.
QString acceptBroadcastOptions(const BroadcastOptionControls &controls, Settings &settings);

// Presets hold the controls under a name.
BroadcastPreset presetFromControls(const BroadcastOptionControls &controls, const QString &name);
void loadPreset(const BroadcastPreset &preset, BroadcastOptionControls &controls);

} // namespace zuv
