/*
 * Carries the menu-driven settings between the Settings record and the running player, in both
 * directions. Two tables pair a member of Settings with an option id or a command's check mark,
 * and both functions walk these same tables, so one entry serves loading and saving alike. Sound,
 * source mode, channel and file volume have no table entry and are handled by separate lines. The
 * record has to be filled before it is applied, and collected into before it is written.
 */
#include "core/settingsbridge.h"

#include "capture/channelunit.h"
#include "core/capturehost.h"
#include "core/playercore.h"

namespace zuv {

namespace {

// The stored options; Stay On Top is applied by its own start-up step.
struct StoredOption {
    PlayerOptions::Id option;
    bool Settings::*value;
    // False leaves the entry out of applySettingsToCommands only; collecting ignores the flag and
    // reads the option back regardless.
    bool appliedAtStart;
};

// The pairing decides where an option is stored, not a likeness of names: EnhancedAudio lives in
// silentChannelChange, which is VALUE33.
const StoredOption kStoredOptions[] = {
    {PlayerOptions::OfferAutoResume, &Settings::offerAutoResume, true},
    {PlayerOptions::AutoResume, &Settings::autoResume, true},
    {PlayerOptions::RememberMode, &Settings::rememberMode, true},
    {PlayerOptions::CompactMode, &Settings::compactMode, true},
    {PlayerOptions::EnhancedAudio, &Settings::silentChannelChange, true},
    {PlayerOptions::CheckUpdatesAtStart, &Settings::checkUpdatesAtStartup, true},
    {PlayerOptions::AutoDownloadUpdates, &Settings::autoDownloadUpdates, true},
    {PlayerOptions::ShowLogo, &Settings::showLogo, true},
    {PlayerOptions::StayOnTop, &Settings::stayOnTop, false},
    {PlayerOptions::RememberWindowPosition, &Settings::rememberWindowPosition, true},
    {PlayerOptions::AutoFullScreen, &Settings::autoFullScreenStart, true},
    {PlayerOptions::OsdChannelNames, &Settings::osdChannelNames, true},
    {PlayerOptions::FadeIn, &Settings::fadeIn, true},
    {PlayerOptions::ApplyDeinterlace, &Settings::applyDeinterlace, true},
};

// The menus' radio choices of time display, renderer and aspect ratio, held by their check
// marks; the renderer and the aspect ratio are applied by their own start-up steps.
struct StoredChoice {
    const char *command;
    bool Settings::*value;
    bool appliedAtStart;
};

const StoredChoice kStoredChoices[] = {
    {"Remaining1", &Settings::timeRemaining, true},
    {"Elapsed1", &Settings::timeElapsed, true},
    {"Overlay1", &Settings::rendererOverlay, false},
    {"VMR1", &Settings::rendererVmr9, false},
    {"Stretched1", &Settings::aspectStretched, false},
    {"LetterBox1", &Settings::aspectLetterBox, false},
    {"Crop1", &Settings::aspectCrop, false},
};

} // namespace

void applySettingsToCommands(PlayerCore &core) {
    Settings &settings = core.settings();
    for (const StoredChoice &item : kStoredChoices)
        if (item.appliedAtStart)
            core.commands().setChecked(QString::fromLatin1(item.command), settings.*item.value);
    for (const StoredOption &item : kStoredOptions)
        if (item.appliedAtStart)
            core.options().setValue(item.option, settings.*item.value);
    loadSoundSettings(settings, core.mixer(), core.fmRadio());
}

// Overwrites the record from the live state, entries with appliedAtStart false included. Their own
// start-up steps must have run by then, or the stored choice is replaced by whatever the menu
// holds.
void collectSettingsFromCommands(PlayerCore &core) {
    Settings &settings = core.settings();
    for (const StoredChoice &item : kStoredChoices)
        settings.*item.value = core.commands().isChecked(QString::fromLatin1(item.command));
    for (const StoredOption &item : kStoredOptions)
        settings.*item.value = core.options().value(item.option);
    settings.sourceMode = sourceModeText(core.source().mode());
    settings.lastTvChannel = core.tv().lastTvChannel();
    settings.frequencyCorrection = core.channels().frequencyFix();
    collectSoundSettings(settings, core.mixer(), core.fmRadio(),
                         core.source().mode() == SourceMode::Fm);
    // Only these four modes update the file volume. In Tv or Fm mode the record keeps the value it
    // had.
    const SourceMode mode = core.source().mode();
    if (mode == SourceMode::Normal || mode == SourceMode::Custom || mode == SourceMode::Url ||
        mode == SourceMode::FromFile)
        settings.fileVolume = core.fileVolume();
}

} // namespace zuv
