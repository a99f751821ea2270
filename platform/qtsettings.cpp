/*
 * Redirects user-scope QSettings files in both formats; QSettings objects that already exist keep
 * their paths.
 */
#include "platform/qtsettings.h"

#include <QSettings>

namespace zuv {

void keepQtSettingsIn(const QString &folder) {
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder);
}

} // namespace zuv
