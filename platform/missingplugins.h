#pragma once

#include <QString>
#include <QStringList>

namespace zuv {

// GStreamer plugins that are not installed: the text that names one, and the request that lets
// the desktop install it. Requests go to GStreamer's installer helper (PackageKit's codec
// installer on a desktop that has one) and never wait for it; each plugin is asked for once a
// run, and one request at a time runs (those that come meanwhile follow it). Thread-safe; the
// outcome is logged from the main loop.

// "the GStreamer element "name" is not installed".
QString missingElementText(const QString &factory);

// Asks for what provides the element (a factory name).
void requestMissingElement(const QString &factory);
// Asks for plugins by their installer details, as "missing-plugin" messages carry them.
void requestMissingPlugins(const QStringList &installerDetails);

} // namespace zuv
