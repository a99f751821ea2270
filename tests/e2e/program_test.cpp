#include "support/clips.h"
#include "support/xvfb.h"

#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>

using namespace zuv;
using namespace zuv::test;

namespace {

// The built program with its own folders, as a fresh user would run it.
struct ProgramRun {
    QTemporaryDir root;
    QProcess process;

    QProcessEnvironment environment(const QString &display) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.path());
        env.insert(QStringLiteral("ZUVPLAYER_HOME"), root.filePath(QStringLiteral("home")));
        // No session bus, and none started for it: without an address libdbus would fork a
        // launcher from the running program.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + root.filePath(QStringLiteral("no-bus")));
        // A CRITICAL ends the program at once, which every test here sees as a failure.
        env.insert(QStringLiteral("G_DEBUG"), QStringLiteral("fatal-criticals"));
        return env;
    }

    QString registryFile() const {
        return root.filePath(QStringLiteral("config/zuvplayer/registry.sqlite"));
    }
};

} // namespace

TEST(Program, PlaysAFileAndSavesItsSettingsOnSigterm) {
    XvfbServer x;
    ASSERT_TRUE(x.isRunning());
    const QString film = makeClip(ClipKind::VideoWithAudio);
    ASSERT_FALSE(film.isEmpty());

    ProgramRun run;
    run.process.setProcessEnvironment(run.environment(x.display()));
    run.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Started with a low open-file limit, as a desktop session may start it.
    run.process.setChildProcessModifier([] {
        rlimit files{};
        if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur > 256) {
            files.rlim_cur = 256;
            setrlimit(RLIMIT_NOFILE, &files);
        }
    });
    run.process.start(QStringLiteral(ZUV_PLAYER_EXE), {film});
    ASSERT_TRUE(run.process.waitForStarted(10000));
    QThread::sleep(4);
    ASSERT_EQ(run.process.state(), QProcess::Running);
    // It raised the limit to the hard one (up to 65536) for its servers.
    rlimit ours{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &ours), 0);
    QFile limits(QStringLiteral("/proc/%1/limits").arg(run.process.processId()));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    const QByteArray table = limits.readAll();
    const qsizetype row = table.indexOf("Max open files");
    ASSERT_GE(row, 0);
    const QList<QByteArray> fields =
        table.mid(row, table.indexOf('\n', row) - row).simplified().split(' ');
    ASSERT_GE(fields.size(), 5);
    EXPECT_EQ(fields.at(3).toULongLong(), std::min<rlim_t>(ours.rlim_max, 65536));
    ::kill(pid_t(run.process.processId()), SIGTERM);
    ASSERT_TRUE(run.process.waitForFinished(20000));
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);

    auto opened = RegistryStore::open(run.registryFile());
    ASSERT_TRUE(opened.store);
    ASSERT_TRUE(opened.movedAsideTo.isEmpty());
    const QString key = QStringLiteral("Software\\Marlowen\\ZUVPlayer\\");
    EXPECT_EQ(ReadRegText(*opened.store, Hive::CurrentUser, key + QStringLiteral("VALUE0")),
              QStringLiteral("0.66"));
    // "normal" is only set once the file was opened.
    EXPECT_EQ(ReadRegText(*opened.store, Hive::CurrentUser, key + QStringLiteral("VALUE88")),
              QStringLiteral("normal"));
    const auto count = ReadRegValue(*opened.store, Hive::CurrentUser,
                                    key + QStringLiteral("VALUE16"), RegType::Dword);
    ASSERT_TRUE(count);
    EXPECT_EQ(decodeRegDword(*count), 0u);
}

// The terminal's help describes this program, its options and the environment it reads; the
// "/?" box keeps its own text.
TEST(Program, HelpOnTheTerminal) {
    ProgramRun run;
    run.process.setProcessEnvironment(run.environment(QStringLiteral(":0")));
    run.process.start(QStringLiteral(ZUV_PLAYER_EXE), {QStringLiteral("--help")});
    ASSERT_TRUE(run.process.waitForFinished(10000));
    EXPECT_EQ(run.process.exitCode(), 0);
    const QString help = QString::fromUtf8(run.process.readAllStandardOutput());
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: zuvplayer ["))) << help.toStdString();
    EXPECT_FALSE(help.contains(QStringLiteral("zuvplayer.exe")));
    for (const char *named :
         {"FILE", "/t CHANNEL NAME", "/b CHANNEL NAME", "/?", "--home DIR", "--simulated-devices",
          "--control-socket PATH", "--help", "ZUVPLAYER_HOME", "ZUVPLAYER_SIMULATED_DEVICES",
          "ZUVPLAYER_SIMULATED_FAULTS", "ZUVPLAYER_VIDEO_SINK", "ZUVPLAYER_AUDIO_SINK",
          "XDG_CONFIG_HOME"})
        EXPECT_TRUE(help.contains(QLatin1String(named))) << named;
}

// A script reaches the running program through its control socket, which goes when it ends; the
// option is no file to open.
TEST(Program, ControlSocketDrivesTheRunningProgram) {
    XvfbServer x;
    ASSERT_TRUE(x.isRunning());
    const QString film = makeClip(ClipKind::VideoWithAudio);
    ASSERT_FALSE(film.isEmpty());
    {
        ProgramRun run;
        run.process.setProcessEnvironment(run.environment(x.display()));
        run.process.start(QStringLiteral(ZUV_PLAYER_EXE), {QStringLiteral("--control-socket")});
        ASSERT_TRUE(run.process.waitForFinished(10000));
        EXPECT_EQ(run.process.exitCode(), 2);
        EXPECT_TRUE(run.process.readAllStandardError().contains("--control-socket needs"));
    }

    ProgramRun run;
    const QString path = run.root.filePath(QStringLiteral("zuv.sock"));
    run.process.setProcessEnvironment(run.environment(x.display()));
    run.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.process.start(QStringLiteral(ZUV_PLAYER_EXE),
                      {QStringLiteral("--control-socket=") + path, film});
    ASSERT_TRUE(run.process.waitForStarted(10000));
    QLocalSocket script;
    for (int i = 0; i < 150 && script.state() != QLocalSocket::ConnectedState; ++i) {
        script.connectToServer(path);
        if (!script.waitForConnected(100))
            QThread::msleep(100);
    }
    ASSERT_EQ(script.state(), QLocalSocket::ConnectedState);
    const auto request = [&script](const QJsonArray &command) {
        script.write(QJsonDocument(QJsonObject{{QStringLiteral("command"), command}})
                         .toJson(QJsonDocument::Compact) +
                     '\n');
        script.waitForBytesWritten(5000);
        while (!script.canReadLine() && script.waitForReadyRead(10000)) {
        }
        return QJsonDocument::fromJson(script.readLine()).object();
    };
    QString state;
    for (int i = 0; i < 100 && state != QLatin1String("playing"); ++i) {
        state = request({QStringLiteral("get_property"), QStringLiteral("play-state")})
                    .value(QLatin1String("data"))
                    .toString();
        QThread::msleep(100);
    }
    EXPECT_EQ(state, QStringLiteral("playing"));
    EXPECT_EQ(request({QStringLiteral("get_property"), QStringLiteral("source-mode")})
                  .value(QLatin1String("data"))
                  .toString(),
              QStringLiteral("normal"));
    EXPECT_EQ(request({QStringLiteral("menu"), QStringLiteral("Exit1")})
                  .value(QLatin1String("error"))
                  .toString(),
              QStringLiteral("success"));
    ASSERT_TRUE(run.process.waitForFinished(20000));
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(Program, CorruptRegistryIsMovedAsideAndStartUpGoesOn) {
    XvfbServer x;
    ASSERT_TRUE(x.isRunning());
    ProgramRun run;
    QDir().mkpath(run.root.filePath(QStringLiteral("config/zuvplayer")));
    {
        QFile file(run.registryFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\x5a'));
    }
    // The message box that names the moved file blocks until answered; the test answers it by
    // ending the program, which must still have moved the file aside.
    run.process.setProcessEnvironment(run.environment(x.display()));
    run.process.start(QStringLiteral(ZUV_PLAYER_EXE), {});
    ASSERT_TRUE(run.process.waitForStarted(10000));
    QThread::sleep(3);
    run.process.kill();
    run.process.waitForFinished(5000);
    const QStringList aside = QDir(run.root.filePath(QStringLiteral("config/zuvplayer")))
                                  .entryList({QStringLiteral("registry.sqlite.broken-*")});
    EXPECT_EQ(aside.size(), 1);
}

// A signal that arrives while a message box waits for an answer still runs the close sequence,
// and then the process ends instead of staying in the box.
TEST(Program, SignalWhileAMessageBoxIsOpenEndsTheProcess) {
    XvfbServer x;
    ASSERT_TRUE(x.isRunning());
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        ProgramRun run;
        run.process.setProcessEnvironment(run.environment(x.display()));
        // A file that is not there: the open failure is reported in a box.
        run.process.start(QStringLiteral(ZUV_PLAYER_EXE),
                          {run.root.filePath(QStringLiteral("missing.avi"))});
        ASSERT_TRUE(run.process.waitForStarted(10000));
        QThread::sleep(4);
        ASSERT_EQ(run.process.state(), QProcess::Running);
        ::kill(pid_t(run.process.processId()), signalNumber);
        EXPECT_TRUE(run.process.waitForFinished(15000));
        if (run.process.state() != QProcess::NotRunning) {
            run.process.kill();
            run.process.waitForFinished(5000);
            continue;
        }
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process.exitCode(), 0);
        // The close sequence ran: the settings were written.
        auto opened = RegistryStore::open(run.registryFile());
        ASSERT_TRUE(opened.store);
        EXPECT_EQ(ReadRegText(*opened.store, Hive::CurrentUser,
                              QStringLiteral("Software\\Marlowen\\ZUVPlayer\\VALUE0")),
                  QStringLiteral("0.66"));
    }
}
