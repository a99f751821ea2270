#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace zuv {

// The folders the program keeps its files in.
// - program folder: the files the program reads and writes beside itself (lang.pak, dev.txt,
//   channels.xml...). The executable's folder when writable and not an installed "bin" folder
//   (one with "../share/zuvplayer" beside it), else $XDG_DATA_HOME/zuvplayer; "--home DIR" on the
//   command line, then ZUVPLAYER_HOME, override both. Never the current folder.
// - data folders: where read-only files that ship with the program (the help documents) are
//   looked up, in order: the program folder, the executable's folder, "../share/zuvplayer" beside
//   it, and "zuvplayer" under each of $XDG_DATA_DIRS.
// - configuration folder: $XDG_CONFIG_HOME/zuvplayer, created private (0700); holds the registry
//   database and the data protection key.
// - runtime folder: $XDG_RUNTIME_DIR, else Qt's runtime location, else the temporary folder.
class ProgramPaths {
public:
    // Reads the process environment and the executable's folder; removes "--home DIR" (or
    // "--home=DIR") from args, whose first entry is the program itself.
    static ProgramPaths fromArguments(QStringList &args);
    // The same with everything given, for tests and tools.
    static ProgramPaths resolve(QStringList &args, const QString &executableFolder,
                                const QProcessEnvironment &environment);

    QString programFolder() const { return m_programFolder; }
    QString configFolder() const { return m_configFolder; }
    QString runtimeFolder() const { return m_runtimeFolder; }
    QStringList dataFolders() const { return m_dataFolders; }

    QString programFile(const QString &name) const;
    QString configFile(const QString &name) const;
    QString runtimeFile(const QString &name) const;
    QString registryDatabase() const { return configFile(QStringLiteral("registry.sqlite")); }

private:
    QString m_programFolder;
    QString m_configFolder;
    QString m_runtimeFolder;
    QStringList m_dataFolders;
};

} // namespace zuv
