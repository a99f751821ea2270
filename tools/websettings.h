#pragma once

#include <QString>

namespace zuv {

class RegistryStore;

// Web settings of the lookups, kept as text values of the settings key. They are read when a
// lookup starts, so a change takes effect at once; the program never writes them.
//   MovieDatabaseHost  web host of the movie database (no default: lookups stay off)
//   UpdatePublicKey    base64 Ed25519 public key that releases must be signed with
inline constexpr auto kMovieDatabaseHostValue = "MovieDatabaseHost";
inline constexpr auto kUpdatePublicKeyValue = "UpdatePublicKey";

// The project's own release-signing key.
inline constexpr auto kDefaultUpdatePublicKey = "W1eHa73YGPjX1JtEPKt0/slg24Sag5BF5IAP8bf8T70=";

QString movieDatabaseHost(const RegistryStore *store);
// The update check asks the maker's web host (the "WebHost" value of the help pages).
QString updateHost(const RegistryStore *store);
QString updatePublicKey(const RegistryStore *store);

// Writes one of the values above (for administrators' scripts and tests).
bool setWebSetting(RegistryStore &store, const char *valueName, const QString &text);

} // namespace zuv
