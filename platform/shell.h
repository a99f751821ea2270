#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace zuv {

// The desktop's "open" action and detached companion programs.
class Shell {
public:
    virtual ~Shell() = default;

    // Opens a local file with the user's preferred application.
    virtual bool openDocument(const QString &path) = 0;
    virtual bool openUrl(const QUrl &url) = 0;
    // Starts a program that outlives the call; an empty working folder keeps the current one.
    virtual bool startProcess(const QString &program, const QStringList &arguments,
                              const QString &workingFolder = {}) = 0;
};

class QtShell : public Shell {
public:
    bool openDocument(const QString &path) override;
    bool openUrl(const QUrl &url) override;
    bool startProcess(const QString &program, const QStringList &arguments,
                      const QString &workingFolder = {}) override;
};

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
