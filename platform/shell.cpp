#include "platform/shell.h"

#include "platform/platformlog.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

namespace zuv {

bool QtShell::openDocument(const QString &path) {
    // xdg-open reports success even for a missing file, so check first.
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists()) {
        qCWarning(lcPlatform) << "cannot open missing document" << path;
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()))) {
        qCWarning(lcPlatform) << "no application opened" << path;
        return false;
    }
    return true;
}

bool QtShell::openUrl(const QUrl &url) {
    if (!url.isValid() || url.isEmpty()) {
        qCWarning(lcPlatform) << "cannot open invalid address" << url.toString();
        return false;
    }
    if (!QDesktopServices::openUrl(url)) {
        qCWarning(lcPlatform) << "no application opened" << url.toString();
        return false;
    }
    return true;
}

bool QtShell::startProcess(const QString &program, const QStringList &arguments,
                           const QString &workingFolder) {
    if (program.isEmpty()) {
        qCWarning(lcPlatform) << "cannot start a program without a name";
        return false;
    }
    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, workingFolder, &pid)) {
        qCWarning(lcPlatform) << "cannot start" << program << arguments << "in" << workingFolder;
        return false;
    }
    return true;
}

} // namespace zuv
