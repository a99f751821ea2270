/*
 * Starts Xvfb on the first display number that looks free and works, and sets m_display only once
 * the server's socket exists, so a failed start leaves it empty.
 */
#include "support/xvfb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace zuv::test {

XvfbServer::XvfbServer(const QStringList &screens) {
    // The first number depends on the process id, so test programs running side by side seldom
    // compete: id 1234 gives 90 + 34 = 124.
    for (int number = 90 + int(QCoreApplication::applicationPid() % 50); number < 400; ++number) {
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) ||
            QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            continue;
        QStringList args{QStringLiteral(":%1").arg(number), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-noreset")};
        for (qsizetype i = 0; i < screens.size(); ++i)
            args << QStringLiteral("-screen") << QString::number(i)
                 << screens.at(i) + QStringLiteral("x24");
        m_server.start(QStringLiteral("Xvfb"), args);
        // If the program cannot be started at all, another number would not help.
        if (!m_server.waitForStarted(5000))
            return;
        QDeadlineTimer deadline(10000);
        // Also ends when Xvfb exits, for instance because another server took the number first;
        // the next number is then tried.
        while (!deadline.hasExpired() && m_server.state() == QProcess::Running) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) {
                m_display = QStringLiteral(":%1").arg(number);
                return;
            }
            QThread::msleep(20);
        }
        m_server.kill();
        m_server.waitForFinished(2000);
    }
}

XvfbServer::~XvfbServer() {
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(3000)) {
            m_server.kill();
            m_server.waitForFinished(2000);
        }
    }
}

} // namespace zuv::test
