#pragma once

#include <QString>

namespace zuv {

inline constexpr auto kProgramVersion = "0.66";
inline constexpr auto kProgramDate = "8th December 2004";

// Software\Marlowen\ZUVPlayer, under HKEY_CURRENT_USER.
inline QString settingsKeyPath() {
    return QStringLiteral("Software\\Marlowen\\ZUVPlayer");
}

// The settings key + "\" + child.
inline QString settingsSubKeyPath(const QString &child) {
    return settingsKeyPath() + QLatin1Char('\\') + child;
}

} // namespace zuv
