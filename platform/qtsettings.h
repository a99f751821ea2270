#pragma once

#include <QString>

namespace zuv {

// Qt keeps settings of its own (the file dialogs' history, with the last folder visited) in
// QtProject.conf under the user's configuration root; this puts every per-user QSettings file
// of the process into the given folder instead. Call before any dialog is shown.
void keepQtSettingsIn(const QString &folder);

} // namespace zuv
