// Scripts drive a core without a window through the control socket only.
#include "support/app_fixture.h"
#include "support/clips.h"
#include "support/controlscript.h"
#include "support/loopback.h"

#include "broadcast/broadcaster.h"
#include "capture/capturedevice.h"
#include "capture/channeltuner.h"
#include "capture/channelunit.h"
#include "core/commands.h"
#include "core/controlsocket.h"
#include "core/playercore.h"
#include "core/properties.h"
#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zuv;
using namespace zuv::test;

namespace {

using Script = ControlScript;

const QString kSuccess = QStringLiteral("success");

// One script drives a file, live TV and a TV broadcast, and sees a viewer come and go.
TEST(ControlSocket, ScriptPlaysSeeksTunesAndBroadcasts) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/setup-debian.sh installs it)";
    AppFixture app;
    PlayerCore core(app.services, {QStringLiteral("--simulated-devices")});
    // The user's stored choices: the simulated card and its sound, two named stations, and
    // broadcasts (with their chat server) on loopback.
    core.captureDevices().enumerateCaptureDevices();
    core.captureDevices().OnSelectDevice(0);
    core.captureDevices().OnSelectDevice2(0);
    core.settings().broadcastPort = QString::number(freePort());
    core.settings().chatPort = QString::number(freePort());
    core.broadcaster().setListenAddress(QHostAddress::LocalHost);
    QTcpServer chat;
    TvBroadcastPorts ports;
    ports.restartChatServer = [&chat](quint16 port) {
        chat.close();
        return chat.listen(QHostAddress::LocalHost, port) ? QString() : chat.errorString();
    };
    core.tvBroadcast().setPorts(std::move(ports));
    ChannelUnit &channels = core.channels();
    channels.setSetupEntries(
        {QStringLiteral("ZUV One | 175.25"), QStringLiteral("ZUV Two | 224.25")});
    ASSERT_TRUE(channels.CanaleREG());
    channels.readChannelsKey();

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("zuv.sock"));
    ControlSocket control(core.playerCommands());
    QString error;
    ASSERT_TRUE(control.listen(path, &error)) << error.toStdString();
    Script script(path);
    ASSERT_TRUE(script.connected());
    ASSERT_EQ(
        script.run(words({QStringLiteral("observe_property"), 1, QStringLiteral("source-mode")})),
        kSuccess);
    ASSERT_EQ(script.run(words(
                  {QStringLiteral("observe_property"), 2, QStringLiteral("broadcast-viewers")})),
              kSuccess);

    // A file: it plays, seeks to a place and from there, and says where it is.
    const QString film = clip(ClipKind::Long20Min);
    EXPECT_EQ(script.run(words({QStringLiteral("loadfile"), film})), kSuccess);
    ASSERT_TRUE(script.waitForProperty("play-state", [](const QJsonValue &v) {
        return v.toString() == QLatin1String("playing");
    })) << app.dialogs.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(script.get("source-mode").toString(), QStringLiteral("normal"));
    EXPECT_NEAR(script.get("duration").toDouble(), 1200.0, 2.0);
    EXPECT_EQ(script.run(words({QStringLiteral("seek"), 600, QStringLiteral("absolute")})),
              kSuccess);
    EXPECT_TRUE(script.waitForProperty("position", [](const QJsonValue &v) {
        return v.toDouble() >= 600 && v.toDouble() < 610;
    })) << script.get("position").toDouble();
    EXPECT_EQ(script.run(words({QStringLiteral("seek"), -300})), kSuccess);
    EXPECT_TRUE(script.waitForProperty("position", [](const QJsonValue &v) {
        return v.toDouble() >= 300 && v.toDouble() < 310;
    })) << script.get("position").toDouble();
    EXPECT_EQ(script.get("play-state").toString(), QStringLiteral("playing"));

    // Live TV on the simulated card, tuned by name and stepped on with wrap.
    EXPECT_EQ(script.run(words({QStringLiteral("mode"), QStringLiteral("tv")})), kSuccess);
    ASSERT_TRUE(script.waitForProperty(
        "source-mode", [](const QJsonValue &v) { return v.toString() == QLatin1String("tv"); }));
    ASSERT_TRUE(script.waitForProperty("play-state", [](const QJsonValue &v) {
        return v.toString() == QLatin1String("playing");
    })) << app.dialogs.messageTexts().join(u'|').toStdString();
    EXPECT_TRUE(script.get("position").isNull());
    EXPECT_EQ(script.run(words(
                  {QStringLiteral("channel"), QStringLiteral("set"), QStringLiteral("ZUV Two")})),
              kSuccess);
    EXPECT_EQ(script.get("channel").toString(), QStringLiteral("ZUV Two"));
    QString cardError;
    std::optional<CaptureDeviceInterfaces> card =
        core.captureDevices().openChosenVideoDevice(&cardError);
    ASSERT_TRUE(card && card->tuner) << cardError.toStdString();
    EXPECT_EQ(card->tuner->tuner().frequency_hz(), std::optional<qint64>(224250000));
    EXPECT_EQ(script.run(words({QStringLiteral("channel"), QStringLiteral("step"), 1})), kSuccess);
    EXPECT_EQ(script.get("channel").toString(), QStringLiteral("ZUV One"));
    EXPECT_EQ(script.run(words({QStringLiteral("channel"), QStringLiteral("index"), 1})), kSuccess);
    EXPECT_EQ(script.get("channel").toString(), QStringLiteral("ZUV Two"));
    EXPECT_EQ(script.run(words({QStringLiteral("channel"), QStringLiteral("index"), 2})),
              QStringLiteral("no channel at index 2"));
    EXPECT_EQ(script.run(words(
                  {QStringLiteral("channel"), QStringLiteral("set"), QStringLiteral("ZUV Three")})),
              QStringLiteral("no channel named ZUV Three"));

    // The TV broadcast, and a viewer reading it while the script counts viewers.
    EXPECT_EQ(script.run(words({QStringLiteral("broadcast"), QStringLiteral("tv")})), kSuccess);
    ASSERT_TRUE(script.waitForProperty("source-mode", [](const QJsonValue &v) {
        return v.toString() == QLatin1String("bcast/prev");
    })) << app.dialogs.messageTexts().join(u'|').toStdString();
    ASSERT_TRUE(script.waitForProperty("play-state", [](const QJsonValue &v) {
        return v.toString() == QLatin1String("playing");
    }));
    EXPECT_EQ(script.get("broadcast-viewers").toInt(), 0);
    QProcess viewer;
    viewer.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"),
                  QStringLiteral("mmsh://127.0.0.1:%1/").arg(core.settings().broadcastPort),
                  QStringLiteral("-t"), QStringLiteral("30"), QStringLiteral("-f"),
                  QStringLiteral("null"), QStringLiteral("-")});
    ASSERT_TRUE(viewer.waitForStarted());
    EXPECT_TRUE(waitFor([&] { return script.eventData(2).contains(QJsonValue(1)); }, 15000))
        << viewer.readAllStandardError().toStdString();
    EXPECT_EQ(script.get("broadcast-viewers").toInt(), 1);
    viewer.kill();
    viewer.waitForFinished(5000);
    EXPECT_TRUE(waitFor([&] { return script.eventData(2).endsWith(QJsonValue(0)); }, 15000));

    // Every mode the script went through came as an event, in order.
    EXPECT_EQ(script.eventData(1),
              (QList<QJsonValue>{QString(), QStringLiteral("normal"), QStringLiteral("tv"),
                                 QStringLiteral("bcast/prev")}));
    ASSERT_TRUE(core.FilterCleanup(SourceMode::None));
}

// Malformed lines, unknown commands, bad arguments and refused commands each get their error,
// and the socket goes on answering that client and the others.
TEST(ControlSocket, BadInputIsAnsweredAndServingGoesOn) {
    AppFixture app;
    PlayerCore core(app.services, {});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("zuv.sock"));
    ControlSocket control(core.playerCommands());
    QString error;
    ASSERT_TRUE(control.listen(path, &error)) << error.toStdString();
    Script script(path);
    Script other(path);
    ASSERT_TRUE(script.connected());
    ASSERT_TRUE(other.connected());
    const auto stillServing = [&] {
        return script.request(words({QStringLiteral("get_property"), QStringLiteral("volume")}))
                       .value(QLatin1String("error")) == kSuccess &&
               other.run(words({QStringLiteral("get_property"), QStringLiteral("play-state")})) ==
                   kSuccess;
    };

    struct Line {
        QByteArray line;
        const char *error;
    };
    for (const Line &l : {
             Line{"{\"command\": [\"play\"", "invalid JSON: "},
             Line{"not json at all", "invalid JSON: "},
             Line{"[\"play\"]", "a request is a JSON object"},
             Line{"{\"request\": 1}", "\"command\" must be a non-empty array"},
             Line{"{\"command\": []}", "\"command\" must be a non-empty array"},
             Line{"{\"command\": \"play\"}", "\"command\" must be a non-empty array"},
             Line{"{\"command\": [{\"play\": 1}]}",
                  "the command name must be a text, not a list or an object"},
         }) {
        SCOPED_TRACE(l.line.toStdString());
        script.writeRaw(l.line + '\n');
        const QJsonObject answer = script.nextUnnumbered();
        EXPECT_TRUE(answer.value(QLatin1String("error"))
                        .toString()
                        .startsWith(QString::fromLatin1(l.error)))
            << QJsonDocument(answer).toJson().toStdString();
        EXPECT_FALSE(answer.contains(QLatin1String("data")));
    }
    EXPECT_TRUE(stillServing());

    // Requests that parse but cannot run: the command's own words say why.
    const QString missing = folder.filePath(QStringLiteral("missing.mkv"));
    QDir(folder.path()).mkdir(QStringLiteral("folder.mkv"));
    struct Request {
        QJsonArray command;
        QString error;
    };
    for (const Request &r : {
             Request{words({QStringLiteral("frobnicate"), 1}),
                     QStringLiteral("unknown command \"frobnicate\"")},
             Request{words({QStringLiteral("seek"), QStringLiteral("soon")}),
                     QStringLiteral("seek: SECONDS must be a number, not \"soon\" (usage: seek "
                                    "SECONDS [relative|absolute] [keep|play])")},
             Request{words({QStringLiteral("seek"), 5}), QStringLiteral("nothing is playing")},
             Request{words({QStringLiteral("loadfile"), missing}),
                     QStringLiteral("no such file: ") + missing},
             Request{words({QStringLiteral("loadfile"), QStringLiteral("relative.mkv")}),
                     QStringLiteral("relative.mkv is not an absolute path")},
             Request{
                 words({QStringLiteral("loadfile"), folder.filePath(QStringLiteral("folder.mkv"))}),
                 QStringLiteral("not a regular file: ") +
                     folder.filePath(QStringLiteral("folder.mkv"))},
             Request{words({QStringLiteral("loadfile"), QStringLiteral("mms://10.0.0.5:2032/"),
                            QStringLiteral("append")}),
                     QStringLiteral("a stream address cannot join the playlist")},
             Request{words({QStringLiteral("channel"), QStringLiteral("step"), 1}),
                     QStringLiteral("there are channels only in TV, FM and a TV broadcast")},
             Request{words({QStringLiteral("mode"), QStringLiteral("tv")}),
                     QStringLiteral("Capture1 is disabled now")},
             Request{words({QStringLiteral("mode"), QStringLiteral("normal")}),
                     QStringLiteral("the playlist is empty: loadfile a file")},
             Request{words({QStringLiteral("menu"), QStringLiteral("NoSuchItem1")}),
                     QStringLiteral("no menu entry NoSuchItem1")},
             // Entries that hand something to the desktop's shell are not for the socket.
             Request{words({QStringLiteral("menu"), QStringLiteral("Donate1")}),
                     QStringLiteral("Donate1 is not offered through the control socket")},
             Request{words({QStringLiteral("get_property"), QStringLiteral("colour")}),
                     QStringLiteral(
                         "usage: get_property NAME, NAME one of source-mode, play-state, "
                         "position, duration, volume, mute, channel, broadcast-viewers, zoom, "
                         "option/NAME (NAME: repeat, offer-auto-resume, auto-resume, "
                         "enhanced-audio, auto-shutdown, osd-channel-names, apply-deinterlace, "
                         "show-logo, fade-in, remember-mode, remember-window-position, "
                         "auto-full-screen, compact-mode, stay-on-top, debugging-mode, "
                         "check-updates-at-start, auto-download-updates)")},
             Request{words({QStringLiteral("set_property"), QStringLiteral("duration"), 5}),
                     QStringLiteral("duration cannot be set")},
             Request{words({QStringLiteral("set_property"), QStringLiteral("play-state"),
                            QStringLiteral("flying")}),
                     QStringLiteral("play-state is playing, paused or stopped")},
             Request{words({QStringLiteral("observe_property"), QStringLiteral("x"),
                            QStringLiteral("volume")}),
                     QStringLiteral("usage: observe_property ID NAME, ID a whole number, NAME "
                                    "one of ") +
                         PlayerProperties::namesText()},
             Request{words({QStringLiteral("unobserve_property"), 9}),
                     QStringLiteral("usage: unobserve_property ID, ID one being observed")},
         }) {
        SCOPED_TRACE(QJsonDocument(r.command).toJson(QJsonDocument::Compact).toStdString());
        const QJsonObject answer = script.request(r.command);
        EXPECT_EQ(answer.value(QLatin1String("error")).toString(), r.error);
    }
    EXPECT_TRUE(app.dialogs.messageTexts().isEmpty())
        << app.dialogs.messageTexts().join(u'|').toStdString();

    // A 1 MiB line is answered once and dropped; the next line on the same connection runs.
    script.writeRaw(QByteArray(1024 * 1024, 'x') + '\n');
    EXPECT_TRUE(script.nextUnnumbered()
                    .value(QLatin1String("error"))
                    .toString()
                    .startsWith(QStringLiteral("line too long")));
    EXPECT_TRUE(stillServing());

    // Properties set through the socket change the player and come back as events.
    ASSERT_EQ(script.run(words({QStringLiteral("observe_property"), 5, QStringLiteral("volume")})),
              kSuccess);
    EXPECT_EQ(script.run(words({QStringLiteral("set_property"), QStringLiteral("volume"), 25})),
              kSuccess);
    EXPECT_EQ(core.fileVolume(), 2500);
    EXPECT_EQ(script.run(words({QStringLiteral("volume"), QStringLiteral("add"), -5})), kSuccess);
    EXPECT_EQ(core.fileVolume(), 2000);
    const auto volumes = [&] {
        QList<double> percents;
        for (const QJsonValue &value : script.eventData(5))
            percents << value.toDouble();
        return percents;
    };
    EXPECT_TRUE(waitFor([&] { return volumes().endsWith(20.0); })) << volumes().size();
    EXPECT_TRUE(volumes().contains(25.0));
    EXPECT_EQ(script.run(words({QStringLiteral("unobserve_property"), 5})), kSuccess);
    EXPECT_EQ(script.run(words(
                  {QStringLiteral("option"), QStringLiteral("repeat"), QStringLiteral("toggle")})),
              kSuccess);
    EXPECT_TRUE(core.commands().isChecked(QStringLiteral("Repeat1")));
    EXPECT_TRUE(stillServing());
}

// A client that sends without reading its answers is let go when they pile up; one more client
// than the bound is turned away; the others are answered all along.
TEST(ControlSocket, ClientsAreBoundedAndAClientThatDoesNotReadIsLetGo) {
    AppFixture app;
    PlayerCore core(app.services, {});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("zuv.sock"));
    ControlSocket::Limits limits;
    limits.maxClients = 3;
    limits.maxPendingBytes = 64 * 1024;
    ControlSocket control(core.playerCommands(), limits);
    QString error;
    ASSERT_TRUE(control.listen(path, &error)) << error.toStdString();

    Script reader(path);
    ASSERT_TRUE(reader.connected());
    // The silent client is a raw socket whose answers nobody reads.
    const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    ASSERT_EQ(::connect(silent, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    // Each line is answered with an error that repeats its long command name.
    const QByteArray request =
        R"({"command": [")" + QByteArray(32 * 1024, 'x') + R"("]})" + QByteArray("\n");
    QByteArray flood;
    for (int i = 0; i < 20; ++i)
        flood += request;
    // Written a batch at a time between the reader's requests, until the silent one is let go.
    bool letGo = false;
    for (int round = 0; round < 100 && !letGo; ++round) {
        if (::send(silent, flood.constData(), size_t(flood.size()), MSG_DONTWAIT | MSG_NOSIGNAL) <
            0)
            letGo = errno != EAGAIN;
        ASSERT_EQ(reader.run(words({QStringLiteral("get_property"), QStringLiteral("volume")})),
                  kSuccess)
            << "round " << round;
        letGo = letGo || control.clientCount() == 1;
    }
    EXPECT_TRUE(letGo);
    EXPECT_EQ(control.clientCount(), 1);
    ::close(silent);

    Script second(path);
    Script third(path);
    ASSERT_TRUE(second.connected());
    ASSERT_TRUE(third.connected());
    Script fourth(path);
    EXPECT_EQ(fourth.nextUnnumbered().value(QLatin1String("error")).toString(),
              QStringLiteral("too many clients"));
    EXPECT_TRUE(fourth.disconnected());
    EXPECT_EQ(third.run(words({QStringLiteral("get_property"), QStringLiteral("mute")})), kSuccess);
    EXPECT_EQ(control.clientCount(), 3);
}

// The socket is its owner's alone; only a socket an earlier run left behind is replaced.
TEST(ControlSocket, OwnerOnlyAndNothingButAStaleSocketIsReplaced) {
    AppFixture app;
    PlayerCore core(app.services, {});
    QTemporaryDir folder;
    ControlSocket control(core.playerCommands());
    QString error;

    const QString path = folder.filePath(QStringLiteral("zuv.sock"));
    ASSERT_TRUE(control.listen(path, &error)) << error.toStdString();
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, mode_t(0600));
    // While it serves, a second server refuses the path.
    ControlSocket second(core.playerCommands());
    EXPECT_FALSE(second.listen(path, &error));
    EXPECT_EQ(error, QStringLiteral("another program serves the socket ") + path);
    control.close();
    EXPECT_FALSE(QFile::exists(path));

    // A socket nobody serves any more, as a run that was killed leaves it.
    {
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
        ::close(stale);
    }
    EXPECT_TRUE(control.listen(path, &error)) << error.toStdString();
    Script script(path);
    ASSERT_TRUE(script.connected());
    EXPECT_EQ(script.run(words({QStringLiteral("get_property"), QStringLiteral("mute")})),
              kSuccess);
    control.close();

    // A file, a folder and a link are left as they are.
    const QString file = folder.filePath(QStringLiteral("notes.txt"));
    QFile notes(file);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("keep me");
    notes.close();
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    const QString link = folder.filePath(QStringLiteral("link.sock"));
    ASSERT_TRUE(QFile::link(file, link));
    for (const QString &taken : {file, folder.filePath(QStringLiteral("sub")), link}) {
        EXPECT_FALSE(control.listen(taken, &error)) << taken.toStdString();
        EXPECT_EQ(error,
                  taken + QStringLiteral(" exists and is not a socket; it is left as it is"));
    }
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

} // namespace
