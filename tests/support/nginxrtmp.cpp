#include "support/nginxrtmp.h"

#include "support/loopback.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>

namespace zuv::test {

namespace {

const QString kModule = QStringLiteral("/usr/lib/nginx/modules/ngx_rtmp_module.so");

QString nginxProgram() {
    QString program = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    if (program.isEmpty())
        program =
            QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin")});
    return program;
}

bool listening(quint16 port) {
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), port);
    return probe.waitForConnected(200);
}

} // namespace

NginxRtmp::NginxRtmp() {
    if (nginxProgram().isEmpty())
        m_unavailable =
            QStringLiteral("nginx is not installed (scripts/setup-debian.sh installs it)");
    else if (!QFile::exists(kModule))
        m_unavailable =
            QStringLiteral("the nginx RTMP module is not installed (libnginx-mod-rtmp)");
    else if (!m_folder.isValid())
        m_unavailable = QStringLiteral("no temporary folder");
    m_rtmpPort = freePort();
    m_httpPort = freePort();
    while (m_httpPort == m_rtmpPort)
        m_httpPort = freePort();
}

NginxRtmp::~NginxRtmp() {
    stop();
}

bool NginxRtmp::start(QString *why) {
    if (!m_unavailable.isEmpty()) {
        *why = m_unavailable;
        return false;
    }
    stop();
    const QString root = m_folder.path();
    QDir().mkpath(root + QStringLiteral("/hls"));
    const QString config =
        QStringLiteral(
            "load_module %1;\n"
            "daemon off;\nmaster_process off;\nworker_processes 1;\n"
            "error_log %2/error.log info;\npid %2/nginx.pid;\n"
            "events { worker_connections 64; }\n"
            "rtmp { server { listen 127.0.0.1:%3; application live { live on; hls on; "
            "hls_path %2/hls; hls_fragment 1s; hls_playlist_length 6s; } } }\n"
            "http { access_log off;\n"
            "  client_body_temp_path %2/body; proxy_temp_path %2/proxy; fastcgi_temp_path "
            "%2/fcgi; uwsgi_temp_path %2/uwsgi; scgi_temp_path %2/scgi;\n"
            "  types { application/vnd.apple.mpegurl m3u8; video/mp2t ts; }\n"
            "  server { listen 127.0.0.1:%4; location /hls { root %2; } } }\n")
            .arg(kModule, root)
            .arg(m_rtmpPort)
            .arg(m_httpPort);
    QFile file(root + QStringLiteral("/nginx.conf"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config.toUtf8()) < 0) {
        *why = QStringLiteral("the nginx configuration cannot be written");
        return false;
    }
    file.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(nginxProgram(), {QStringLiteral("-c"), file.fileName(), QStringLiteral("-p"),
                                     root + QLatin1Char('/')});
    m_process.waitForStarted(5000);
    const bool up = QTest::qWaitFor(
        [this] {
            return m_process.state() != QProcess::Running ||
                   (listening(m_rtmpPort) && listening(m_httpPort));
        },
        10000);
    if (!up || m_process.state() != QProcess::Running) {
        QFile log(root + QStringLiteral("/error.log"));
        *why =
            QStringLiteral("nginx did not start: ") + QString::fromLocal8Bit(m_process.readAll());
        if (log.open(QIODevice::ReadOnly))
            *why += QString::fromLocal8Bit(log.readAll());
        stop();
        return false;
    }
    return true;
}

void NginxRtmp::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

QString NginxRtmp::rtmpUrl(const QString &stream) const {
    return QStringLiteral("rtmp://127.0.0.1:%1/live/%2").arg(m_rtmpPort).arg(stream);
}

QString NginxRtmp::hlsUrl(const QString &stream) const {
    return QStringLiteral("http://127.0.0.1:%1/hls/%2.m3u8").arg(m_httpPort).arg(stream);
}

} // namespace zuv::test
