#include "support/recordingshell.h"

#include <QUrl>

namespace zuv {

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
