#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace zuv::test {

// nginx with its RTMP module on loopback, in a folder of its own: RTMP on rtmpPort() (application
// "live", with HLS fragments) and HTTP on httpPort() serving them under /hls/. Stops with the
// object. Skips cleanly where nginx or the module is missing (available() says why).
class NginxRtmp {
public:
    NginxRtmp();
    ~NginxRtmp();
    NginxRtmp(const NginxRtmp &) = delete;
    NginxRtmp &operator=(const NginxRtmp &) = delete;

    // Empty when it can run here, else why not.
    QString unavailable() const { return m_unavailable; }
    // Starts the server (again) on the same ports; false with *why.
    bool start(QString *why);
    void stop();

    quint16 rtmpPort() const { return m_rtmpPort; }
    quint16 httpPort() const { return m_httpPort; }
    QString rtmpUrl(const QString &stream) const;
    QString hlsUrl(const QString &stream) const;

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_rtmpPort = 0;
    quint16 m_httpPort = 0;
    QString m_unavailable;
};

} // namespace zuv::test
