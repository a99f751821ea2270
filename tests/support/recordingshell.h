#pragma once

#include "platform/shell.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zuv {

// Test double: records the calls and answers with a result set per kind of call.
class RecordingShell : public Shell {
public:
    enum class Kind { Document, Url, Process };

    struct Call {
        Kind kind = Kind::Document;
        QString target; // path, URL text or program
        QStringList arguments;
        QString workingFolder;

        bool operator==(const Call &) const = default;
    };

    void setResult(Kind kind, bool result);
    const QList<Call> &calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

    bool openDocument(const QString &path) override;
    bool openUrl(const QUrl &url) override;
    bool startProcess(const QString &program, const QStringList &arguments,
                      const QString &workingFolder = {}) override;

private:
    bool resultFor(Kind kind) const;

    QList<Call> m_calls;
    bool m_documentResult = true;
    bool m_urlResult = true;
    bool m_processResult = true;
};

} // namespace zuv
