#include "platform/processes.h"

#include "platform/platformlog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <utility>

namespace zuv {

using namespace Qt::StringLiterals;

namespace {

// QProcess does not say why a start failed, so look at the program the way exec would.
int startErrorCode(const QString &program) {
    const QString path = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return ErrorFileNotFound;
    const QFileInfo file(path);
    if (!file.exists())
        return ErrorFileNotFound;
    if (file.isDir() || !file.isExecutable())
        return ErrorAccessDenied;
    return ErrorBadExeFormat;
}

} // namespace

void WinExecThen(const QString &commandLine, int timeoutMs, QObject *context,
                 std::function<void(int result)> done) {
    const QPointer<QObject> guard(context);
    const auto answer = [guard, done = std::move(done)](int result) {
        if (guard)
            QTimer::singleShot(0, guard.data(), [guard, done, result] {
                if (guard)
                    done(result);
            });
    };
    const QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty()) {
        qCWarning(lcPlatform) << "nothing to start in command line" << commandLine;
        return answer(ErrorFileNotFound);
    }
    // Without a parent: a process still running at the time-out keeps running (its QProcess
    // being destroyed would kill it), and its QProcess goes when it ends.
    auto *process = new QProcess;
    auto *timer = new QTimer(process);
    timer->setSingleShot(true);
    auto answered = std::make_shared<bool>(false);
    const auto once = [answered, answer](int result) {
        if (!std::exchange(*answered, true))
            answer(result);
    };
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, once, program = words.first()](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         const int code = startErrorCode(program);
                         qCWarning(lcPlatform) << "cannot start" << program
                                               << process->errorString() << "code" << code;
                         once(code);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process, [process, once] {
        once(WaitObject0);
        process->deleteLater();
    });
    QObject::connect(timer, &QTimer::timeout, process, [once] { once(WaitTimeout); });
    if (timeoutMs >= 0)
        timer->start(timeoutMs);
    process->start(words.first(), words.mid(1));
}

bool ExtractRes(const QString &resourceType, const QString &resourceName, const QString &fileName) {
    QFile resource(u":/"_s + resourceType + u'/' + resourceName);
    if (!resource.open(QIODevice::ReadOnly)) {
        qCWarning(lcPlatform) << "no resource" << resource.fileName();
        return false;
    }
    const QByteArray bytes = resource.readAll();

    QSaveFile target(fileName);
    // A writable file in a folder we may not write to is still replaced in place.
    target.setDirectWriteFallback(true);
    if (!target.open(QIODevice::WriteOnly)) {
        qCWarning(lcPlatform) << "cannot write" << fileName << target.errorString();
        return false;
    }
    if (target.write(bytes) != bytes.size() || !target.commit()) {
        qCWarning(lcPlatform) << "cannot write" << fileName << target.errorString();
        target.cancelWriting();
        return false;
    }
    return true;
}

} // namespace zuv
