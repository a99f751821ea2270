// The relay of a broadcast to streaming servers on loopback (nginx with its RTMP module, an SRT
// listener, an HLS folder), read back by ffprobe and ffmpeg.
#include "support/app_fixture.h"
#include "support/loopback.h"
#include "support/nginxrtmp.h"

#include "broadcast/broadcaster.h"
#include "broadcast/streamrelay.h"
#include "core/playercore.h"
#include "core/settings.h"
#include "platform/filtergraph.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace zuv;
using namespace zuv::test;

namespace {

const QString kKey = QStringLiteral("s3cr3tkey");

// A viewer of the broadcast's own server that notes how much it received and its longest wait.
struct TimedViewer {
    explicit TimedViewer(quint16 port) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            received += socket.readAll().size();
            if (sinceLast.isValid())
                longestGap_ms = std::max(longestGap_ms, sinceLast.elapsed());
            sinceLast.start();
        });
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.write("GET / HTTP/1.0\r\nUser-Agent: NSPlayer/7.10.0.3059\r\nPragma: "
                     "xPlayStrm=1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    QTcpSocket socket;
    QElapsedTimer sinceLast;
    qint64 longestGap_ms = 0;
    qint64 received = 0;
};

TEST(RelayTarget, AddressesAreReadAndTheKeyIsNeverShown) {
    struct Case {
        const char *target;
        const char *key;
        std::optional<RelayTarget::Kind> kind;
        const char *location;
        const char *shown;
    };
    const Case cases[] = {
        {"rtmp://example.org/live", "abc", RelayTarget::Kind::Rtmp, "rtmp://example.org/live/abc",
         "rtmp://example.org/live"},
        {"rtmps://example.org:443/app/", "abc", RelayTarget::Kind::Rtmp,
         "rtmps://example.org:443/app/abc", "rtmps://example.org:443/app"},
        // The key at the end of the address itself.
        {"rtmp://10.0.0.1/live/inline", "", RelayTarget::Kind::Rtmp, "rtmp://10.0.0.1/live/inline",
         "rtmp://10.0.0.1/live"},
        {" srt://10.0.0.2:9000 ", "", RelayTarget::Kind::Srt, "srt://10.0.0.2:9000",
         "srt://10.0.0.2:9000"},
        {"/var/www/hls/", "", RelayTarget::Kind::Hls, "/var/www/hls", "/var/www/hls"},
        {"rtmp://example.org", "abc", std::nullopt, "", ""}, // no application
        {"srt://10.0.0.2", "", std::nullopt, "", ""},        // no port
        {"http://example.org/live", "", std::nullopt, "", ""},
        {"hls/relative", "", std::nullopt, "", ""},
        {"", "", std::nullopt, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        QString why;
        const auto target =
            parseRelayTarget(QString::fromLatin1(c.target), QString::fromLatin1(c.key), &why);
        ASSERT_EQ(target.has_value(), c.kind.has_value()) << why.toStdString();
        if (!target) {
            EXPECT_FALSE(why.isEmpty());
            continue;
        }
        EXPECT_EQ(target->kind, *c.kind);
        EXPECT_EQ(target->location, QString::fromLatin1(c.location));
        EXPECT_EQ(target->shown, QString::fromLatin1(c.shown));
    }
}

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

// ffprobe's streams of `input`: codec name to the stream's object.
QMap<QString, QJsonObject> probe(const QString &input, QByteArray *out) {
    QMap<QString, QJsonObject> streams;
    if (!run(QStringLiteral("ffprobe"),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
              QStringLiteral("-of"), QStringLiteral("json"), input},
             out, 20000))
        return streams;
    const QJsonArray list = QJsonDocument::fromJson(out->mid(out->indexOf('{')))
                                .object()
                                .value(QLatin1String("streams"))
                                .toArray();
    for (const QJsonValue &value : list)
        streams.insert(value.toObject().value(QLatin1String("codec_name")).toString(),
                       value.toObject());
    return streams;
}

void expectH264AndAac(const QString &input) {
    QByteArray out;
    const QMap<QString, QJsonObject> streams = probe(input, &out);
    ASSERT_EQ(streams.keys(), (QStringList{QStringLiteral("aac"), QStringLiteral("h264")}))
        << input.toStdString() << ": " << out.toStdString();
    // The broadcast's output size.
    EXPECT_EQ(streams[QStringLiteral("h264")].value(QLatin1String("width")).toInt(), 384);
    EXPECT_EQ(streams[QStringLiteral("h264")].value(QLatin1String("height")).toInt(), 288);
}

// A TV broadcast from the simulated card, served on loopback and relayed to `target`.
struct RelayedTv {
    RelayedTv(AppFixture &app, const QString &target, const QString &key = QString())
        : core(app.services, {QStringLiteral("--simulated-devices")}) {
        core.captureDevices().enumerateCaptureDevices();
        core.captureDevices().OnSelectDevice(0);
        core.captureDevices().OnSelectDevice2(0);
        core.settings().broadcastCodec = 1; // WMV2 with WMA2
        core.settings().broadcastPort = QString::number(freePort());
        core.settings().chatPort = QString::number(freePort());
        core.settings().relay.enabled = true;
        core.settings().relay.target = target;
        core.settings().relay.key = key;
        core.settings().relay.videoBitrate = 800000;
        core.broadcaster().setListenAddress(QHostAddress::LocalHost);
        TvBroadcastPorts ports;
        ports.restartChatServer = [this](quint16 port) {
            chat.close();
            return chat.listen(QHostAddress::LocalHost, port) ? QString() : chat.errorString();
        };
        core.tvBroadcast().setPorts(std::move(ports));
    }
    ~RelayedTv() { core.FilterCleanup(SourceMode::None); }

    bool start() {
        core.tvBroadcast().Broadcast1Click();
        return QTest::qWaitFor(
            [this] {
                return core.source().playState() == PlayState::Playing &&
                       core.graph().state() == GraphState::Running;
            },
            20000);
    }
    bool relayUp(int timeout_ms) {
        return QTest::qWaitFor(
            [this] { return core.statusPanel(0).contains(QLatin1String(" - relaying to ")); },
            timeout_ms);
    }
    QString details() {
        return core.statusPanel(0) + QLatin1Char('\n') + core.log().lines().join(QLatin1Char('\n'));
    }
    quint16 port() { return quint16(core.settings().broadcastPort.toUInt()); }

    PlayerCore core;
    QTcpServer chat;
};

TEST(Relay, TvBroadcastReachesNginxOverRtmpAndItsHls) {
    NginxRtmp nginx;
    if (!nginx.unavailable().isEmpty())
        GTEST_SKIP() << nginx.unavailable().toStdString();
    QString why;
    ASSERT_TRUE(nginx.start(&why)) << why.toStdString();
    AppFixture app;
    RelayedTv tv(app, QStringLiteral("rtmp://127.0.0.1:%1/live").arg(nginx.rtmpPort()), kKey);
    ASSERT_TRUE(tv.start()) << tv.details().toStdString();
    ASSERT_TRUE(tv.relayUp(15000)) << tv.details().toStdString();
    EXPECT_EQ(
        tv.core.statusPanel(0),
        QStringLiteral("Broadcasting mode on ZUV Player - relaying to rtmp://127.0.0.1:%1/live")
            .arg(nginx.rtmpPort()));

    expectH264AndAac(nginx.rtmpUrl(kKey));
    // nginx cuts its HLS fragments from the relayed stream.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QByteArray out;
            return probe(nginx.hlsUrl(kKey), &out).size() == 2;
        },
        15000));
    expectH264AndAac(nginx.hlsUrl(kKey));

    // The broadcast's own viewers are served as before.
    QByteArray out;
    EXPECT_EQ(probe(QStringLiteral("mmsh://127.0.0.1:%1/").arg(tv.port()), &out).keys(),
              (QStringList{QStringLiteral("wmav2"), QStringLiteral("wmv2")}))
        << out.toStdString();
    // The key is a secret.
    EXPECT_FALSE(tv.core.log().lines().join(u'\n').contains(kKey));
}

TEST(Relay, RtmpServerThatGoesAwayIsRetriedWhileTheViewersGoOn) {
    NginxRtmp nginx;
    if (!nginx.unavailable().isEmpty())
        GTEST_SKIP() << nginx.unavailable().toStdString();
    QString why;
    ASSERT_TRUE(nginx.start(&why)) << why.toStdString();
    AppFixture app;
    RelayedTv tv(app, nginx.rtmpUrl(kKey)); // the key at the end of the address
    ASSERT_TRUE(tv.start()) << tv.details().toStdString();
    ASSERT_TRUE(tv.relayUp(15000)) << tv.details().toStdString();

    // A viewer of our own server, timing the gaps in what it receives.
    TimedViewer viewer(tv.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.received > 20000; }, 10000));

    nginx.stop();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return tv.core.statusPanel(0).contains(QLatin1String("is down, retrying")); }, 10000))
        << tv.details().toStdString();
    EXPECT_EQ(tv.core.statusPanel(0), QStringLiteral("Broadcasting mode on ZUV Player - relay to "
                                                     "rtmp://127.0.0.1:%1/live is down, retrying")
                                          .arg(nginx.rtmpPort()));
    QTest::qWait(2000);
    ASSERT_TRUE(nginx.start(&why)) << why.toStdString();
    QElapsedTimer back;
    back.start();
    ASSERT_TRUE(tv.relayUp(10000)) << tv.details().toStdString();
    EXPECT_LT(back.elapsed(), 10000);
    expectH264AndAac(nginx.rtmpUrl(kKey));

    EXPECT_EQ(tv.core.source().playState(), PlayState::Playing);
    EXPECT_LT(viewer.longestGap_ms, 1000) << "the viewer waited " << viewer.longestGap_ms << " ms";
    const QString log = tv.core.log().lines().join(u'\n');
    EXPECT_TRUE(log.contains(QLatin1String("is down:"))) << log.toStdString();
    EXPECT_FALSE(log.contains(kKey)) << log.toStdString();
}

// A server that takes the connection and never answers holds the relay's output; the broadcast's
// viewers, and stopping the broadcast, must not wait for it.
TEST(Relay, ServerThatNeverAnswersHoldsNeitherTheViewersNorTheStop) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    std::vector<std::unique_ptr<QTcpSocket>> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            held.emplace_back(socket);
    });
    AppFixture app;
    RelayedTv tv(app, QStringLiteral("rtmp://127.0.0.1:%1/live").arg(silent.serverPort()), kKey);
    ASSERT_TRUE(tv.start()) << tv.details().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held.empty(); }, 5000)) << tv.details().toStdString();

    TimedViewer viewer(tv.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.received > 20000; }, 10000));
    const qint64 before = viewer.received;
    QTest::qWait(3000);
    EXPECT_GT(viewer.received, before);
    EXPECT_LT(viewer.longestGap_ms, 1000) << "the viewer waited " << viewer.longestGap_ms << " ms";
    EXPECT_FALSE(tv.relayUp(0));

    // The fixture's end waits for the stopped pipelines, whose threads must leave the output.
    QElapsedTimer stopping;
    stopping.start();
    tv.core.FilterCleanup(SourceMode::None);
    EXPECT_LT(stopping.elapsed(), 1000);
}

TEST(Relay, SrtListenerReceivesMpegTs) {
    if (QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty())
        GTEST_SKIP() << "gst-launch-1.0 is missing";
    QTemporaryDir folder;
    const quint16 port = freePort();
    const QString ts = folder.filePath(QStringLiteral("relay.ts"));
    // GStreamer's own SRT listener, writing what arrives to a file.
    QProcess listener;
    listener.start(QStringLiteral("gst-launch-1.0"),
                   {QStringLiteral("-q"), QStringLiteral("srtsrc"),
                    QStringLiteral("uri=srt://127.0.0.1:%1?mode=listener").arg(port),
                    QStringLiteral("!"), QStringLiteral("filesink"),
                    QStringLiteral("location=") + ts});
    ASSERT_TRUE(listener.waitForStarted(5000));
    AppFixture app;
    RelayedTv tv(app, QStringLiteral("srt://127.0.0.1:%1").arg(port));
    ASSERT_TRUE(tv.start()) << tv.details().toStdString();
    ASSERT_TRUE(tv.relayUp(15000)) << tv.details().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(ts).size() > 200000; }, 15000));
    // The broadcast ends before its listener does, so that no new connection is being tried as
    // the test ends.
    tv.core.FilterCleanup(SourceMode::None);
    listener.kill();
    listener.waitForFinished(3000);
    expectH264AndAac(ts);
}

TEST(Relay, HlsFolderPlaysWithFfmpeg) {
    QTemporaryDir folder;
    const QString hls = folder.filePath(QStringLiteral("www/live"));
    AppFixture app;
    RelayedTv tv(app, hls);
    ASSERT_TRUE(tv.start()) << tv.details().toStdString();
    const QString playlist = hls + QStringLiteral("/playlist.m3u8");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QDir(hls).entryList({QStringLiteral("*.ts")}).size() >= 2; }, 20000))
        << tv.details().toStdString();
    ASSERT_TRUE(tv.relayUp(1000)) << tv.details().toStdString();
    expectH264AndAac(playlist);
    QByteArray out;
    EXPECT_TRUE(
        run(QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-v"), QStringLiteral("error"),
             QStringLiteral("-i"), playlist, QStringLiteral("-frames:v"), QStringLiteral("25"),
             QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
            &out))
        << out.toStdString();
}

TEST(Relay, ATargetThatCannotBeUsedLeavesTheBroadcastRunning) {
    AppFixture app;
    RelayedTv tv(app, QStringLiteral("ftp://example.org/x"));
    ASSERT_TRUE(tv.start()) << tv.details().toStdString();
    EXPECT_EQ(tv.core.statusPanel(0),
              QStringLiteral("Broadcasting mode on ZUV Player - relay: the relay target must be an "
                             "rtmp://, rtmps:// or srt:// address or an absolute folder"));
    EXPECT_TRUE(app.dialogs.messageTexts().isEmpty());
}

} // namespace
