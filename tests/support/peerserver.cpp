#include "support/peerserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace zuv::test {

namespace {

bool accepts(quint16 port) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    const bool connected = probe.waitForConnected(500);
    probe.abort();
    return connected;
}

} // namespace

bool runningAsRoot() {
    return geteuid() == 0;
}

PeerServer::PeerServer() {
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

PeerServer::~PeerServer() {
    stop();
}

bool PeerServer::start(const Options &options, quint16 port, int timeout_ms) {
    stop();
    m_output.clear();
    const QString program = options.program.contains(QLatin1Char('/'))
                                ? options.program
                                : QStandardPaths::findExecutable(options.program);
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (program.isEmpty() || !QFileInfo(program).isExecutable() || setpriv.isEmpty()) {
        m_error = QStringLiteral("%1 is not installed")
                      .arg(setpriv.isEmpty() ? QStringLiteral("setpriv") : options.program);
        return false;
    }
    // setpriv ends the server with the test process, also when the test crashes.
    QStringList arguments{QStringLiteral("--pdeathsig"), QStringLiteral("TERM")};
    if (options.dropRoot && runningAsRoot()) {
        const passwd *nobody = getpwnam("nobody");
        if (!nobody) {
            m_error = QStringLiteral("there is no user \"nobody\" to run %1 as").arg(program);
            return false;
        }
        if (chown(QFile::encodeName(m_folder.path()).constData(), nobody->pw_uid, nobody->pw_gid) !=
            0) {
            m_error = QStringLiteral("cannot give %1 to nobody").arg(m_folder.path());
            return false;
        }
        arguments << QStringLiteral("--reuid=%1").arg(nobody->pw_uid)
                  << QStringLiteral("--regid=%1").arg(nobody->pw_gid)
                  << QStringLiteral("--clear-groups");
    }
    arguments << QStringLiteral("--") << program << options.arguments;
    m_process.setProcessEnvironment(options.environment);
    m_process.setWorkingDirectory(options.workingFolder.isEmpty() ? m_folder.path()
                                                                  : options.workingFolder);
    m_process.start(setpriv, arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("%1 does not start: %2").arg(program, m_process.errorString());
        return false;
    }
    const QDeadlineTimer deadline(timeout_ms);
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("%1 ended at once: %2").arg(program, output());
            return false;
        }
        if (accepts(port) && (!options.ready || options.ready(port)))
            return true;
        QThread::msleep(100);
    }
    m_error =
        QStringLiteral("%1 does not listen on port %2: %3").arg(program).arg(port).arg(output());
    stop();
    return false;
}

void PeerServer::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString PeerServer::output() {
    m_output += m_process.readAll();
    return QString::fromLocal8Bit(m_output.right(4000));
}

} // namespace zuv::test
