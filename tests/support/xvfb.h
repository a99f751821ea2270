#pragma once

#include <QProcess>
#include <QString>

namespace zuv::test {

// A private X server for one test, stopped when the object goes.
class XvfbServer {
public:
    // screens: "1024x768" for one screen, or several for a multi-screen server.
    explicit XvfbServer(const QStringList &screens = {QStringLiteral("1024x768")});
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    bool isRunning() const { return !m_display.isEmpty(); }
    QString display() const { return m_display; } // ":N"

private:
    QProcess m_server;
    QString m_display;
};

} // namespace zuv::test
