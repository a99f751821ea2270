// Live TV broadcasts from the simulated card, served on loopback and read by ffprobe.
#include "support/app_fixture.h"
#include "support/loopback.h"

#include "broadcast/broadcaster.h"
#include "core/playercore.h"
#include "core/settings.h"
#include "platform/filtergraph.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::test;

namespace {

struct FaultScope {
    explicit FaultScope(const char *faults) {
        if (*faults)
            qputenv("ZUVPLAYER_SIMULATED_FAULTS", faults);
    }
    ~FaultScope() { qunsetenv("ZUVPLAYER_SIMULATED_FAULTS"); }
};

// A core without a window with the simulated card and its sound chosen, serving on loopback, with
// a chat server of its own on a loopback socket.
struct TvBroadcastCore {
    explicit TvBroadcastCore(AppFixture &app, bool chooseAudio = true)
        : core(app.services, {QStringLiteral("--simulated-devices")}) {
        core.captureDevices().enumerateCaptureDevices();
        core.captureDevices().OnSelectDevice(0);
        if (chooseAudio)
            core.captureDevices().OnSelectDevice2(0);
        core.settings().broadcastPort = QString::number(freePort());
        core.settings().chatPort = QString::number(freePort());
        core.broadcaster().setListenAddress(QHostAddress::LocalHost);
        TvBroadcastPorts ports;
        ports.restartChatServer = [this](quint16 port) {
            chat.close();
            chatPorts << port;
            return chat.listen(QHostAddress::LocalHost, port) ? QString() : chat.errorString();
        };
        ports.clearChatUsers = [this] { ++chatUserClears; };
        core.tvBroadcast().setPorts(std::move(ports));
        firstLogLine = int(core.log().lines().size());
    }
    QStringList newLogLines() { return core.log().lines().mid(firstLogLine); }
    QStringList statusTexts() const {
        QStringList texts;
        for (const QList<QVariant> &change : statusChanges)
            if (change.at(0).toInt() == 0)
                texts << change.at(1).toString();
        return texts;
    }
    bool broadcasting() {
        return core.source().playState() == PlayState::Playing &&
               core.graph().state() == GraphState::Running;
    }
    quint16 port() { return quint16(core.settings().broadcastPort.toUInt()); }

    PlayerCore core;
    QTcpServer chat;
    QList<quint16> chatPorts;
    int chatUserClears = 0;
    QSignalSpy statusChanges{&core, &PlayerCore::statusPanelChanged};
    QSignalSpy layouts{&core, &PlayerCore::layoutRequested};
    int firstLogLine = 0;
};

bool run(const QString &program, const QStringList &arguments, QByteArray *out,
         int timeout_ms = 30000) {
    QProcess process;
    process.start(program, arguments);
    const bool ended =
        QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, timeout_ms);
    if (!ended) {
        process.kill();
        process.waitForFinished(2000);
    }
    *out = process.readAllStandardOutput() + process.readAllStandardError();
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Video frames ffmpeg decodes from the stream within 10 s, up to `wanted`.
int decodedVideoFrames(const QString &url, int wanted, QByteArray *out) {
    run(QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"), url,
         QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-frames:v"),
         QString::number(wanted), QStringLiteral("-fps_mode"), QStringLiteral("passthrough"),
         QStringLiteral("-f"), QStringLiteral("framemd5"), QStringLiteral("-")},
        out, 10000);
    int frames = 0;
    for (const QByteArray &line : out->split('\n'))
        frames += line.startsWith("0,");
    return frames;
}

TEST(TvBroadcast, SimulatedCardIsReadOverMmshAndTheCleanupLeavesNothing) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "ffprobe is not installed (scripts/setup-debian.sh installs it)";
    AppFixture app;
    TvBroadcastCore tv(app);
    tv.core.settings().broadcastCodec = 1; // WMV2 with WMA2
    tv.core.tvBroadcast().Broadcast1Click();
    ASSERT_TRUE(waitFor([&] { return tv.broadcasting(); }, 20000))
        << app.dialogs.messageTexts().join(u'|').toStdString()
        << tv.newLogLines().join(u'|').toStdString();
    EXPECT_EQ(tv.core.source().mode(), SourceMode::BcastPrev);
    EXPECT_TRUE(app.dialogs.messageTexts().isEmpty())
        << app.dialogs.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(tv.chatPorts, QList<quint16>{quint16(tv.core.settings().chatPort.toUInt())});
    EXPECT_EQ(tv.chatUserClears, 1);
    EXPECT_EQ(tv.core.statusPanel(0), QStringLiteral("Broadcasting mode on ZUV Player"));
    const QStringList log = tv.newLogLines();
    for (const char *line :
         {"initializing tv broadcasting mode...", "checklist complete...", "mode tv success",
          "rendering video on overlay success", "rendering video on capture pin success",
          "rendering audio success", "broadcasting ok"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line;
    EXPECT_EQ(log.last(), QStringLiteral("end of the broadcasting module"));

    QByteArray out;
    ASSERT_TRUE(run(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                     QStringLiteral("-of"), QStringLiteral("json"),
                     QStringLiteral("mmsh://127.0.0.1:%1/").arg(tv.port())},
                    &out))
        << out.toStdString();
    const QJsonArray streams = QJsonDocument::fromJson(out.mid(out.indexOf('{')))
                                   .object()
                                   .value(QLatin1String("streams"))
                                   .toArray();
    QStringList codecs;
    for (const QJsonValue &stream : streams) {
        const QJsonObject s = stream.toObject();
        codecs << s.value(QLatin1String("codec_name")).toString();
        if (s.value(QLatin1String("codec_type")).toString() == QLatin1String("video")) {
            EXPECT_EQ(s.value(QLatin1String("width")).toInt(), 384);
            EXPECT_EQ(s.value(QLatin1String("height")).toInt(), 288);
        }
    }
    codecs.sort();
    EXPECT_EQ(codecs, (QStringList{QStringLiteral("wmav2"), QStringLiteral("wmv2")}))
        << out.toStdString();

    // The pictures themselves arrive, not only the sound, and a viewer decodes them.
    EXPECT_EQ(decodedVideoFrames(QStringLiteral("mmsh://127.0.0.1:%1/").arg(tv.port()), 10, &out),
              10)
        << out.toStdString();

    // Leaving the mode takes the graph down and stops serving; the chat server keeps listening.
    ASSERT_TRUE(tv.core.FilterCleanup(SourceMode::None));
    EXPECT_EQ(tv.core.graph().pipeline(), nullptr);
    EXPECT_FALSE(tv.core.broadcaster().server().isListening());
    EXPECT_TRUE(tv.chat.isListening());
}

// A card that goes away while it is broadcast: the box TV mode shows, the broadcast ended in order
// (its viewers hear the end and are let go, nothing reads as broadcasting), and the next one starts
// once the card is back.
TEST(TvBroadcast, CardThatDisappearsEndsTheBroadcastAndLetsTheViewersGo) {
    AppFixture app;
    TvBroadcastCore tv(app);
    QTcpSocket viewer;
    QByteArray received;
    {
        FaultScope faults("disappear");
        tv.core.tvBroadcast().Broadcast1Click();
        ASSERT_TRUE(tv.core.broadcaster().server().isListening());
        // Joins before the stream's header: it is served as soon as there is one.
        QObject::connect(&viewer, &QTcpSocket::readyRead, [&] { received += viewer.readAll(); });
        viewer.connectToHost(QHostAddress::LocalHost, tv.port());
        viewer.write("GET / HTTP/1.0\r\nUser-Agent: NSPlayer/7.10.0.3059\r\n"
                     "Pragma: xPlayStrm=1\r\n\r\n");
        ASSERT_TRUE(waitFor([&] { return !app.dialogs.messages().isEmpty(); }, 20000))
            << tv.newLogLines().join(u'|').toStdString();
    }
    EXPECT_EQ(app.dialogs.messageTexts(),
              QStringList{QStringLiteral("Error playing content from capture card...")});
    EXPECT_TRUE(tv.newLogLines().contains(QStringLiteral("filtergraph play error")));
    EXPECT_EQ(tv.core.source().playState(), PlayState::Stopped);
    EXPECT_EQ(tv.core.graph().pipeline(), nullptr);
    EXPECT_FALSE(tv.core.broadcaster().server().isListening());
    EXPECT_TRUE(tv.core.statusPanel(0).isEmpty()) << tv.core.statusPanel(0).toStdString();
    EXPECT_EQ(tv.core.broadcaster().ConnectedClientCount(), QStringLiteral("0"));
    ASSERT_GE(tv.layouts.count(), 1);
    EXPECT_FALSE(tv.layouts.last().at(0).toBool());
    ASSERT_TRUE(waitFor([&] { return viewer.state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_TRUE(received.startsWith("HTTP/1.0 200")) << received.left(200).toStdString();
    EXPECT_TRUE(received.endsWith(QByteArray("$E\x04\x00\x00\x00\x00\x00", 8)))
        << received.right(16).toHex().toStdString();
    EXPECT_TRUE(tv.chat.isListening());

    tv.core.tvBroadcast().Broadcast1Click();
    EXPECT_TRUE(waitFor([&] { return tv.broadcasting(); }, 20000));
    EXPECT_EQ(app.dialogs.messages().size(), 1);
}

// Each start that stops early: its message, its log line, the layout left, and no broadcast.
TEST(TvBroadcast, EarlyStopsShowTheirMessageAndServeNothing) {
    struct Case {
        const char *name;
        bool chooseAudio;
        const char *faults;
        std::function<void(TvBroadcastCore &)> arrange;
        const char *message;
        const char *logLine; // empty: none besides the usual
        bool layoutLeft;
    };
    const QString unexpected = unexpectedFailureMessage();
    QTcpServer other; // another program's server on the chat port
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost));
    const Case cases[] = {
        {"no audio device",
         false,
         "",
         {},
         "Please select the video and audio capture devices from the Settings menu.",
         "end of the broadcasting module",
         false},
        {"chat port taken", true, "",
         [&other](TvBroadcastCore &tv) {
             tv.core.settings().chatPort = QString::number(other.serverPort());
         },
         "Port already in use by another ZUV Player broadcasting server...", "", true},
        {"port not a number", true, "",
         [](TvBroadcastCore &tv) { tv.core.settings().broadcastPort = QStringLiteral("20x"); },
         nullptr, "broadcast mode failed abruptly...", true},
        {"no tuner",
         true,
         "no-tuner",
         {},
         "Error while defining tv mode...",
         "mode tv failed",
         true},
        {"no decoder with a recorded format", true, "no-decoder",
         [](TvBroadcastCore &tv) { tv.core.settings().useDriverDefaults = false; },
         "Error while quering video subsystems...", "quering video subsystems failed", true},
        {"format refused", true, "refuse-format", {}, "Failed setting video mode", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture app;
        FaultScope faults(c.faults);
        TvBroadcastCore tv(app, c.chooseAudio);
        if (c.arrange)
            c.arrange(tv);
        tv.core.tvBroadcast().Broadcast1Click();
        QTest::qWait(200);
        const QString message = c.message ? QString::fromLatin1(c.message) : unexpected;
        EXPECT_EQ(app.dialogs.messageTexts(), QStringList{message});
        if (*c.logLine) {
            EXPECT_TRUE(tv.newLogLines().contains(QString::fromLatin1(c.logLine)))
                << tv.newLogLines().join(u'|').toStdString();
        }
        EXPECT_FALSE(tv.newLogLines().contains(QStringLiteral("broadcasting ok")));
        EXPECT_EQ(!tv.layouts.isEmpty() && !tv.layouts.last().at(0).toBool(), c.layoutLeft);
        EXPECT_FALSE(tv.core.broadcaster().server().isListening());
        EXPECT_NE(tv.core.source().playState(), PlayState::Playing);
    }
}

} // namespace
