/*
 * Runs a PipeWire daemon in a temporary runtime folder, starts a GStreamer pipeline that publishes
 * a test pattern as a video source, and finds that node's id by polling pw-dump. The constructor
 * takes these steps in order and stops at the first one that fails, leaving a text in m_error and
 * m_node at 0. The environment built there is shared by the daemon, the pattern and the tools, so
 * they all meet at the same socket. Links are made by running pw-link until it succeeds.
 */
#include "testpipewire.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace zuv::test {

namespace {

// Used twice: pipewiresink gets it as client-name, and the search in the pw-dump output expects it
// as node.name.
constexpr char kPatternName[] = "zuvtestscreen";

// The daemon and the pattern end with the test even when it crashes.
void endWithTest(QProcess &process) {
    // The modifier runs in the child between fork and exec, so it must be set before start() and
    // do no more than a plain system call. The kernel sends the signal when the thread that
    // started the child ends.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// SIGTERM first, SIGKILL after five seconds, so a process that ignores the first cannot hold up
// the test's end.
void stop(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

TestPipeWire::TestPipeWire() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pipewire"));
    // pw-link is needed only later, by linkConsumer(), but checking here gives a clear error
    // instead of a link that times out.
    if (daemon.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pw-link")).isEmpty()) {
        m_error = QStringLiteral("pipewire is not installed (scripts/setup-debian.sh installs it)");
        return;
    }
    if (!m_runtime.isValid()) {
        m_error = QStringLiteral("no runtime folder: ") + m_runtime.errorString();
        return;
    }
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    m_environment.insert(QStringLiteral("PIPEWIRE_RUNTIME_DIR"), m_runtime.path());
    // This variable names the daemon that clients connect to; inherited from the desktop, it could
    // lead the pattern and the tools away from the private socket.
    m_environment.remove(QStringLiteral("PIPEWIRE_REMOTE"));
    // Its portal module would look for the desktop's bus; there is none to find.
    m_environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_daemon.setProcessEnvironment(m_environment);
    endWithTest(m_daemon);
    m_daemon.setStandardOutputFile(QProcess::nullDevice());
    m_daemon.setStandardErrorFile(m_runtime.filePath(QStringLiteral("pipewire.log")));
    m_daemon.start(daemon, {});
    const QString socket = m_runtime.filePath(QStringLiteral("pipewire-0"));
    // The socket file is the sign that the daemon is up. The pattern starts only afterwards,
    // because its sink connects there.
    if (!QTest::qWaitFor([&] { return QFile::exists(socket); }, 10000)) {
        m_error = QStringLiteral("pipewire did not start");
        return;
    }

    m_pattern.setProcessEnvironment(m_environment);
    endWithTest(m_pattern);
    m_pattern.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_pattern.setStandardOutputFile(QProcess::nullDevice());
    m_pattern.start(QStringLiteral("gst-launch-1.0"),
                    {QStringLiteral("-q"), QStringLiteral("videotestsrc"),
                     QStringLiteral("is-live=true"), QStringLiteral("!"),
                     QStringLiteral("video/x-raw,format=BGRx,width=320,height=240,framerate=10/1"),
                     QStringLiteral("!"), QStringLiteral("pipewiresink"),
                     QStringLiteral("mode=provide"),
                     QStringLiteral("client-name=") + QLatin1String(kPatternName),
                     QStringLiteral("stream-properties=props,media.class=Video/Source")});
    // The node's id, once it is published.
    (void)QTest::qWaitFor(
        [&] {
            // A failed pw-dump gives null, which parses to an empty array, so that round finds
            // nothing and the next one tries again.
            const QJsonArray objects =
                QJsonDocument::fromJson(tool(QStringLiteral("pw-dump"), {})).array();
            for (const QJsonValue &object : objects) {
                const QJsonObject props =
                    object[QLatin1String("info")][QLatin1String("props")].toObject();
                if (props[QLatin1String("node.name")].toString() == QLatin1String(kPatternName))
                    m_node = quint32(object[QLatin1String("id")].toInt());
            }
            // A pipeline that has exited will not publish a node any more, so the wait ends early;
            // m_node is then still 0 and is reported below.
            return m_node != 0 || m_pattern.state() == QProcess::NotRunning;
        },
        10000);
    if (m_node == 0)
        m_error = QStringLiteral("the pattern's node did not appear");
}

TestPipeWire::~TestPipeWire() {
    // The pattern is a client of the daemon, so it goes first.
    stop(m_pattern);
    stop(m_daemon);
}

int TestPipeWire::connect() const {
    const QByteArray path = QFile::encodeName(m_runtime.filePath(QStringLiteral("pipewire-0")));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating zero, which the zeroed structure supplies. With the
    // 108 bytes Linux has there, a path of 107 bytes fits and one of 108 is refused.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The leading colons select the system call; a plain connect would mean this method.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool TestPipeWire::linkConsumer(int timeout_ms) {
    return QTest::qWaitFor(
        [&] {
            // The newest consumer is listed last; an earlier one may still be going away.
            const QByteArray input = tool(QStringLiteral("pw-link"), {QStringLiteral("--input")})
                                         .trimmed()
                                         .split('\n')
                                         .last()
                                         .trimmed();
            // Without input ports the listing is empty, but split() still gives one empty element,
            // so last() is valid and the round ends here.
            if (input.isEmpty())
                return false;
            const QByteArray output =
                tool(QStringLiteral("pw-link"), {QStringLiteral("--output")}).split('\n').value(0);
            // Only null means failure. A pw-link that succeeds without printing gives an empty but
            // non-null array, which counts as linked.
            return !tool(QStringLiteral("pw-link"),
                         {QString::fromUtf8(output.trimmed()), QString::fromUtf8(input)})
                        .isNull();
        },
        timeout_ms);
}

// Polls the state through qWaitFor because waitForFinished would block the event loop.
QByteArray TestPipeWire::tool(const QString &program, const QStringList &arguments) const {
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(program, arguments);
    const bool ended =
        QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000);
    if (!ended) {
        process.kill();
        process.waitForFinished(2000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    const QByteArray out = process.readAllStandardOutput();
    // Keeps "ended well, printed nothing" apart from the null that stands for failure.
    return out.isNull() ? QByteArray("") : out;
}

} // namespace zuv::test
