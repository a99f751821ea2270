#include "core/options.h"

#include "core/commandtable.h"

namespace zuv {

const QList<PlayerOptions::Info> &PlayerOptions::all() {
    static const QList<Info> options{
        {Repeat, "repeat", "Repeat1", false},
        {OfferAutoResume, "offer-auto-resume", "AutoResume1", true},
        {AutoResume, "auto-resume", "AutoResume2", false},
        {EnhancedAudio, "enhanced-audio", "SilentChannelChange1", false},
        {AutoShutdown, "auto-shutdown", "AutoShutdown1", false},
        {OsdChannelNames, "osd-channel-names", "OSDChannelNames1", true},
        {ApplyDeinterlace, "apply-deinterlace", "ApplyDeinterlace1", false},
        {ShowLogo, "show-logo", "fs", false},
        {FadeIn, "fade-in", "FadeInAtStart1", true},
        {RememberMode, "remember-mode", "RetineModul1", false},
        {RememberWindowPosition, "remember-window-position", "RememberWindowPosition1", false},
        {AutoFullScreen, "auto-full-screen", "AutoFullScreenStart1", false},
        {CompactMode, "compact-mode", "CompactMode1", false},
        {StayOnTop, "stay-on-top", "StayOnTop1", false},
        {DebuggingMode, "debugging-mode", "DebuggingMode1", false},
        {CheckUpdatesAtStart, "check-updates-at-start", "lastart", false},
        {AutoDownloadUpdates, "auto-download-updates", "autodownload", false},
    };
    return options;
}

const PlayerOptions::Info *PlayerOptions::find(const QString &nameOrCommand) {
    for (const Info &option : all())
        if (nameOrCommand == QLatin1String(option.name) ||
            nameOrCommand == QLatin1String(option.command))
            return &option;
    return nullptr;
}

const PlayerOptions::Info &PlayerOptions::info(Id id) {
    return all().at(id);
}

PlayerOptions::PlayerOptions(QObject *parent) : QObject(parent) {
    for (const Info &option : all())
        m_values[option.id] = option.initial;
}

void PlayerOptions::setValue(Id id, bool on) {
    if (id < 0 || id >= Count || m_values[id] == on)
        return;
    m_values[id] = on;
    announce(id, on);
}

void PlayerOptions::announce(Id id, bool on) {
    switch (id) {
    case Repeat:
        emit repeatChanged(on);
        break;
    case OfferAutoResume:
        emit offerAutoResumeChanged(on);
        break;
    case AutoResume:
        emit autoResumeChanged(on);
        break;
    case EnhancedAudio:
        emit enhancedAudioChanged(on);
        break;
    case AutoShutdown:
        emit autoShutdownChanged(on);
        break;
    case OsdChannelNames:
        emit osdChannelNamesChanged(on);
        break;
    case ApplyDeinterlace:
        emit applyDeinterlaceChanged(on);
        break;
    case ShowLogo:
        emit showLogoChanged(on);
        break;
    case FadeIn:
        emit fadeInChanged(on);
        break;
    case RememberMode:
        emit rememberModeChanged(on);
        break;
    case RememberWindowPosition:
        emit rememberWindowPositionChanged(on);
        break;
    case AutoFullScreen:
        emit autoFullScreenChanged(on);
        break;
    case CompactMode:
        emit compactModeChanged(on);
        break;
    case StayOnTop:
        emit stayOnTopChanged(on);
        break;
    case DebuggingMode:
        emit debuggingModeChanged(on);
        break;
    case CheckUpdatesAtStart:
        emit checkUpdatesAtStartChanged(on);
        break;
    case AutoDownloadUpdates:
        emit autoDownloadUpdatesChanged(on);
        break;
    case Count:
        return;
    }
    emit changed(id, on);
}

void PlayerOptions::mirrorInto(CommandTable &table) {
    for (const Info &option : all()) {
        const QString id = QString::fromLatin1(option.command);
        const Id which = option.id;
        table.delegateChecked(id, [this, which](bool on) { setValue(which, on); });
        table.mirrorChecked(id, value(which));
    }
    connect(this, &PlayerOptions::changed, &table, [&table](Id which, bool on) {
        table.mirrorChecked(QString::fromLatin1(info(which).command), on);
    });
}

} // namespace zuv
