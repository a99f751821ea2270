/*
 * Picks the folders the program works in, from the command line, the environment and the
 * executable's place, and builds file paths inside them. fromArguments gathers the real inputs and
 * hands them to resolve, which asks one helper per folder and keeps the answers in a ProgramPaths.
 * Resolving is more than a lookup: it removes the home option from args and may create the program
 * and configuration folders. The data folders are worked out last because their list starts with
 * the program folder.
 */
#include "platform/paths.h"

#include "platform/platformlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace zuv {

namespace {

const QString folderName = QStringLiteral("zuvplayer");

// Removes every "--home DIR" and "--home=DIR" after the program name; the last one counts.
QString takeHomeArgument(QStringList &args) {
    static const QString option = QStringLiteral("--home");
    const QString optionWithValue = option + u'=';
    QString home;
    // The index moves on only when nothing was removed, since a removal shifts the next argument
    // into place i. With {zuv, --home, /a, --home=/b, x}, i stays at 1 for both removals, home
    // ends as /b and args as {zuv, x}.
    for (qsizetype i = 1; i < args.size();) {
        const QString &arg = args.at(i);
        if (arg == option) {
            if (i + 1 < args.size()) {
                home = args.at(i + 1);
                args.remove(i, 2);
            } else {
                qCWarning(lcPlatform) << "--home needs a folder; ignored";
                args.remove(i);
            }
        } else if (arg.startsWith(optionWithValue)) {
            home = arg.mid(optionWithValue.size());
            args.remove(i);
        } else {
            ++i;
        }
    }
    return home;
}

bool isWritableFolder(const QString &path) {
    const QFileInfo info(path);
    // Creating a file in a folder takes search permission as well as write permission, hence both
    // flags.
    return info.isDir() && ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

// Creates the folder when needed; true when it can be written to.
bool makeWritableFolder(const QString &path) {
    // A path that exists as a regular file skips mkpath and is then turned down by the folder
    // check below.
    if (!QFileInfo::exists(path) && !QDir().mkpath(path))
        return false;
    return isWritableFolder(path);
}

QString homeFolder(const QProcessEnvironment &environment) {
    const QString home = environment.value(QStringLiteral("HOME"));
    // HOME is read from the environment passed in, so resolve follows its caller's values; an
    // unset or relative one falls back to the process's own home.
    return QDir::isAbsolutePath(home) ? home : QDir::homePath();
}

// An XDG base folder; relative values are invalid and fall back to the default below home.
QString xdgFolder(const QProcessEnvironment &environment, const QString &variable,
                  const QString &homeRelativeDefault) {
    const QString value = environment.value(variable);
    if (QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(homeFolder(environment) + u'/' + homeRelativeDefault);
}

// "<prefix>/bin" of an installation: the data that ships with the program is in
// "<prefix>/share/zuvplayer". Such a folder may be writable (~/.local/bin) but is no place for
// the program's own files.
QString installedDataFolder(const QString &executableFolder) {
    if (executableFolder.isEmpty() || QFileInfo(executableFolder).fileName() != u"bin")
        return {};
    // cleanPath folds the ".." as text: /usr/bin gives /usr/share/zuvplayer. Where that folder is
    // missing the result is empty, and chooseProgramFolder may then take the bin folder itself.
    const QString data =
        QDir::cleanPath(executableFolder + QStringLiteral("/../share/") + folderName);
    return QFileInfo(data).isDir() ? data : QString();
}

QStringList chooseDataFolders(const QString &programFolder, const QString &executableFolder,
                              const QProcessEnvironment &environment) {
    QStringList folders{programFolder};
    if (!executableFolder.isEmpty())
        folders.append(QDir::cleanPath(executableFolder));
    if (const QString installed = installedDataFolder(executableFolder); !installed.isEmpty())
        folders.append(installed);
    QString systemFolders = environment.value(QStringLiteral("XDG_DATA_DIRS"));
    if (systemFolders.isEmpty())
        systemFolders = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &folder : systemFolders.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            folders.append(QDir::cleanPath(folder + u'/' + folderName));
    }
    // The first of equal entries is kept, so the search order stands. For /usr/bin, the installed
    // /usr/share/zuvplayer turns up again through the default system folders, and that second
    // entry goes.
    folders.removeDuplicates();
    return folders;
}

QString chooseProgramFolder(const QString &homeArgument, const QString &executableFolder,
                            const QProcessEnvironment &environment) {
    const QString overrides[] = {homeArgument, environment.value(QStringLiteral("ZUVPLAYER_HOME"))};
    for (const QString &candidate : overrides) {
        if (candidate.isEmpty())
            continue;
        // A relative override counts from the current folder. It is made absolute here, so a later
        // change of the current folder does not move the program's files.
        const QString folder = QDir::cleanPath(QDir(candidate).absolutePath());
        if (makeWritableFolder(folder))
            return folder;
        qCWarning(lcPlatform) << "program folder" << folder << "is not writable; ignored";
    }

    if (!executableFolder.isEmpty() && isWritableFolder(executableFolder) &&
        installedDataFolder(executableFolder).isEmpty())
        return QDir::cleanPath(executableFolder);

    const QString dataFolder =
        xdgFolder(environment, QStringLiteral("XDG_DATA_HOME"), QStringLiteral(".local/share")) +
        u'/' + folderName;
    // The path is returned even when this fails, so callers still get a folder name and meet the
    // error when they use a file in it.
    if (!makeWritableFolder(dataFolder))
        qCWarning(lcPlatform) << "cannot create the program folder" << dataFolder;
    return dataFolder;
}

QString chooseConfigFolder(const QProcessEnvironment &environment) {
    const QString folder =
        xdgFolder(environment, QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(".config")) +
        u'/' + folderName;
    if (QFileInfo::exists(folder))
        return folder;
    // The folder holds the key for protected data: private from the moment it exists.
    const QFileInfo info(folder);
    // mkpath makes only the parents, with default permissions; the last folder is left to mkdir,
    // which applies the owner-only mode as it creates it.
    if (!QDir().mkpath(info.absolutePath()) ||
        !QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        if (!QFileInfo(folder).isDir()) // another copy may have just made it
            qCWarning(lcPlatform) << "cannot create the configuration folder" << folder;
    }
    return folder;
}

QString chooseRuntimeFolder(const QProcessEnvironment &environment) {
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir::cleanPath(runtime);
    const QString qtRuntime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!qtRuntime.isEmpty() && QFileInfo(qtRuntime).isDir())
        return qtRuntime;
    return QDir::tempPath();
}

QString joined(const QString &folder, const QString &name) {
    return folder + u'/' + name;
}

} // namespace

ProgramPaths ProgramPaths::fromArguments(QStringList &args) {
    // applicationDirPath needs an application object. Before there is one, the link /proc/self/exe
    // leads to the executable, and path() drops its name: /opt/zuv/player becomes /opt/zuv.
    const QString executableFolder =
        QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath()
            : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    return resolve(args, executableFolder, QProcessEnvironment::systemEnvironment());
}

ProgramPaths ProgramPaths::resolve(QStringList &args, const QString &executableFolder,
                                   const QProcessEnvironment &environment) {
    ProgramPaths paths;
    paths.m_programFolder =
        chooseProgramFolder(takeHomeArgument(args), executableFolder, environment);
    paths.m_configFolder = chooseConfigFolder(environment);
    paths.m_runtimeFolder = chooseRuntimeFolder(environment);
    paths.m_dataFolders = chooseDataFolders(paths.m_programFolder, executableFolder, environment);
    return paths;
}

QString ProgramPaths::programFile(const QString &name) const {
    return joined(m_programFolder, name);
}

QString ProgramPaths::configFile(const QString &name) const {
    return joined(m_configFolder, name);
}

QString ProgramPaths::runtimeFile(const QString &name) const {
    return joined(m_runtimeFolder, name);
}

} // namespace zuv
