#include "core/broadcastoptions.h"

#include "core/settings.h"

#include <array>
#include <optional>

namespace zuv {

namespace {

constexpr std::array<std::pair<int, int>, 7> kSizes{
    {{160, 120}, {240, 180}, {320, 240}, {384, 288}, {480, 360}, {640, 480}, {768, 576}}};
// Sizes up to this index (384x288) are small enough for a local preview.
constexpr int kLastPreviewSize = 3;

std::optional<int> integer(const QString &text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

const QStringList &broadcastSizeTexts() {
    static const QStringList texts = [] {
        QStringList list;
        for (const auto &[width, height] : kSizes)
            list << QStringLiteral("%1x%2").arg(width).arg(height);
        return list;
    }();
    return texts;
}

const QStringList &broadcastCodecTexts() {
    static const QStringList texts{QStringLiteral("Audio+Video Standard V9"),
                                   QStringLiteral("Audio+Video Standard V8"),
                                   QStringLiteral("Audio+Video Standard V7"),
                                   QStringLiteral("Audio+Video Standard V1"),
                                   QStringLiteral("Audio+Video Screen V9"),
                                   QStringLiteral("Video Screen V9"),
                                   QStringLiteral("Audio V9")};
    return texts;
}

int broadcastSizeIndex(int width) {
    for (int i = 0; i < int(kSizes.size()); ++i)
        if (kSizes[std::size_t(i)].first == width)
            return i;
    return -1;
}

void GatherBroadcastInfo(const Settings &s, BroadcastOptionControls &c) {
    c.callvote = s.callvoteMode;
    c.denyRemoteChange = !s.remoteChannelChange;
    c.saveCopy = s.broadcastSaveCopy;
    c.codec = s.broadcastCodec;
    if (const int input = broadcastSizeIndex(s.broadcastInputWidth); input >= 0)
        c.input = input;
    c.deinterlace = s.broadcastDeinterlace;
    c.preview = s.broadcastPreview;
    if (const int output = broadcastSizeIndex(s.broadcastOutputWidth); output >= 0)
        c.output = output;
    c.videoKbps = QString::number(s.broadcastVideoKbps);
    c.audioKbps = QString::number(s.broadcastAudioKbps);
    c.fps = QString::number(s.broadcastFps);
    c.port = s.broadcastPort;
    c.maxUsers = s.maxUsers;
    c.password = s.remotePassword;
    c.localFile = s.broadcastLocalFile;
    c.chatPort = s.chatPort;
    c.relay = relayControlsFrom(s.relay);
}

namespace {

struct NumberRange {
    const QString &text;
    int low;
    int high;
    const char *message;
};

// The first field that is not a whole number, or out of its range: its message; else empty.
template <std::size_t N> QString firstRangeRefusal(const NumberRange (&ranges)[N]) {
    for (const NumberRange &range : ranges) {
        const std::optional<int> value = integer(range.text);
        if (!value)
            return notAnIntegerMessage(range.text);
        if (*value < range.low || *value > range.high)
            return QString::fromLatin1(range.message);
    }
    return {};
}

} // namespace

RelayControls relayControlsFrom(const RelaySettings &r) {
    RelayControls c;
    c.enabled = r.enabled;
    c.target = r.target;
    c.key = r.key;
    c.videoKbps = QString::number(r.videoBitrate / 1000);
    c.audioKbps = QString::number(r.audioBitrate / 1000);
    c.keyFrameSeconds = QString::number(r.keyFrameSeconds);
    return c;
}

QString relaySettingsFrom(const RelayControls &c, RelaySettings *r) {
    const NumberRange ranges[] = {
        {c.videoKbps, 100, 50000, "The relay's video bitrate must be between 100 and 50000 kbit/s"},
        {c.audioKbps, 32, 512, "The relay's audio bitrate must be between 32 and 512 kbit/s"},
        {c.keyFrameSeconds, 1, 10, "The relay's key frames must come every 1 to 10 seconds"},
    };
    if (const QString refusal = firstRangeRefusal(ranges); !refusal.isEmpty())
        return refusal;
    r->enabled = c.enabled;
    r->target = c.target.trimmed();
    r->key = c.key;
    r->videoBitrate = *integer(c.videoKbps) * 1000;
    r->audioBitrate = *integer(c.audioKbps) * 1000;
    r->keyFrameSeconds = *integer(c.keyFrameSeconds);
    QString why;
    if (c.enabled && !parseRelayTarget(c.target, c.key, &why))
        return QStringLiteral("Relay: ") + why;
    return {};
}

void Disponibilitate(BroadcastOptionControls &c) {
    const bool small = c.input >= 0 && c.input <= kLastPreviewSize;
    if (small) {
        c.deinterlace = false;
        c.deinterlaceEnabled = false;
        c.previewEnabled = true;
    } else {
        c.preview = false;
        c.previewEnabled = false;
        c.deinterlaceEnabled = true;
    }
}

QString totalBitrateText(const QString &videoKbps, const QString &audioKbps) {
    const std::optional<int> video = integer(videoKbps);
    const std::optional<int> audio = integer(audioKbps);
    if (!video || !audio)
        return {};
    return QString::number(qint64(*video) + *audio);
}

QString notAnIntegerMessage(const QString &text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QString acceptBroadcastOptions(const BroadcastOptionControls &c, Settings &s) {
    const NumberRange ranges[] = {
        {c.fps, 1, 30, "Please select a FPS number between 1 and 30"},
        {c.port, 1, 10000, "Incorrect port selected"},
        {c.maxUsers, 0, 32, "Please select a maximum user number between 0 and 32"},
    };
    if (const QString refusal = firstRangeRefusal(ranges); !refusal.isEmpty())
        return refusal;
    // Both bitrates convert before anything is stored.
    const std::optional<int> video = integer(c.videoKbps);
    if (!video)
        return notAnIntegerMessage(c.videoKbps);
    const std::optional<int> audio = integer(c.audioKbps);
    if (!audio)
        return notAnIntegerMessage(c.audioKbps);
    RelaySettings relay;
    if (const QString refusal = relaySettingsFrom(c.relay, &relay); !refusal.isEmpty())
        return refusal;

    s.callvoteMode = c.callvote;
    s.remoteChannelChange = !c.denyRemoteChange;
    s.broadcastSaveCopy = c.saveCopy;
    s.broadcastCodec = c.codec;
    if (c.input >= 0 && c.input < int(kSizes.size())) {
        s.broadcastInputWidth = kSizes[std::size_t(c.input)].first;
        s.broadcastInputHeight = kSizes[std::size_t(c.input)].second;
    }
    s.broadcastDeinterlace = c.deinterlace;
    s.broadcastPreview = c.preview;
    if (c.output >= 0 && c.output < int(kSizes.size())) {
        s.broadcastOutputWidth = kSizes[std::size_t(c.output)].first;
        s.broadcastOutputHeight = kSizes[std::size_t(c.output)].second;
    }
    s.broadcastVideoKbps = *video;
    s.broadcastAudioKbps = *audio;
    s.broadcastFps = integer(c.fps).value_or(s.broadcastFps);
    s.broadcastPort = c.port;
    s.maxUsers = c.maxUsers;
    s.remotePassword = c.password;
    s.broadcastLocalFile = c.localFile;
    s.chatPort = c.chatPort;
    s.relay = relay;
    return {};
}

BroadcastPreset presetFromControls(const BroadcastOptionControls &c, const QString &name) {
    BroadcastPreset p;
    p.name = name;
    p.callvoteMode = c.callvote;
    p.remoteChangeAllowed = !c.denyRemoteChange;
    p.saveCopy = c.saveCopy;
    p.codec = c.codec;
    p.inputRes = c.input;
    p.useDeinterlace = c.deinterlace;
    p.preview = c.preview;
    p.outputRes = c.output;
    p.videoKbps = c.videoKbps;
    p.audioKbps = c.audioKbps;
    p.fps = c.fps;
    p.port = c.port;
    p.maxUsers = c.maxUsers;
    p.password = c.password;
    p.localFile = c.localFile;
    p.chatPort = c.chatPort;
    // Numbers that do not convert keep the relay's defaults in the preset.
    if (!relaySettingsFrom(c.relay, &p.relay).isEmpty()) {
        p.relay.enabled = c.relay.enabled;
        p.relay.target = c.relay.target;
        p.relay.key = c.relay.key;
    }
    return p;
}

void loadPreset(const BroadcastPreset &p, BroadcastOptionControls &c) {
    c.callvote = p.callvoteMode;
    c.denyRemoteChange = !p.remoteChangeAllowed;
    c.saveCopy = p.saveCopy;
    c.codec = p.codec;
    c.input = p.inputRes;
    c.deinterlace = p.useDeinterlace;
    c.preview = p.preview;
    c.output = p.outputRes;
    c.videoKbps = p.videoKbps;
    c.audioKbps = p.audioKbps;
    c.fps = p.fps;
    c.port = p.port;
    c.maxUsers = p.maxUsers;
    c.password = p.password;
    c.localFile = p.localFile;
    c.chatPort = p.chatPort;
    c.relay = relayControlsFrom(p.relay);
}

} // namespace zuv
