// File broadcasts served on loopback and read by ffmpeg, by raw sockets and by our own client.
#include "broadcast/asfstream.h"
#include "broadcast/broadcaster.h"
#include "model/debuglog.h"
#include "model/modeswitch.h"
#include "model/sourcemode.h"
#include "platform/gstfiltergraph.h"
#include "platform/screencast.h"
#include "playback/mmshsource.h"
#include "support/clips.h"
#include "support/graphwait.h"
#include "support/loopback.h"
#include "support/screencastportal.h"
#include "support/scripteddialogservice.h"
#include "support/session_bus.h"
#include "support/testpipewire.h"
#include "support/xvfb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zuv {
namespace {

using test::freePort;

class NoModeChange : public ModeSwitch {
public:
    bool FilterCleanup(SourceMode) override { return true; }
};

QByteArray playRequest(quint16 port, bool nsplayer = true) {
    QByteArray r =
        "GET / HTTP/1.0\r\nAccept: */*\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    if (nsplayer)
        r += "User-Agent: NSPlayer/7.10.0.3059\r\nPragma: xPlayStrm=1\r\n";
    else
        r += "User-Agent: curl/8\r\n";
    return r + "\r\n";
}

// A viewer on a raw socket; `bufferBytes` keeps its receive window small when it never reads.
struct Viewer {
    explicit Viewer(quint16 port, bool nsplayer = true, bool reading = true) : reads(reading) {
        if (!reads) {
            socket.setReadBufferSize(1024);
            QObject::connect(&socket, &QTcpSocket::connected, [this] {
                const int size = 2048;
                ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &size,
                             sizeof size);
            });
        }
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.write(playRequest(port, nsplayer));
        if (reads)
            QObject::connect(&socket, &QTcpSocket::readyRead,
                             [this] { received += socket.readAll(); });
    }
    qsizetype bodyStart() const {
        const qsizetype end = received.indexOf("\r\n\r\n");
        return end < 0 ? -1 : end + 4;
    }
    QTcpSocket socket;
    QByteArray received;
    bool reads;
};

// The framed chunks of a response body: type and payload (after the 8-byte data header).
QList<QPair<char, QByteArray>> chunks(const QByteArray &body) {
    QList<QPair<char, QByteArray>> out;
    qsizetype at = 0;
    while (at + 4 <= body.size() && body.at(at) == '$') {
        const char type = body.at(at + 1);
        const quint16 length = qFromLittleEndian<quint16>(body.constData() + at + 2);
        if (at + 4 + length > body.size())
            break;
        const int skip = (type == 'H' || type == 'D') ? 8 : 4;
        out.append({type, body.mid(at + 4 + skip, length - skip)});
        at += 4 + length;
    }
    return out;
}

// The locations of a response body's $D chunks, in order.
QList<quint32> dataLocations(const QByteArray &body) {
    QList<quint32> out;
    qsizetype at = 0;
    while (at + 8 <= body.size() && body.at(at) == '$') {
        const quint16 length = qFromLittleEndian<quint16>(body.constData() + at + 2);
        if (body.at(at + 1) == 'D')
            out.append(qFromLittleEndian<quint32>(body.constData() + at + 4));
        at += 4 + length;
    }
    return out;
}

class BroadcastTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed (scripts/setup-debian.sh installs it)";
        settings.preview = false;
        settings.port = QString::number(freePort());
        graph.setOpenTimeout_ms(20000);
        // What preparing the broadcast modes does to the graph.
        graph.setMode(GraphMode::Capture);
        graph.setActive(true);
        makeBroadcaster();
    }
    void makeBroadcaster() {
        Broadcaster::Hooks hooks;
        hooks.settings = [this] { return settings; };
        hooks.setStatus = [this](const QString &text) { status = text; };
        hooks.dialogOwner = [] { return nullptr; };
        hooks.askMediaFile = [this](std::function<void(const QString &)> chosen) {
            FileDialogOptions options;
            options.title = QStringLiteral("Broadcast From File");
            dialogs.openFileName(nullptr, options, std::move(chosen));
        };
        hooks.showLogoWithoutPreview = [this] { ++logos; };
        hooks.screenCast = [this]() -> std::unique_ptr<ScreenCast> {
            return screenCastBus ? std::make_unique<ScreenCast>(screenCastBus->connect()) : nullptr;
        };
        broadcaster = std::make_unique<Broadcaster>(state, graph, modes, dialogs, log,
                                                    folder.path(), std::move(hooks));
        broadcaster->setListenAddress(QHostAddress::LocalHost);
    }
    void TearDown() override {
        if (broadcaster)
            broadcaster->stop();
        graph.clearGraph();
    }

    quint16 port() const { return quint16(settings.port.toUInt()); }
    QString url(const char *scheme = "mmsh") const {
        return QStringLiteral("%1://127.0.0.1:%2/").arg(QLatin1String(scheme)).arg(port());
    }

    // Broadcasts the file and waits until the stream's header is out.
    bool startFile(const QString &path) {
        dialogs.queueFileAnswer(path);
        broadcaster->VideoOnDemandClick();
        return QTest::qWaitFor([this] { return state.playState() == PlayState::Playing; }, 20000);
    }

    // Runs a program to its end without blocking the event loop.
    static bool run(const QString &program, const QStringList &arguments, QByteArray *out,
                    int timeout_ms = 30000) {
        QProcess process;
        process.start(program, arguments);
        const bool ended = QTest::qWaitFor(
            [&process] { return process.state() == QProcess::NotRunning; }, timeout_ms);
        if (!ended) {
            process.kill();
            process.waitForFinished(2000);
        }
        *out = process.readAllStandardOutput() + process.readAllStandardError();
        return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // Frames ffmpeg decodes from the input, up to `wanted` (-1 when it never got going).
    static int decodedFrames(const QString &input, int wanted, QByteArray *out,
                             int timeout_ms = 30000) {
        const bool ended = run(
            QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
             QStringLiteral("-analyzeduration"), QStringLiteral("1000000"), QStringLiteral("-i"),
             input, QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-fps_mode"),
             QStringLiteral("passthrough"), QStringLiteral("-frames:v"), QString::number(wanted),
             QStringLiteral("-f"), QStringLiteral("framemd5"), QStringLiteral("-")},
            out, timeout_ms);
        int frames = 0;
        for (const QByteArray &line : out->split('\n'))
            frames += line.startsWith("0,");
        return frames == 0 && !ended ? -1 : frames;
    }

    QTemporaryDir folder;
    BroadcastSettings settings;
    SourceState state;
    GstFilterGraph graph;
    NoModeChange modes;
    ScriptedDialogService dialogs;
    DebugLog log;
    std::unique_ptr<Broadcaster> broadcaster;
    QString status;
    int logos = 0;
    // Set: the desktop is shared through the screen cast portal on this bus (Wayland).
    test::TestSessionBus *screenCastBus = nullptr;
};

TEST_F(BroadcastTest, FfprobeSeesBothStreamsAtTheProfileSize) {
    settings.preview = true; // the local preview plays beside the broadcast
    settings.codec = 1;      // WMV2
    ASSERT_TRUE(startFile(test::clip(test::ClipKind::VideoWithAudio)));
    EXPECT_EQ(status, QStringLiteral("Broadcasting ") +
                          QFileInfo(test::clip(test::ClipKind::VideoWithAudio)).fileName());
    EXPECT_TRUE(dialogs.messageTexts().isEmpty())
        << dialogs.messageTexts().join(u'|').toStdString();

    // The pictures go out while the file plays, not held back until its end (the clip lasts
    // 10 s): a viewer decodes them within the first seconds and the broadcast is still on.
    QByteArray out;
    EXPECT_EQ(decodedFrames(url(), 5, &out, 7000), 5) << out.toStdString();
    EXPECT_EQ(state.playState(), PlayState::Playing);

    ASSERT_TRUE(run(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                     QStringLiteral("-of"), QStringLiteral("json"), url()},
                    &out))
        << out.toStdString();
    const QJsonArray streams = QJsonDocument::fromJson(out.mid(out.indexOf('{')))
                                   .object()
                                   .value(QLatin1String("streams"))
                                   .toArray();
    ASSERT_EQ(streams.size(), 2) << out.toStdString();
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
    EXPECT_EQ(codecs, (QStringList{QStringLiteral("wmav2"), QStringLiteral("wmv2")}));
}

// The stream numbers of an ASF header and the kinds their media type GUIDs name, in header order:
// "1 audio, 2 video".
std::string streamKinds(const QByteArray &header) {
    // Stream Properties Object, Audio Media and Video Media, as they lie in the file.
    const QByteArray properties = QByteArray::fromHex("9107DCB7B7A9CF118EE600C00C205365");
    const QByteArray audio = QByteArray::fromHex("409E69F84D5BCF11A8FD00805F5C442B");
    const QByteArray video = QByteArray::fromHex("C0EF19BC4D5BCF11A8FD00805F5C442B");
    QStringList kinds;
    for (qsizetype at = header.indexOf(properties); at >= 0 && at + 74 <= header.size();
         at = header.indexOf(properties, at + 1)) {
        const QByteArray type = header.mid(at + 24, 16);
        const int number = qFromLittleEndian<quint16>(header.constData() + at + 72) & 0x7F;
        kinds << QStringLiteral("%1 %2").arg(number).arg(type == audio   ? u"audio"
                                                         : type == video ? u"video"
                                                                         : u"other");
    }
    return kinds.join(QStringLiteral(", ")).toStdString();
}

// ffprobe's streams of the broadcast, by type.
QMap<QString, QJsonObject> probedStreams(const QByteArray &json) {
    QMap<QString, QJsonObject> out;
    const QJsonArray streams = QJsonDocument::fromJson(json.mid(json.indexOf('{')))
                                   .object()
                                   .value(QLatin1String("streams"))
                                   .toArray();
    for (const QJsonValue &stream : streams)
        out.insert(stream.toObject().value(QLatin1String("codec_type")).toString(),
                   stream.toObject());
    return out;
}

TEST_F(BroadcastTest, TheHeaderDeclaresTheProfilesCodecStreamNumbersAndBitrates) {
    const struct {
        int codec;
        const char *ffmpegCodec;
        const char *fourcc;
    } cases[] = {{1, "wmv2", "WMV2"}, {3, "mpeg4", "MP4S"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fourcc);
        settings.codec = c.codec;
        settings.port = QString::number(freePort());
        ASSERT_TRUE(startFile(test::clip(test::ClipKind::VideoWithAudio)));
        QByteArray out;
        ASSERT_TRUE(
            run(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                 QStringLiteral("-of"), QStringLiteral("json"), url()},
                &out))
            << out.toStdString();
        const QMap<QString, QJsonObject> streams = probedStreams(out);
        ASSERT_EQ(streams.size(), 2) << out.toStdString();
        const QJsonObject video = streams.value(QStringLiteral("video"));
        const QJsonObject audio = streams.value(QStringLiteral("audio"));
        EXPECT_EQ(video.value(QLatin1String("codec_name")).toString(),
                  QLatin1String(c.ffmpegCodec));
        EXPECT_EQ(video.value(QLatin1String("codec_tag_string")).toString(),
                  QLatin1String(c.fourcc));
        // Declared at the profile's bitrates and numbered as the profile numbers them.
        EXPECT_EQ(video.value(QLatin1String("bit_rate")).toString(), QLatin1String("650000"));
        EXPECT_EQ(audio.value(QLatin1String("bit_rate")).toString(), QLatin1String("128040"));
        Viewer plain(port(), false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return plain.received.size() > 4000; }, 5000));
        EXPECT_EQ(streamKinds(plain.received.mid(plain.bodyStart())), "1 audio, 2 video");
        EXPECT_EQ(decodedFrames(url(), 5, &out), 5) << out.toStdString();
        broadcaster->stop();
        graph.clearGraph();
    }
    // Only the codecs without an encoder here fall back, and the log says so.
    EXPECT_FALSE(log.lines().join(u'\n').contains(QStringLiteral("encoding as wmv2")));
    settings.codec = 0; // V9
    QString why;
    EXPECT_TRUE(broadcaster->streamProfile(settings, &why)) << why.toStdString();
    EXPECT_TRUE(
        log.lines().join(u'\n').contains(QStringLiteral("no wmv3 encoder here, encoding as wmv2")));
}

// The video bits a viewer receives per second, as ffprobe counts them over `seconds` of stream.
double deliveredVideoBitrate(const QString &url, int seconds, QByteArray *out) {
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                   QStringLiteral("v"), QStringLiteral("-show_entries"),
                   QStringLiteral("packet=pts_time,size"), QStringLiteral("-read_intervals"),
                   QStringLiteral("%+%1").arg(seconds), QStringLiteral("-of"),
                   QStringLiteral("csv=p=0"), url});
    if (!QTest::qWaitFor([&] { return ffprobe.state() == QProcess::NotRunning; },
                         (seconds + 20) * 1000))
        ffprobe.kill();
    ffprobe.waitForFinished(2000);
    *out = ffprobe.readAllStandardOutput() + ffprobe.readAllStandardError();
    double first = -1, last = -1, bytes = 0;
    int packets = 0;
    for (const QByteArray &line : out->split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        bool timeOk = false, sizeOk = false;
        const double pts = fields.value(0).toDouble(&timeOk);
        const double size = fields.value(1).toDouble(&sizeOk);
        if (!timeOk || !sizeOk)
            continue;
        first = first < 0 ? pts : std::min(first, pts);
        last = std::max(last, pts);
        bytes += size;
        ++packets;
    }
    // Each packet stands for one frame time; the span runs to the end of the last.
    if (packets < 2 || last <= first)
        return 0;
    const double span = (last - first) * packets / (packets - 1);
    return bytes * 8 / span;
}

TEST_F(BroadcastTest, TheStreamCarriesTheProfilesVideoBitrate) {
    // Not the encoder's own default, and well inside what the clip can take.
    settings.codec = 1;
    settings.videoKbps = 400;
    ASSERT_TRUE(startFile(test::clip(test::ClipKind::Detailed)));
    QByteArray out;
    const double bitrate = deliveredVideoBitrate(url(), 6, &out);
    EXPECT_NEAR(bitrate, 400000, 400000 * 0.2) << out.right(2000).toStdString();
}

TEST_F(BroadcastTest, VlcPlaysTheBroadcastInEitherCodec) {
    const QString vlc = QStandardPaths::findExecutable(QStringLiteral("cvlc"));
    if (vlc.isEmpty())
        GTEST_SKIP() << "VLC is not installed (scripts/setup-debian.sh installs it)";
    // VLC refuses to run as root; then it runs as nobody, in a folder it may write.
    QStringList command{vlc};
    if (::geteuid() == 0) {
        command =
            QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                        QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), vlc};
        ASSERT_TRUE(QFile::setPermissions(folder.path(),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                              QFileDevice::WriteOther | QFileDevice::ExeOther));
    }
    for (const int codec : {1, 3}) { // WMV2, MP4S
        SCOPED_TRACE(codec);
        settings.codec = codec;
        settings.port = QString::number(freePort());
        ASSERT_TRUE(startFile(test::clip(test::ClipKind::VideoWithAudio)));
        // VLC decodes the pictures to encode them again, into a file ffprobe counts.
        const QString dump = folder.filePath(QStringLiteral("vlc%1.ts").arg(codec));
        QProcess player;
        player.setProcessEnvironment([this] {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("HOME"), folder.path());
            return environment;
        }());
        player.setProcessChannelMode(QProcess::MergedChannels);
        player.start(command.first(),
                     command.mid(1) +
                         QStringList{QStringLiteral("-q"), QStringLiteral("--play-and-exit"),
                                     QStringLiteral("--network-caching=300"), url(),
                                     QStringLiteral("--sout=#transcode{vcodec=mp2v,vb=800,"
                                                    "acodec=none}:std{access=file,mux=ts,dst=%1}")
                                         .arg(dump)});
        const auto frames = [&dump] {
            QByteArray out;
            run(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                 QStringLiteral("-select_streams"), QStringLiteral("v"),
                 QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"),
                 QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), dump},
                &out);
            return out.split('\n').first().trimmed().toInt();
        };
        // A second of pictures (VLC buffers a few seconds first); the clip
        // lasts ten, and VLC stops at its end.
        EXPECT_TRUE(QTest::qWaitFor([&] { return frames() >= 25; }, 20000))
            << player.readAll().toStdString();
        player.terminate();
        player.waitForFinished(5000);
        broadcaster->stop();
        graph.clearGraph();
    }
}

TEST_F(BroadcastTest, TwoViewersAtOnceAndALateOneStartsAtAKeyFrame) {
    ASSERT_TRUE(startFile(test::clip(test::ClipKind::VideoWithAudio)));
    Viewer first(port());
    Viewer second(port(), false); // plain HTTP: the ASF stream itself
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return broadcaster->ConnectedClientCount() == QLatin1String("2"); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.received.size() > 8000; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.received.size() > 8000; }, 10000));
    EXPECT_TRUE(first.received.contains("application/x-mms-framed"));
    const QByteArray plain = second.received.mid(second.bodyStart());
    const std::optional<asf::HeaderInfo> info = asf::parseHeader(plain, nullptr);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->streams.size(), 2);

    // After a key-frame interval (3 s) has passed, a new viewer's first packet starts one.
    QTest::qWait(3200);
    Viewer late(port());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return chunks(late.received.mid(late.bodyStart())).size() > 40; }, 5000));
    const auto parts = chunks(late.received.mid(late.bodyStart()));
    ASSERT_EQ(parts.at(0).first, 'H');
    const std::optional<asf::HeaderInfo> lateInfo = asf::parseHeader(parts.at(0).second, nullptr);
    ASSERT_TRUE(lateInfo);
    ASSERT_EQ(parts.at(1).first, 'D');
    EXPECT_TRUE(asf::startsKeyFrame(parts.at(1).second, lateInfo->videoStream));
    EXPECT_GT(qFromLittleEndian<quint32>(late.received.constData() + late.bodyStart() + 4 +
                                         parts.at(0).second.size() + 8 + 4),
              0u); // not the stream's first packet
    // Its backlog and the packets sent to everyone after it join without a gap or a repeat.
    const QList<quint32> locations = dataLocations(late.received.mid(late.bodyStart()));
    for (qsizetype i = 1; i < locations.size(); ++i)
        ASSERT_EQ(locations.at(i), locations.at(i - 1) + 1) << "at chunk " << i;

    // ffmpeg, also late, decodes frames from there without waiting for another key frame.
    QByteArray out;
    EXPECT_EQ(decodedFrames(url(), 10, &out), 10) << out.toStdString();
}

// A viewer joining a few seconds into the file, between two key frames, has its first picture at
// once and a whole one; when the file ends, the viewers hear it, late ones are refused in words,
// and the broadcast reads as stopped.
TEST_F(BroadcastTest, ALateViewerDecodesAKeyFrameAtOnceAndTheFileEndReadsAsStopped) {
    ASSERT_TRUE(startFile(test::clip(test::ClipKind::VideoWithAudio)));
    QTest::qWait(4500); // a key frame every 3 s
    QElapsedTimer sinceConnected;
    QObject::connect(&broadcaster->server(), &MmshServer::clientCountChanged, [&](int count) {
        if (count > 0 && !sinceConnected.isValid())
            sinceConnected.start();
    });
    constexpr qsizetype kFrameBytes = 384 * 288 * 3;
    QProcess ffmpeg;
    QByteArray frame;
    qint64 firstFrame_ms = -1;
    QObject::connect(&ffmpeg, &QProcess::readyReadStandardOutput, [&] {
        frame += ffmpeg.readAllStandardOutput();
        if (frame.size() >= kFrameBytes && firstFrame_ms < 0 && sinceConnected.isValid())
            firstFrame_ms = sinceConnected.elapsed();
    });
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {u"-hide_banner"_s, u"-nostats"_s, u"-analyzeduration"_s, u"0"_s, u"-probesize"_s,
                  u"32768"_s, u"-i"_s, url(), u"-map"_s, u"0:v"_s, u"-frames:v"_s, u"1"_s, u"-vf"_s,
                  u"showinfo"_s, u"-f"_s, u"rawvideo"_s, u"-pix_fmt"_s, u"rgb24"_s, u"-"_s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ffmpeg.state() == QProcess::NotRunning; }, 15000));
    frame += ffmpeg.readAllStandardOutput();
    const std::string said = ffmpeg.readAllStandardError().toStdString();
    ASSERT_EQ(frame.size(), kFrameBytes) << said;
    EXPECT_GE(firstFrame_ms, 0);
    EXPECT_LT(firstFrame_ms, 600) << said;
    EXPECT_EQ(said.find("first frame is no keyframe"), std::string::npos) << said;
    EXPECT_NE(said.find("iskey:1"), std::string::npos) << said;
    // The clip's colour bars, not the grey of a picture decoded without its key frame.
    qint64 saturation = 0;
    for (qsizetype i = 0; i + 2 < frame.size(); i += 3) {
        const auto [low, high] =
            std::minmax({quint8(frame.at(i)), quint8(frame.at(i + 1)), quint8(frame.at(i + 2))});
        saturation += high - low;
    }
    EXPECT_GT(saturation / (kFrameBytes / 3), 60);

    Viewer watching(port());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return broadcaster->ConnectedClientCount() == QLatin1String("1"); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.playState() == PlayState::Stopped; }, 15000));
    EXPECT_EQ(status, QStringLiteral("Stopped"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return watching.socket.state() == QAbstractSocket::UnconnectedState; }, 5000));
    const auto parts = chunks(watching.received.mid(watching.bodyStart()));
    ASSERT_FALSE(parts.isEmpty());
    EXPECT_EQ(parts.last().first, 'E');
    Viewer late(port());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return late.socket.state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_TRUE(late.received.startsWith("HTTP/1.0 503")) << late.received.toStdString();
    EXPECT_TRUE(late.received.contains("The broadcast has ended."));
    EXPECT_TRUE(broadcaster->server().isListening());
}

TEST_F(BroadcastTest, MaxUsersRefusesInWordsAndAStalledViewerIsDropped) {
    settings.maxUsers = QStringLiteral("2");
    ASSERT_TRUE(startFile(test::clip(test::ClipKind::VideoWithAudio)));
    // Room for the stalled viewer until the refusal is seen; a stream with pictures fills a
    // small queue within moments.
    MmshServer::Limits limits;
    limits.maxQueuedBytes = 64 * 1024 * 1024;
    limits.socketSendBuffer = 4096;
    broadcaster->server().setLimits(limits);

    Viewer reader(port());
    Viewer stalled(port(), true, false);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return broadcaster->ConnectedClientCount() == QLatin1String("2"); }, 5000));
    Viewer third(port());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return third.received.contains("\r\n\r\n") &&
                   third.socket.state() != QAbstractSocket::ConnectedState;
        },
        5000));
    EXPECT_TRUE(third.received.startsWith("HTTP/1.0 503")) << third.received.toStdString();
    EXPECT_TRUE(third.received.contains("maximum of 2 viewers"));

    // Garbage is answered and closed; the broadcast goes on.
    QTcpSocket garbage;
    garbage.connectToHost(QHostAddress::LocalHost, port());
    garbage.write(QByteArray(300, '\x01') + "\r\n\r\n");
    QByteArray garbageAnswer;
    QObject::connect(&garbage, &QTcpSocket::readyRead, [&] { garbageAnswer += garbage.readAll(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return garbageAnswer.startsWith("HTTP/1.0 400"); }, 5000));

    // The viewer that never reads is dropped once its queue is over the bound; the reader keeps
    // receiving.
    limits.maxQueuedBytes = 8 * 1024;
    broadcaster->server().setLimits(limits);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return broadcaster->ConnectedClientCount() == QLatin1String("1"); }, 20000));
    EXPECT_TRUE(log.lines().join(u'\n').contains(QStringLiteral("viewer dropped, too slow")));
    const qsizetype before = reader.received.size();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reader.received.size() > before + 20000; }, 5000));
}

TEST_F(BroadcastTest, CopyFilePlaysAndOurOwnClientPlaysTheBroadcast) {
    settings.saveCopy = true;
    settings.copyFile = folder.filePath(QStringLiteral("copy.asf"));
    ASSERT_TRUE(startFile(test::clip(test::ClipKind::VideoWithAudio)));
    EXPECT_TRUE(QFile::exists(settings.copyFile + QStringLiteral(".part")));

    ASSERT_TRUE(registerMmshSource());
    GstFilterGraph viewer;
    viewer.setOpenTimeout_ms(30000);
    viewer.setActive(true);
    QString error;
    EXPECT_TRUE(test::renderAndWait(viewer, url("mms"), &error)) << error.toStdString();
    viewer.clearGraph();

    QTest::qWait(3000);
    broadcaster->stop();
    graph.clearGraph();
    EXPECT_FALSE(QFile::exists(settings.copyFile + QStringLiteral(".part")));
    ASSERT_TRUE(QFile::exists(settings.copyFile));
    QByteArray out;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return decodedFrames(settings.copyFile, 20, &out) == 20; }, 10000))
        << out.toStdString();
    // No profile file is left in the program folder.
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("*.prx")}).isEmpty());
}

TEST_F(BroadcastTest, FaultsAreReportedAndLeaveNothingServing) {
    const QString failed =
        QStringLiteral("An error occured while trying to broadcast from file...");
    // A port that is taken.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    settings.port = QString::number(taken.serverPort());
    dialogs.queueFileAnswer(test::clip(test::ClipKind::VideoWithAudio));
    broadcaster->VideoOnDemandClick();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{failed});
    EXPECT_FALSE(broadcaster->server().isListening());

    // A file that cannot be decoded.
    dialogs.clear();
    settings.port = QString::number(freePort());
    dialogs.queueFileAnswer(test::clip(test::ClipKind::NotMedia));
    broadcaster->VideoOnDemandClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messageTexts().isEmpty(); }, 20000));
    EXPECT_EQ(dialogs.messageTexts(), QStringList{failed});
    EXPECT_FALSE(broadcaster->server().isListening());

    // A copy file that cannot be written: said, and the broadcast goes on without it.
    dialogs.clear();
    settings.saveCopy = true;
    settings.copyFile = folder.filePath(QStringLiteral("no/such/folder/copy.asf"));
    ASSERT_TRUE(startFile(test::clip(test::ClipKind::VideoWithAudio)));
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts().first().startsWith(
        QStringLiteral("The copy of the broadcast cannot be written")));
    EXPECT_TRUE(broadcaster->server().isListening());

    // A port that is not a number.
    broadcaster->stop();
    dialogs.clear();
    settings.saveCopy = false;
    settings.port = QStringLiteral("20x");
    dialogs.queueFileAnswer(test::clip(test::ClipKind::VideoWithAudio));
    broadcaster->VideoOnDemandClick();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{failed});

    // A cancelled dialog changes nothing.
    dialogs.clear();
    state.setMode(SourceMode::Normal);
    dialogs.queueFileAnswer(QString());
    broadcaster->VideoOnDemandClick();
    EXPECT_EQ(state.mode(), SourceMode::Normal);
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

TEST_F(BroadcastTest, DesktopIsBroadcastFromTheXScreenOrTheRenderMessageIsShown) {
    const QString render = QStringLiteral(
        "An error occured while trying to render. If the Desktop filter is not installed then "
        "install it from ZUV Components.");
    const QByteArray display = qgetenv("DISPLAY");
    // The profile without sound needs no audio capture device.
    settings.codec = 5;
    test::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.isRunning());
    qputenv("DISPLAY", xvfb.display().toLatin1());
    broadcaster->FromDesktop1Click();
    EXPECT_EQ(state.mode(), SourceMode::FromDesktop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.playState() == PlayState::Playing; }, 20000))
        << dialogs.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(status, QStringLiteral("Broadcasting desktop"));
    QByteArray out;
    EXPECT_EQ(decodedFrames(url(), 5, &out), 5) << out.toStdString();
    broadcaster->stop();
    graph.clearGraph();

    // With sound in the profile and no audio capture device, the render step fails.
    settings.codec = 0;
    settings.port = QString::number(freePort());
    broadcaster->FromDesktop1Click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{render});
    EXPECT_FALSE(broadcaster->server().isListening());

    // Without an X display.
    dialogs.clear();
    settings.codec = 5;
    qunsetenv("DISPLAY");
    broadcaster->FromDesktop1Click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{render});
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
}

// Whether two descriptors are the same open socket (each side of the bus has its own number).
bool sameSocket(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// On Wayland the portal's dialog answers whenever the user does; then the node it shares is read
// through the PipeWire connection it handed over, and viewers get its pictures.
TEST_F(BroadcastTest, DesktopOnWaylandIsBroadcastFromTheNodeTheScreenCastPortalShares) {
    test::TestSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    test::TestPipeWire pipewire;
    if (!pipewire.isRunning())
        GTEST_SKIP() << pipewire.errorString().toStdString();
    test::ScreenCastPortal portal(bus.connect());
    const int remote = pipewire.connect();
    ASSERT_GE(remote, 0);
    portal.setRemote(remote);
    portal.setNode(pipewire.node());
    ASSERT_TRUE(portal.publish());
    screenCastBus = &bus;
    settings.codec = 5; // no sound: no audio capture device needed

    broadcaster->FromDesktop1Click();
    EXPECT_EQ(state.mode(), SourceMode::FromDesktop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return graph.pipeline() != nullptr; }, 10000))
        << dialogs.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(portal.calls(), (QStringList{u"CreateSession"_s, u"SelectSources"_s, u"Start"_s,
                                           u"OpenPipeWireRemote"_s}));
    EXPECT_EQ(portal.sourceOptions(),
              (QVariantMap{{u"types"_s, 1u}, {u"multiple"_s, false}, {u"cursor_mode"_s, 2u}}));

    const GstObjectPtr<GstElement> screen(gst_bin_get_by_name(GST_BIN(graph.pipeline()), "screen"));
    ASSERT_TRUE(screen);
    EXPECT_STREQ(GST_OBJECT_NAME(gst_element_get_factory(screen.get())), "pipewiresrc");
    int fd = -1;
    gchar *path = nullptr;
    g_object_get(screen.get(), "fd", &fd, "path", &path, nullptr);
    const GCharPtr pathText(path);
    EXPECT_TRUE(sameSocket(fd, remote));
    EXPECT_EQ(QByteArray(path), QByteArray::number(pipewire.node()));

    ASSERT_TRUE(pipewire.linkConsumer(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.playState() == PlayState::Playing; }, 20000))
        << dialogs.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(status, QStringLiteral("Broadcasting desktop"));
    QByteArray out;
    EXPECT_EQ(decodedFrames(url(), 5, &out), 5) << out.toStdString();

    // Leaving the mode ends the portal's session.
    broadcaster->stop();
    graph.clearGraph();
    EXPECT_TRUE(QTest::qWaitFor([&] { return portal.calls().endsWith(u"Close"_s); }, 5000));
    ::close(remote);

    // The desktop stops the sharing while a broadcast runs: the broadcast ends as one that
    // cannot capture the desktop.
    const int second = pipewire.connect();
    ASSERT_GE(second, 0);
    portal.setRemote(second);
    ::close(second);
    state.setPlayState(PlayState::Stopped); // as leaving the mode does
    broadcaster->FromDesktop1Click();
    ASSERT_TRUE(pipewire.linkConsumer(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.playState() == PlayState::Playing; }, 20000))
        << dialogs.messageTexts().join(u'|').toStdString();
    EXPECT_TRUE(broadcaster->server().isListening());
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
    portal.endSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messageTexts().isEmpty(); }, 5000));
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{QStringLiteral("An error occured while trying to render. If the Desktop "
                                         "filter is not installed then install it from ZUV "
                                         "Components.")});
    EXPECT_FALSE(broadcaster->server().isListening());
}

// A refusal at any step, a portal or an element that is not there, or a mode left while the
// dialog is still open: no graph, no server, the earlier copy kept; all but the last show the
// render message.
TEST_F(BroadcastTest, DesktopOnWaylandThatIsNotSharedLeavesNothingBehind) {
    const QString render = QStringLiteral(
        "An error occured while trying to render. If the Desktop filter is not installed then "
        "install it from ZUV Components.");
    struct Case {
        const char *name;
        bool published;
        QString method;
        int response;
        QStringList calls; // what the portal saw, up to the session's close
        bool withoutPipewire = false;
    };
    const Case cases[] = {
        {"user cancels the dialog",
         true,
         u"Start"_s,
         1,
         {u"CreateSession"_s, u"SelectSources"_s, u"Start"_s, u"Close"_s}},
        {"sources refused",
         true,
         u"SelectSources"_s,
         2,
         {u"CreateSession"_s, u"SelectSources"_s, u"Close"_s}},
        {"session refused", true, u"CreateSession"_s, 2, {u"CreateSession"_s}},
        {"no portal", false, QString(), 0, {}},
        {"no pipewiresrc element: the user is not asked", true, QString(), 0, {}, true},
        {"mode left while asking",
         true,
         u"Start"_s,
         test::ScreenCastPortal::kHeld,
         {u"CreateSession"_s, u"SelectSources"_s, u"Start"_s, u"Close"_s}},
    };
    settings.codec = 5;
    settings.saveCopy = true;
    settings.copyFile = folder.filePath(u"copy.asf"_s);
    QFile earlier(settings.copyFile);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier copy") == 12);
    earlier.close();
    GstRegistry *registry = gst_registry_get();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GstPluginFeature *hidden = nullptr;
        if (c.withoutPipewire) {
            hidden = gst_registry_lookup_feature(registry, "pipewiresrc");
            ASSERT_TRUE(hidden) << "gstreamer1.0-pipewire is not installed";
            gst_registry_remove_feature(registry, hidden);
        }
        test::TestSessionBus bus;
        ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
        test::ScreenCastPortal portal(bus.connect());
        portal.setResponse(c.method, c.response);
        ASSERT_TRUE(!c.published || portal.publish());
        screenCastBus = &bus;
        makeBroadcaster();
        dialogs.clear();

        broadcaster->FromDesktop1Click();
        if (hidden) {
            gst_registry_add_feature(registry, hidden);
            gst_object_unref(hidden);
        } else {
            EXPECT_TRUE(broadcaster->server().isListening()); // the dialog is answered later
        }
        if (c.response == test::ScreenCastPortal::kHeld) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return portal.calls().size() == 3; }, 5000));
            broadcaster->stop();
            portal.releaseHeld(); // the user answers after all: too late
            QTest::qWait(300);
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messageTexts().isEmpty(); }, 5000));
            EXPECT_EQ(dialogs.messageTexts(), QStringList{render});
        }
        (void)QTest::qWaitFor([&] { return portal.calls().size() == c.calls.size(); }, 2000);
        EXPECT_EQ(portal.calls(), c.calls);
        EXPECT_FALSE(broadcaster->server().isListening());
        EXPECT_EQ(graph.pipeline(), nullptr);
        EXPECT_FALSE(QFile::exists(settings.copyFile + u".part"_s));
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), "earlier copy");
        earlier.close();
        if (c.response == test::ScreenCastPortal::kHeld) {
            EXPECT_TRUE(dialogs.messageTexts().isEmpty());
        }
        broadcaster.reset();
    }
}

} // namespace
} // namespace zuv
