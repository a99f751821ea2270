/*
 * Reads the web settings from the current user's settings key on each call, without caching. A
 * null store or a missing value reads as empty text.
 */
#include "tools/websettings.h"

#include "model/program.h"
#include "platform/registry.h"
#include "tools/helppages.h"

namespace zuv {

namespace {

QString path(const char *valueName) {
    return settingsKeyPath() + QLatin1Char('\\') + QLatin1String(valueName);
}

QString read(const RegistryStore *store, const char *valueName) {
    if (!store)
        return {};
    return ReadRegText(*store, Hive::CurrentUser, path(valueName)).value_or(QString()).trimmed();
}

} // namespace

QString movieDatabaseHost(const RegistryStore *store) {
    return read(store, kMovieDatabaseHostValue);
}

QString updateHost(const RegistryStore *store) {
    return store ? makerWebHost(*store) : QString();
}

// A blank value falls back to the built-in key. Other text is returned unchecked, so a malformed
// key shows up only when verifyReleaseSignature rejects it.
QString updatePublicKey(const RegistryStore *store) {
    const QString key = read(store, kUpdatePublicKeyValue);
    return key.isEmpty() ? QString::fromLatin1(kDefaultUpdatePublicKey) : key;
}

bool setWebSetting(RegistryStore &store, const char *valueName, const QString &text) {
    return WriteRegText(store, Hive::CurrentUser, path(valueName), text);
}

} // namespace zuv
