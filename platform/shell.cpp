#include "platform/shell.h"

#include "platform/platformlog.h"

#include <QFileInfo>
#include <QProcess>

namespace zuv {

QtShell::QtShell() = default;
QtShell::~QtShell() = default;

bool QtShell::open(const QString &target, Failed failed) {
    auto *opener = new QProcess(&m_openers);
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // xdg-open's exit status says whether anything opened the target (3: no method available).
    // It runs under a shell of its own, so that an opener still running when this object goes
    // (xdg-open may keep a browser in the foreground) loses only that shell.
    opener->setProgram(QStringLiteral("/bin/sh"));
    opener->setArguments({QStringLiteral("-c"), QStringLiteral("xdg-open \"$1\"; exit $?"),
                          QStringLiteral("zuvplayer"), target});
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, target, failed](int exitCode, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == 0)
                             return;
                         qCWarning(lcPlatform)
                             << "no application opened" << target << "(exit" << exitCode << ")";
                         if (failed)
                             failed();
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, target, failed](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         qCWarning(lcPlatform) << "cannot start the opener for" << target;
                         opener->deleteLater();
                         if (failed)
                             failed();
                     });
    opener->start();
    return true;
}

bool QtShell::openDocument(const QString &path, Failed failed) {
    // xdg-open names a missing file only on its error channel, so check first.
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists()) {
        qCWarning(lcPlatform) << "cannot open missing document" << path;
        return false;
    }
    return open(file.absoluteFilePath(), std::move(failed));
}

bool QtShell::openUrl(const QUrl &url, Failed failed) {
    if (!url.isValid() || url.isEmpty()) {
        qCWarning(lcPlatform) << "cannot open invalid address" << url.toString();
        return false;
    }
    return open(url.toString(QUrl::FullyEncoded), std::move(failed));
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

} // namespace zuv
