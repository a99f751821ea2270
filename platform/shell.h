#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace zuv {

// The desktop's "open" action and detached companion programs.
class Shell {
public:
    // Runs on the calling thread, after the call has returned, when the desktop reports that no
    // application could open what was asked.
    using Failed = std::function<void()>;

    virtual ~Shell() = default;

    // Opens a local file with the user's preferred application; false when that cannot even be
    // tried, and `failed` later when the desktop finds nothing to open it with.
    virtual bool openDocument(const QString &path, Failed failed) = 0;
    bool openDocument(const QString &path) { return openDocument(path, {}); }
    virtual bool openUrl(const QUrl &url, Failed failed) = 0;
    bool openUrl(const QUrl &url) { return openUrl(url, {}); }
    // Starts a program that outlives the call; an empty working folder keeps the current one.
    virtual bool startProcess(const QString &program, const QStringList &arguments,
                              const QString &workingFolder = {}) = 0;
};

// Opens through xdg-open, which knows the desktop's choices (and its portal in a sandbox).
class QtShell : public Shell {
public:
    QtShell();
    ~QtShell() override;

    using Shell::openDocument;
    using Shell::openUrl;
    bool openDocument(const QString &path, Failed failed) override;
    bool openUrl(const QUrl &url, Failed failed) override;
    bool startProcess(const QString &program, const QStringList &arguments,
                      const QString &workingFolder = {}) override;

private:
    bool open(const QString &target, Failed failed);

    QObject m_openers; // parent of the xdg-open runs still going
};

} // namespace zuv
