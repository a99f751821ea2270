#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace zuv::test {

// A server program (another maker's, such as VLC or openssl, or a helper of ours) that a test
// runs on loopback: it ends when the test process dies, and is stopped when the object goes.
class PeerServer {
public:
    struct Options {
        QString program; // a name found on PATH, or a path
        QStringList arguments;
        QString workingFolder;
        // VLC refuses to run as root: as root, the program runs as "nobody". Its files must then
        // be readable by that user (see sharedFolder()).
        bool dropRoot = false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Beyond accepting connections: true once the server serves (asked every 100 ms).
        std::function<bool(quint16 port)> ready;
    };

    PeerServer();
    ~PeerServer();
    PeerServer(const PeerServer &) = delete;
    PeerServer &operator=(const PeerServer &) = delete;

    // Starts the program and waits until 127.0.0.1:port accepts connections (and the server is
    // ready, when the options say how to tell); false (and the
    // program stopped) with errorString() when it is not installed, ends, or does not listen in
    // time.
    bool start(const Options &options, quint16 port, int timeout_ms = 20000);
    void stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QString errorString() const { return m_error; }
    // What the program printed so far (both channels), for a failure's explanation.
    QString output();

    // A temporary folder of this server's, which a program run as "nobody" can read and write.
    QString sharedFolder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    QByteArray m_output;
    QString m_error;
};

// True when this process runs as root (and peers that refuse root run as "nobody").
bool runningAsRoot();

} // namespace zuv::test
