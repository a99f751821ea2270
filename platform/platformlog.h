#pragma once

#include <QLoggingCategory>

namespace zuv {

// Diagnostics of the operating-system services (not the program's own debug log).
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

} // namespace zuv
