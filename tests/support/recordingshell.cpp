#include "support/recordingshell.h"

#include <QTimer>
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

void RecordingShell::setFailsLater(Kind kind, bool failsLater) {
    m_failLater.removeAll(kind);
    if (failsLater)
        m_failLater.append(kind);
}

bool RecordingShell::answer(Kind kind, Failed failed) {
    if (!resultFor(kind))
        return false;
    if (m_failLater.contains(kind) && failed)
        QTimer::singleShot(0, std::move(failed));
    return true;
}

bool RecordingShell::openDocument(const QString &path, Failed failed) {
    m_calls.append({Kind::Document, path, {}, {}});
    return answer(Kind::Document, std::move(failed));
}

bool RecordingShell::openUrl(const QUrl &url, Failed failed) {
    m_calls.append({Kind::Url, url.toString(), {}, {}});
    return answer(Kind::Url, std::move(failed));
}

bool RecordingShell::startProcess(const QString &program, const QStringList &arguments,
                                  const QString &workingFolder) {
    m_calls.append({Kind::Process, program, arguments, workingFolder});
    return resultFor(Kind::Process);
}

} // namespace zuv
