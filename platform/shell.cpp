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

void RecordingShell::setResult(Kind kind, bool result) {
    switch (kind) {
    case Kind::Document:
        m_documentResult = result;
        break;
    case Kind::Url:
        m_urlResult = result;
        break;
    case Kind::Process:
        m_processResult = result;
        break;
    }
}

bool RecordingShell::resultFor(Kind kind) const {
    switch (kind) {
    case Kind::Document:
        return m_documentResult;
    case Kind::Url:
        return m_urlResult;
    case Kind::Process:
        return m_processResult;
    }
    return false;
}

bool RecordingShell::openDocument(const QString &path) {
    m_calls.append({Kind::Document, path, {}, {}});
    return resultFor(Kind::Document);
}

bool RecordingShell::openUrl(const QUrl &url) {
    m_calls.append({Kind::Url, url.toString(), {}, {}});
    return resultFor(Kind::Url);
}

bool RecordingShell::startProcess(const QString &program, const QStringList &arguments,
                                  const QString &workingFolder) {
    m_calls.append({Kind::Process, program, arguments, workingFolder});
    return resultFor(Kind::Process);
}

} // namespace zuv
