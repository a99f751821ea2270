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
    // Opening that kind is taken on, and then reported as failed from the event loop, as an
    // opener that finds no application does.
    void setFailsLater(Kind kind, bool failsLater);
    const QList<Call> &calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

    using Shell::openDocument;
    using Shell::openUrl;
    bool openDocument(const QString &path, Failed failed) override;
    bool openUrl(const QUrl &url, Failed failed) override;
    bool startProcess(const QString &program, const QStringList &arguments,
                      const QString &workingFolder = {}) override;

private:
    bool resultFor(Kind kind) const;
    bool answer(Kind kind, Failed failed);

    QList<Call> m_calls;
    bool m_documentResult = true;
    bool m_urlResult = true;
    bool m_processResult = true;
    QList<Kind> m_failLater;
};

} // namespace zuv
