#include "session_bus.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

namespace zuv::test {

namespace {

// A session bus that lets everybody talk to everybody and activates nothing.
constexpr char configText[] = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@FOLDER@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

TestSessionBus::TestSessionBus() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon not found");
        return;
    }
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_folder.errorString();
        return;
    }
    const QString configPath = m_folder.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    QByteArray text(configText);
    text.replace("@FOLDER@", QFile::encodeName(m_folder.path()));
    if (!config.open(QIODevice::WriteOnly) || config.write(text) != text.size() ||
        !config.flush()) {
        m_error = QStringLiteral("cannot write ") + configPath;
        return;
    }
    config.close();

    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.start(program, {QStringLiteral("--config-file=") + configPath,
                             QStringLiteral("--print-address"), QStringLiteral("--nofork"),
                             QStringLiteral("--nopidfile")});
    if (!m_daemon.waitForStarted(10000)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return;
    }
    const QDeadlineTimer deadline(10000);
    QByteArray output;
    while (!output.contains('\n') && !deadline.hasExpired() &&
           m_daemon.state() == QProcess::Running) {
        m_daemon.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        output += m_daemon.readAllStandardOutput();
    }
    const QString address = QString::fromUtf8(output.left(output.indexOf('\n'))).trimmed();
    if (!output.contains('\n') || address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon gave no address: ") +
                  QString::fromLocal8Bit(m_daemon.readAllStandardError());
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
        return;
    }
    m_address = address;
}

TestSessionBus::~TestSessionBus() {
    for (const QString &name : std::as_const(m_connectionNames))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
}

QDBusConnection TestSessionBus::connect() {
    const QString name =
        QStringLiteral("zuv-test-bus-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!isRunning())
        return QDBusConnection(name); // never connected
    m_connectionNames.append(name);
    return QDBusConnection::connectToBus(m_address, name);
}

} // namespace zuv::test
