#pragma once

#include <QString>

namespace zuv {

inline constexpr auto kProgramVersion = "0.66";
inline constexpr auto kProgramDate = "8th December 2004";
// The installed desktop entry's name without ".desktop": what the desktop matches windows, media
// controls and installer requests to.
inline constexpr auto kDesktopEntryId = "org.marlowen.ZUVPlayer";

// Software\Marlowen\ZUVPlayer, under HKEY_CURRENT_USER.
inline QString settingsKeyPath() {
    return QStringLiteral("Software\\Marlowen\\ZUVPlayer");
}

// The settings key + "\" + child.
inline QString settingsSubKeyPath(const QString &child) {
    return settingsKeyPath() + QLatin1Char('\\') + child;
}

} // namespace zuv
