#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace zuv::test {

// A PipeWire daemon of the test's own (in a runtime folder of its own) with one video node fed by
// a test pattern, as a compositor publishes the screen it shares. There is no session manager:
// the test links a consumer to the node itself.
class TestPipeWire {
public:
    TestPipeWire();
    ~TestPipeWire();
    TestPipeWire(const TestPipeWire &) = delete;
    TestPipeWire &operator=(const TestPipeWire &) = delete;

    bool isRunning() const { return m_node != 0; }
    QString errorString() const { return m_error; }
    // The node of the pattern.
    quint32 node() const { return m_node; }
    // A new connection to the daemon, as the portal opens one; -1 on failure. The caller owns it.
    int connect() const;
    // Links the pattern to the newest consumer, as a session manager would; false
    // when none appears within the time. Processes events while it waits.
    bool linkConsumer(int timeout_ms);

private:
    // Runs a PipeWire tool to its end while events are processed; its output, or null on failure.
    QByteArray tool(const QString &program, const QStringList &arguments) const;

    QTemporaryDir m_runtime;
    QProcessEnvironment m_environment;
    QProcess m_daemon;
    QProcess m_pattern;
    quint32 m_node = 0;
    QString m_error;
};

} // namespace zuv::test
