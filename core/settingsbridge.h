#pragma once

namespace zuv {

class PlayerCore;

// The stored options and the picture and time choices of the menus: into the options and the
// table after the settings were read, back into the settings (with the source mode, volume and
// channel) before they are written.
void applySettingsToCommands(PlayerCore &core);
void collectSettingsFromCommands(PlayerCore &core);

} // namespace zuv
