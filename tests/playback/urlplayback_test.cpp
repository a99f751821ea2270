#include "playback/urlplayback.h"
#include "support/recordingshell.h"

#include "app/urldialog.h"
#include "chat/remotechat.h"
#include "platform/filtergraph.h"
#include "platform/gstptr.h"
#include "support/app_fixture.h"

#include "app/toolcommands.h"
#include "support/clips.h"
#include "support/logcapture.h"
#include "support/loopback.h"
#include "support/mmsh_server.h"
#include "support/peerserver.h"
#include "support/tickprobe.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace zuv {
namespace {

using test::AppFixture;
using test::MmshFixtureServer;
using test::PeerServer;
using test::waitFor;
using Behaviour = MmshFixtureServer::Behaviour;

constexpr int kOutcomeWait_ms = 30000;
constexpr qint64 kClipEnd_ns = 3'000'000'000;
// The last video frame starts 100 ms before the end, the last audio buffer 23 ms before it.
constexpr qint64 kLastFrameSlack_ns = 150'000'000;

// A port on 127.0.0.1 that nothing listens on.
quint16 refusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

class UrlPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        const QString clip = test::makeClip(test::ClipKind::AsfWmv, &error);
        ASSERT_FALSE(clip.isEmpty()) << error.toStdString();
        QFile file(clip);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        server = std::make_unique<MmshFixtureServer>(file.readAll(), test::kAsfClipPacketSize);
        ASSERT_TRUE(server->listen());
        ASSERT_GT(server->packetCount(), 4);
        startForm();
    }

    void startForm() {
        form = app.start();
        ASSERT_TRUE(form);
        new TForm4(form); // as the program creates it beside the main window
        app.showAndSettle();
        dialog = form->tools().urlDialog();
        ASSERT_TRUE(dialog);
    }

    void restart() {
        app.close();
        app.reopenRegistry();
        startForm();
    }

    // As the user does it: "Url ...", the address, OK.
    void openFromDialog(const QString &url, bool launchChat = false) {
        form->ui.action(QStringLiteral("Url1"))->trigger();
        ASSERT_TRUE(dialog->isVisible());
        dialog->Edit1->setText(url);
        dialog->CheckBox1->setChecked(launchChat);
        dialog->Button1->click();
        EXPECT_FALSE(dialog->isVisible());
    }

    // Waits for the stream to start or fail; true when it started.
    bool waitForOutcome(QSignalSpy &started, QSignalSpy &failed) {
        EXPECT_TRUE(waitFor([&] { return started.count() + failed.count() > 0; }, kOutcomeWait_ms));
        return started.count() > 0;
    }

    QString status() const { return form->ui.statusPanel[0]->text(); }
    // The presentation time of the last buffer that reached the playing graph's sink; -1 when
    // none did.
    qint64 lastSampleTime_ns(const char *sinkProperty) const {
        GstElement *sink = nullptr;
        if (pipeline())
            g_object_get(pipeline(), sinkProperty, &sink, nullptr);
        GstObjectPtr<GstElement> held(sink);
        // A video renderer wraps the display sink in a bin of its filters.
        if (sink && GST_IS_BIN(sink)) {
            GstIterator *sinks = gst_bin_iterate_sinks(GST_BIN(sink));
            GValue item = G_VALUE_INIT;
            if (gst_iterator_next(sinks, &item) == GST_ITERATOR_OK) {
                held.reset(GST_ELEMENT(g_value_dup_object(&item)));
                sink = held.get();
            }
            g_value_unset(&item);
            gst_iterator_free(sinks);
        }
        if (!sink || !g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "last-sample"))
            return -1;
        GstSample *sample = nullptr;
        g_object_get(sink, "last-sample", &sample, nullptr);
        const GstMiniObjectPtr<GstSample> heldSample(sample);
        GstBuffer *buffer = sample ? gst_sample_get_buffer(sample) : nullptr;
        return buffer && GST_BUFFER_PTS_IS_VALID(buffer) ? qint64(GST_BUFFER_PTS(buffer)) : -1;
    }
    GstElement *pipeline() const { return form->graph().pipeline(); }

    AppFixture app;
    std::unique_ptr<MmshFixtureServer> server;
    TForm1 *form = nullptr;
    TForm4 *dialog = nullptr;
};

// The whole clip plays through our client and asfdemux to its end, for both schemes, with
// describe then play asking for both streams.
TEST_F(UrlPlaybackTest, PlaysMmsAndMmshAddressesToTheEnd) {
    for (const QString &scheme : {QStringLiteral("mms"), QStringLiteral("mmsh")}) {
        SCOPED_TRACE(scheme.toStdString());
        const QString url = server->url(scheme);
        const qsizetype requestsBefore = server->requests().size();
        QSignalSpy started(&form->urlPlayback(), &UrlPlayback::started);
        QSignalSpy failed(&form->urlPlayback(), &UrlPlayback::failed);
        QSignalSpy complete(&form->graph(), &FilterGraph::graphComplete);

        openFromDialog(url);
        EXPECT_EQ(status(), QStringLiteral("Connecting to ") + url);
        EXPECT_TRUE(form->urlPlayback().isConnecting()); // the window goes on meanwhile
        ASSERT_TRUE(waitForOutcome(started, failed))
            << app.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(form->source().mode(), SourceMode::Url);
        EXPECT_EQ(form->source().playState(), PlayState::Playing);
        EXPECT_EQ(status(), QStringLiteral("Playing from ") + url);

        ASSERT_TRUE(waitFor([&] { return complete.count() > 0; }, kOutcomeWait_ms));
        // Both streams decoded to their ends: every packet was put back together whole.
        EXPECT_GE(lastSampleTime_ns("video-sink"), kClipEnd_ns - kLastFrameSlack_ns);
        EXPECT_GE(lastSampleTime_ns("audio-sink"), kClipEnd_ns - kLastFrameSlack_ns);
        // A file that reached its end is stopped there, and says so; it is not asked for again.
        EXPECT_EQ(form->source().playState(), PlayState::Stopped);
        EXPECT_EQ(status(), QStringLiteral("Stopped"));
        EXPECT_FALSE(form->urlPlayback().isReconnecting());
        EXPECT_TRUE(app.dialogs.messages().isEmpty())
            << app.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(server->requests().size(), requestsBefore + 2);
        const QByteArray describe = server->requests().at(requestsBefore);
        const QByteArray play = server->requests().at(requestsBefore + 1);
        EXPECT_TRUE(describe.startsWith("GET /live HTTP/1.0\r\n"));
        EXPECT_FALSE(describe.contains("xPlayStrm"));
        EXPECT_TRUE(play.contains("Pragma: xPlayStrm=1\r\n"));
        EXPECT_TRUE(play.contains("Pragma: stream-switch-entry=ffff:1:0 ffff:2:0\r\n"));
    }
}

// VLC's own server, transcoding a clip to WMV2 and WMA2 in a loop.
bool startVlcServer(PeerServer &vlc, quint16 port, QString *error) {
    const QString clip = test::makeClip(test::ClipKind::VideoWithAudio, error);
    if (clip.isEmpty())
        return false;
    // Run as "nobody" under root, VLC reads its copy of the clip from the shared folder.
    const QString copy = QDir(vlc.sharedFolder()).filePath(QStringLiteral("clip.mkv"));
    if (!QFile::copy(clip, copy) ||
        !QFile::setPermissions(copy, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther)) {
        *error = QStringLiteral("cannot copy the clip for VLC");
        return false;
    }
    PeerServer::Options options;
    options.program = QStringLiteral("cvlc");
    options.dropRoot = true;
    options.arguments = {
        copy,
        QStringLiteral("--loop"),
        QStringLiteral("--sout-keep"),
        QStringLiteral("--sout"),
        QStringLiteral("#transcode{vcodec=WMV2,vb=400,acodec=wma2,ab=128,channels=2,"
                       "samplerate=44100}:std{access=mmsh,mux=asfh,dst=127.0.0.1:%1}")
            .arg(port),
    };
    // Its server answers with nothing until its muxer has a header, then with headers of the
    // first stream alone: it is ready once an answer describes both streams.
    options.ready = [](quint16 serverPort) {
        const QByteArray streamProperties = QByteArray::fromHex("9107dcb7b7a9cf118ee600c00c205365");
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, serverPort);
        if (!probe.waitForConnected(1000))
            return false;
        probe.write("GET / HTTP/1.0\r\nUser-Agent: NSPlayer/7.10.0.3059\r\n\r\n");
        QByteArray answer;
        while (answer.size() < 4096 && probe.waitForReadyRead(1000))
            answer += probe.readAll();
        const qsizetype body = answer.indexOf("\r\n\r\n$H");
        const qsizetype first = answer.indexOf(streamProperties, body);
        return body > 0 && first > 0 && answer.indexOf(streamProperties, first + 1) > 0;
    };
    // A home of its own, and no desktop to talk to.
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        options.environment.insert(QString::fromLatin1(variable), vlc.sharedFolder());
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
        options.environment.remove(QString::fromLatin1(variable));
    if (!vlc.start(options, port)) {
        *error = vlc.errorString();
        return false;
    }
    return true;
}

// VLC's server answers its framed stream as application/octet-stream (and "Cougar 4.1"): the
// body's $H packet says what it is, and the stream plays with both its streams.
TEST_F(UrlPlaybackTest, PlaysAStreamFromVlcsServer) {
    if (QStandardPaths::findExecutable(QStringLiteral("cvlc")).isEmpty())
        GTEST_SKIP() << "VLC (cvlc, from vlc-bin) is not installed; scripts/setup-debian.sh "
                        "installs it";
    PeerServer vlc;
    const quint16 port = test::freePort();
    QString error;
    ASSERT_TRUE(startVlcServer(vlc, port, &error)) << error.toStdString();

    const QString url = QStringLiteral("mms://127.0.0.1:%1/").arg(port);
    QSignalSpy started(&form->urlPlayback(), &UrlPlayback::started);
    QSignalSpy failed(&form->urlPlayback(), &UrlPlayback::failed);
    form->PlayUrl(url);
    ASSERT_TRUE(waitForOutcome(started, failed))
        << app.dialogs.messageTexts().join(QLatin1Char('|')).toStdString()
        << "\nVLC: " << vlc.output().toStdString();
    EXPECT_EQ(status(), QStringLiteral("Playing from ") + url);
    // Pictures and sound arrive and go on arriving.
    ASSERT_TRUE(waitFor(
        [&] {
            return lastSampleTime_ns("video-sink") >= 0 && lastSampleTime_ns("audio-sink") >= 0;
        },
        kOutcomeWait_ms));
    const qint64 firstVideo = lastSampleTime_ns("video-sink");
    EXPECT_TRUE(
        waitFor([&] { return lastSampleTime_ns("video-sink") > firstVideo + 1'000'000'000; },
                kOutcomeWait_ms));
    EXPECT_TRUE(app.dialogs.messages().isEmpty())
        << app.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
}

// A live RTSP server (H.264 and Opus, as gst-rtsp-server serves them): its streams appear only
// once it runs, and the open waits for them before it decides.
TEST_F(UrlPlaybackTest, PlaysALiveRtspStream) {
    PeerServer rtsp;
    const quint16 port = test::freePort();
    PeerServer::Options options;
    options.program = QStringLiteral(ZUV_RTSP_SERVER_EXE);
    options.arguments = {QString::number(port)};
    ASSERT_TRUE(rtsp.start(options, port)) << rtsp.errorString().toStdString();

    const QString url = QStringLiteral("rtsp://127.0.0.1:%1/test").arg(port);
    QSignalSpy started(&form->urlPlayback(), &UrlPlayback::started);
    QSignalSpy failed(&form->urlPlayback(), &UrlPlayback::failed);
    form->PlayUrl(url);
    ASSERT_TRUE(waitForOutcome(started, failed))
        << app.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->source().mode(), SourceMode::Url);
    EXPECT_EQ(form->source().playState(), PlayState::Playing);
    EXPECT_EQ(status(), QStringLiteral("Playing from ") + url);
    EXPECT_TRUE(waitFor(
        [&] {
            return lastSampleTime_ns("video-sink") >= 0 && lastSampleTime_ns("audio-sink") >= 0;
        },
        kOutcomeWait_ms));
    EXPECT_TRUE(app.dialogs.messages().isEmpty());
}

// A self-signed HTTPS server: GStreamer's HTTP source says only "Internal data stream error.",
// and the log names the certificate's problem.
TEST_F(UrlPlaybackTest, AnHttpsFailureLogsItsCause) {
    PeerServer tls;
    const QDir folder(tls.sharedFolder());
    QProcess certificate;
    certificate.setWorkingDirectory(folder.path());
    certificate.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), QStringLiteral("key.pem"), QStringLiteral("-out"),
                       QStringLiteral("cert.pem"), QStringLiteral("-days"), QStringLiteral("1"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=zuv test server")});
    ASSERT_TRUE(certificate.waitForFinished(30000) && certificate.exitCode() == 0)
        << certificate.readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::copy(test::clip(test::ClipKind::AudioOnly),
                            folder.filePath(QStringLiteral("radio.ogg"))));
    const quint16 port = test::freePort();
    PeerServer::Options options;
    options.program = QStringLiteral("openssl");
    options.arguments = {QStringLiteral("s_server"),
                         QStringLiteral("-accept"),
                         QStringLiteral("127.0.0.1:%1").arg(port),
                         QStringLiteral("-cert"),
                         QStringLiteral("cert.pem"),
                         QStringLiteral("-key"),
                         QStringLiteral("key.pem"),
                         QStringLiteral("-WWW"),
                         QStringLiteral("-quiet")};
    ASSERT_TRUE(tls.start(options, port)) << tls.errorString().toStdString();

    test::LogCapture log;
    const QString url = QStringLiteral("https://127.0.0.1:%1/radio.ogg").arg(port);
    QSignalSpy started(&form->urlPlayback(), &UrlPlayback::started);
    QSignalSpy failed(&form->urlPlayback(), &UrlPlayback::failed);
    form->PlayUrl(url);
    EXPECT_FALSE(waitForOutcome(started, failed));
    EXPECT_EQ(app.dialogs.messageTexts(), QStringList{UrlPlayback::kConnectError});
    const QStringList cause{url, QStringLiteral("Unacceptable TLS certificate"),
                            QStringLiteral("not signed by a known authority")};
    EXPECT_TRUE(waitFor([&] { return !log.lineWith(cause).isEmpty(); }, 10000))
        << log.lines().join(QLatin1Char('\n')).toStdString();
}

// Whatever keeps the stream from opening ends in the one message, with the graph left in
// capture mode, active and empty, and nothing half-started.
TEST_F(UrlPlaybackTest, AStreamThatCannotBeOpenedShowsTheConnectMessage) {
    form->urlPlayback().setServerTimeout_ms(1000); // for the server that never answers
    struct Case {
        const char *what;
        Behaviour behaviour;
        QString url;
    } const cases[] = {
        {"refused connection", Behaviour::Stream,
         QStringLiteral("mms://127.0.0.1:%1/live").arg(refusedPort())},
        {"no HTTP at all", Behaviour::NotHttp, server->url(QStringLiteral("mmsh"))},
        {"unframed garbage", Behaviour::GarbageBody, server->url(QStringLiteral("mms"))},
        {"closed in the middle of the header", Behaviour::CloseInHeader,
         server->url(QStringLiteral("mms"))},
        {"server that never answers", Behaviour::Stall, server->url(QStringLiteral("mms"))},
        {"no such stream", Behaviour::NotFound, server->url(QStringLiteral("mms"))},
        {"not an address", Behaviour::Stream, QStringLiteral("just some words")},
        {"a scheme that is not for streams", Behaviour::Stream, QStringLiteral("fd://0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server->setBehaviour(c.behaviour);
        app.dialogs.clear();
        QSignalSpy started(&form->urlPlayback(), &UrlPlayback::started);
        QSignalSpy failed(&form->urlPlayback(), &UrlPlayback::failed);

        form->PlayUrl(c.url);
        EXPECT_FALSE(waitForOutcome(started, failed));
        EXPECT_EQ(app.dialogs.messageTexts(), QStringList{UrlPlayback::kConnectError});
        EXPECT_NE(form->source().mode(), SourceMode::Url);
        EXPECT_TRUE(form->graph().isActive());
        EXPECT_EQ(form->graph().mode(), GraphMode::Capture);
        EXPECT_EQ(pipeline(), nullptr);
        EXPECT_FALSE(form->urlPlayback().isConnecting());
    }
}

// Opening a stream whose server takes the request and never answers keeps the window going
// until the wait for it gives up.
TEST_F(UrlPlaybackTest, TheUiThreadKeepsTickingWhileAServerNeverAnswers) {
    form->urlPlayback().setServerTimeout_ms(1500);
    server->setBehaviour(Behaviour::Stall);
    QSignalSpy started(&form->urlPlayback(), &UrlPlayback::started);
    QSignalSpy failed(&form->urlPlayback(), &UrlPlayback::failed);
    test::TickProbe probe;
    form->PlayUrl(server->url(QStringLiteral("mms")));
    EXPECT_TRUE(form->urlPlayback().isConnecting());
    EXPECT_FALSE(waitForOutcome(started, failed));
    EXPECT_GE(probe.ticks(), 30); // 1.5 s of waiting at 20 ms
    EXPECT_LT(probe.worstLateness_ms(), 100);
    EXPECT_EQ(app.dialogs.messageTexts(), QStringList{UrlPlayback::kConnectError});
}

// A stream that goes bad after it started playing is reported, and the url mode is left.
TEST_F(UrlPlaybackTest, AStreamThatFailsWhilePlayingShowsThePlayMessage) {
    struct Case {
        const char *what;
        bool garbage; // else the server just goes quiet
    } const cases[] = {{"garbage after the first packets", true},
                       {"silence after the first packets", false}};
    form->urlPlayback().setServerTimeout_ms(3000);
    server->setBehaviour(Behaviour::HoldAfterData);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        app.dialogs.clear();
        QSignalSpy started(&form->urlPlayback(), &UrlPlayback::started);
        QSignalSpy failed(&form->urlPlayback(), &UrlPlayback::failed);
        form->PlayUrl(server->url(QStringLiteral("mmsh")));
        ASSERT_TRUE(waitForOutcome(started, failed));
        if (c.garbage)
            server->sendGarbageToHeld();
        ASSERT_TRUE(waitFor([&] { return failed.count() > 0; }, kOutcomeWait_ms));
        EXPECT_EQ(app.dialogs.messageTexts(), QStringList{UrlPlayback::kPlayError});
        EXPECT_FALSE(form->graph().isActive());
        EXPECT_EQ(pipeline(), nullptr);
    }
}

// A broadcast whose server goes away is stopped, says so and is asked for again, a few times
// with a growing pause: when the server comes back the stream plays on, and when it does not
// the user is told once the tries are spent.
TEST_F(UrlPlaybackTest, ABroadcastThatEndsIsConnectedAgainABoundedNumberOfTimes) {
    constexpr int kTries = 3;
    form->urlPlayback().setReconnects(kTries, 100, 1000);
    server->setBroadcast(true);
    server->setBehaviour(Behaviour::HoldAfterData);
    const QString url = server->url(QStringLiteral("mms"));
    const quint16 port = server->port();
    QSignalSpy started(&form->urlPlayback(), &UrlPlayback::started);
    QSignalSpy failed(&form->urlPlayback(), &UrlPlayback::failed);
    form->PlayUrl(url);
    ASSERT_TRUE(waitForOutcome(started, failed));

    // The server goes away: the stream stops, and is asked for again.
    server->goAway();
    ASSERT_TRUE(waitFor([&] { return form->urlPlayback().isReconnecting(); }, kOutcomeWait_ms));
    EXPECT_EQ(form->source().playState(), PlayState::Stopped);
    EXPECT_EQ(status(), QStringLiteral("Connecting to ") + url);
    ASSERT_TRUE(server->listen(port));
    ASSERT_TRUE(waitFor([&] { return started.count() == 2; }, kOutcomeWait_ms))
        << app.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->source().mode(), SourceMode::Url);
    EXPECT_EQ(form->source().playState(), PlayState::Playing);
    EXPECT_EQ(status(), QStringLiteral("Playing from ") + url);
    EXPECT_TRUE(app.dialogs.messages().isEmpty());

    // The broadcast ends for good: each try finds no stream, and after the last the user is told.
    server->setBehaviour(Behaviour::NotFound);
    const qsizetype requestsBefore = server->requests().size();
    server->closeHeld();
    ASSERT_TRUE(waitFor([&] { return failed.count() > 0; }, kOutcomeWait_ms));
    EXPECT_EQ(server->requests().size(), requestsBefore + kTries);
    EXPECT_EQ(app.dialogs.messageTexts(), QStringList{UrlPlayback::kConnectError});
    EXPECT_FALSE(form->urlPlayback().isReconnecting());
    EXPECT_EQ(form->source().playState(), PlayState::Stopped);
    EXPECT_EQ(status(), QStringLiteral("Stopped"));
    EXPECT_EQ(pipeline(), nullptr);
}

class RemoteChatTest : public UrlPlaybackTest {
protected:
    void installClient() {
        QFile program(app.programFile(QStringLiteral("zuvremotechat")));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
    }
    std::optional<QString> hostValue() const {
        return ReadRegText(*app.registry, Hive::CurrentUser,
                           QStringLiteral("Software\\Marlowen\\ZUVRemote\\VALUE2"));
    }
    std::optional<quint32> startFlag() const {
        const auto data =
            ReadRegValue(*app.registry, Hive::CurrentUser,
                         QStringLiteral("Software\\Marlowen\\ZUVRemote\\VALUE4"), RegType::Dword);
        return data ? decodeRegDword(*data) : std::nullopt;
    }
};

// The host the client is told is the text after the first six characters, cut at the first
// colon, whatever the scheme. These addresses are only text: nothing connects to them.
TEST_F(RemoteChatTest, TellsTheClientTheHostAndStartsIt) {
    installClient();
    struct Case {
        const char *address;
        const char *host;
    } const cases[] = {
        {"mms://10.0.0.5:2032", "10.0.0.5"},
        {"mmsh://10.0.0.5:2032", "/10.0.0.5"},    // a seven-character scheme keeps one slash
        {"mms://10.0.0.5/live", "10.0.0.5/live"}, // no port: all the rest
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        app.shell.clear();
        EXPECT_TRUE(form->tools().remoteChat().launch(QString::fromLatin1(c.address)));
        EXPECT_EQ(hostValue(), QString::fromLatin1(c.host));
        EXPECT_EQ(startFlag(), 1u);
        ASSERT_EQ(app.shell.calls().size(), 1);
        EXPECT_EQ(app.shell.calls().first().kind, RecordingShell::Kind::Process);
        EXPECT_EQ(app.shell.calls().first().target,
                  app.programFile(QStringLiteral("zuvremotechat")));
    }
}

// OK with the box checked plays the stream and starts the client; without the client program
// the stream still plays and nothing else happens.
TEST_F(RemoteChatTest, OkStartsTheClientOnlyWhenItIsThere) {
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "client present" : "client missing");
        if (present)
            installClient();
        app.shell.clear();
        QSignalSpy started(&form->urlPlayback(), &UrlPlayback::started);
        QSignalSpy failed(&form->urlPlayback(), &UrlPlayback::failed);
        openFromDialog(server->url(QStringLiteral("mms")), true);
        EXPECT_TRUE(waitForOutcome(started, failed));
        if (present) {
            EXPECT_EQ(hostValue(), QStringLiteral("127.0.0.1"));
            EXPECT_EQ(startFlag(), 1u);
            EXPECT_EQ(app.shell.calls().size(), 1);
        } else {
            EXPECT_FALSE(hostValue());
            EXPECT_TRUE(app.shell.calls().isEmpty());
        }
        EXPECT_TRUE(app.dialogs.messages().isEmpty());
    }
}

// The dialog offers the default address at first, then what was typed on the first run, then
// the last address that played.
TEST_F(UrlPlaybackTest, TheDialogShowsTheLastAddressAcrossRestarts) {
    form->ui.action(QStringLiteral("Url1"))->trigger();
    EXPECT_EQ(dialog->Edit1->text(), TForm4::kDefaultUrl);
    EXPECT_TRUE(dialog->Label1->text().startsWith(QLatin1String("mms://")));
    const QString typed = QStringLiteral("mms://127.0.0.1:9/typed");
    dialog->Edit1->setText(typed);
    dialog->Button2->click();
    restart();

    form->ui.action(QStringLiteral("Url1"))->trigger();
    EXPECT_EQ(dialog->Edit1->text(), typed);
    dialog->Button2->click();
    QSignalSpy started(&form->urlPlayback(), &UrlPlayback::started);
    QSignalSpy failed(&form->urlPlayback(), &UrlPlayback::failed);
    const QString played = server->url(QStringLiteral("mmsh"));
    openFromDialog(played);
    ASSERT_TRUE(waitForOutcome(started, failed));
    restart();

    form->ui.action(QStringLiteral("Url1"))->trigger();
    EXPECT_EQ(dialog->Edit1->text(), played);
}

} // namespace
} // namespace zuv
