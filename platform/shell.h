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

} // namespace zuv
