#include "playback/mmsh.h"

#include "support/clips.h"

#include <QFile>
#include <QtEndian>

#include <functional>

#include <gtest/gtest.h>

namespace zuv::mmsh {
namespace {

TEST(MmshAddress, SchemesPortsAndTargets) {
    struct Case {
        const char *url;
        const char *host;
        quint16 port;
        const char *target;
    } const cases[] = {
        {"mms://10.0.0.5:2032", "10.0.0.5", 2032, "/"},
        {"MMSH://server.example/live?x=1", "server.example", 80, "/live?x=1"},
        {"mms://[::1]:8080/a%20b", "::1", 8080, "/a%20b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        QString error;
        const std::optional<Address> address = parseAddress(QString::fromLatin1(c.url), &error);
        ASSERT_TRUE(address) << error.toStdString();
        EXPECT_EQ(address->host, QString::fromLatin1(c.host));
        EXPECT_EQ(address->port, c.port);
        EXPECT_EQ(address->target, QByteArray(c.target));
    }
    for (const char *bad : {"http://server/live", "mms://", "mms://host:99999/", "not a url"}) {
        SCOPED_TRACE(bad);
        QString error;
        EXPECT_FALSE(parseAddress(QString::fromLatin1(bad), &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(MmshRequests, PlaySelectsEveryStreamOnItsOwnPragma) {
    const Address address{QStringLiteral("127.0.0.1"), 2032, "/live"};
    const QByteArray play = playRequest(address, "{guid}", 2, {1, 2, 18});
    EXPECT_TRUE(play.startsWith("GET /live HTTP/1.0\r\n"));
    EXPECT_TRUE(play.contains("\r\nHost: 127.0.0.1:2032\r\n"));
    EXPECT_TRUE(play.contains("\r\nPragma: xPlayStrm=1\r\n"));
    EXPECT_TRUE(play.contains("\r\nPragma: stream-switch-count=3\r\n"));
    EXPECT_TRUE(play.contains("\r\nPragma: stream-switch-entry=ffff:1:0 ffff:2:0 ffff:12:0\r\n"));
    EXPECT_TRUE(play.endsWith("\r\n\r\n"));
    const QByteArray describe = describeRequest(address, "{guid}", 1);
    EXPECT_FALSE(describe.contains("xPlayStrm"));
    EXPECT_TRUE(describe.contains("Pragma: xClientGUID={guid}\r\n"));
}

TEST(MmshResponse, HeadParsing) {
    const QByteArray data = "HTTP/1.0 200 OK\r\nContent-Type: application/x-mms-framed\r\n"
                            "Pragma: no-cache\r\n\r\n$H";
    const qsizetype end = responseHeadEnd(data);
    ASSERT_EQ(end, data.size() - 2);
    const std::optional<ResponseHead> head = parseResponseHead(data.left(end));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(isFramedContentType(head->header("content-type")));
    EXPECT_FALSE(isFramedContentType("video/x-ms-asf"));
    EXPECT_EQ(responseHeadEnd("HTTP/1.0 200 OK\r\n"), -1);
    for (const char *bad : {"ICY 200 OK\r\n\r\n", "HTTP/1.0 2x0 OK\r\n\r\n",
                            "HTTP/1.1 200 OK\r\nno colon here\r\n\r\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseResponseHead(bad));
    }
}

// VLC's server answers application/octet-stream with a framed body: the body decides where the
// content type does not.
TEST(MmshResponse, FramingFromTheContentTypeOrTheBody) {
    struct Case {
        const char *type;
        QByteArray body;
        BodyFraming framing;
    } const cases[] = {
        {"application/x-mms-framed", {}, BodyFraming::Framed},
        {"application/vnd.ms.wms-hdr.asfv1; charset=x", "garbage", BodyFraming::Framed},
        {"", {}, BodyFraming::Framed},
        {"application/octet-stream", QByteArray("$H\x17\x03", 4), BodyFraming::Framed},
        {"application/octet-stream", QByteArray("\xA4H", 2), BodyFraming::Framed},
        {"application/octet-stream", "$", BodyFraming::Undecided},
        {"application/octet-stream", {}, BodyFraming::Undecided},
        {"application/octet-stream", "$D\x08\x00", BodyFraming::NotFramed},
        {"text/html", "<html>", BodyFraming::NotFramed},
        {"video/x-ms-asf", QByteArray("0&\xB2u", 4), BodyFraming::NotFramed}, // unframed ASF
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " / " + c.body.toHex().toStdString());
        EXPECT_EQ(bodyFraming(c.type, c.body), c.framing);
    }
}

// Chunks come back whole however the bytes are split, the "next packet follows" bit is
// accepted, and garbage is refused rather than skipped.
TEST(MmshChunks, SplitFeedAndGarbage) {
    Chunk header{'H', 0, 0, 0, 0, QByteArray(300, 'h')};
    Chunk data{'D', 7, 1, 0, 0, QByteArray("packet")};
    Chunk end{'E', 0, 0, 0, 1, {}};
    QByteArray stream = encodeChunk(header) + encodeChunk(data) + encodeChunk(end);
    stream[0] = char(0xA4);
    for (const qsizetype step : {qsizetype(1), qsizetype(5), stream.size()}) {
        SCOPED_TRACE(step);
        ChunkReader reader;
        QList<Chunk> chunks;
        for (qsizetype at = 0; at < stream.size(); at += step) {
            reader.append(stream.mid(at, step));
            Chunk chunk;
            QString error;
            ChunkReader::Result result;
            while ((result = reader.next(&chunk, &error)) == ChunkReader::Result::Chunk)
                chunks.append(chunk);
            ASSERT_NE(result, ChunkReader::Result::Error) << error.toStdString();
        }
        ASSERT_EQ(chunks.size(), 3);
        EXPECT_EQ(chunks[0].payload, header.payload);
        EXPECT_EQ(chunks[1].type, 'D');
        EXPECT_EQ(chunks[1].locationId, 7u);
        EXPECT_EQ(chunks[1].payload, QByteArray("packet"));
        EXPECT_EQ(chunks[2].type, 'E');
        EXPECT_EQ(chunks[2].reason, 1u);
        EXPECT_EQ(reader.buffered(), 0);
    }

    struct Bad {
        const char *what;
        QByteArray bytes;
    } const bad[] = {
        {"no framing byte", QByteArray("HTTP/1.0 200 OK")},
        {"unknown type", QByteArray("$Z\x00\x00", 4)},
        {"data packet shorter than its header", QByteArray("$D\x04\x00\x00\x00\x00\x00", 8)},
        {"end without a reason", QByteArray("$E\x02\x00\x00\x00", 6)},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.what);
        ChunkReader reader;
        reader.append(b.bytes);
        Chunk chunk;
        QString error;
        EXPECT_EQ(reader.next(&chunk, &error), ChunkReader::Result::Error);
        EXPECT_FALSE(error.isEmpty());
    }
}

class AsfHeaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        const QString path = test::makeClip(test::ClipKind::AsfWmv, &error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        asf = file.readAll();
        const std::optional<qint64> length = asfHeaderLength(asf, &error);
        ASSERT_TRUE(length) << error.toStdString();
        header = asf.left(*length);
    }

    // Where the file properties object starts (its GUID as it lies in the file).
    static qsizetype filePropertiesOffset(const QByteArray &header) {
        return header.indexOf(QByteArray::fromHex("a1dcab8c47a9cf118ee400c00c205365"));
    }

    QByteArray asf;
    QByteArray header;
};

TEST_F(AsfHeaderTest, RealHeaderGivesPacketSizeAndStreams) {
    QString error;
    const std::optional<AsfHeaderInfo> info = parseAsfHeader(header, &error);
    ASSERT_TRUE(info) << error.toStdString();
    EXPECT_EQ(info->packetSize, test::kAsfClipPacketSize);
    EXPECT_EQ(info->streams, (QList<int>{1, 2}));
    EXPECT_EQ(info->headerLength, header.size());
}

// A header that declares more objects than it holds (as VLC's server sends it) is put right;
// a right one is left alone.
TEST_F(AsfHeaderTest, AWrongObjectCountIsCorrected) {
    QString error;
    const std::optional<AsfHeaderInfo> right = parseAsfHeader(header, &error);
    ASSERT_TRUE(right) << error.toStdString();
    EXPECT_EQ(right->declaredObjects, right->objects);
    QByteArray copy = header;
    EXPECT_FALSE(correctObjectCount(&copy, *right));
    EXPECT_EQ(copy, header);

    QByteArray wrong = header;
    qToLittleEndian<quint32>(right->objects + 1, wrong.data() + 24);
    const std::optional<AsfHeaderInfo> info = parseAsfHeader(wrong, &error);
    ASSERT_TRUE(info) << error.toStdString();
    EXPECT_EQ(info->declaredObjects, right->objects + 1);
    EXPECT_EQ(info->objects, right->objects);
    EXPECT_TRUE(correctObjectCount(&wrong, *info));
    EXPECT_EQ(wrong, header);
}

TEST_F(AsfHeaderTest, DamagedHeadersAreRefused) {
    const qsizetype fileProperties = filePropertiesOffset(header);
    ASSERT_GT(fileProperties, 0);
    struct Case {
        const char *what;
        std::function<void(QByteArray &)> damage;
    } const cases[] = {
        {"cut short", [](QByteArray &h) { h.chop(10); }},
        {"not an ASF header", [](QByteArray &h) { h[0] = 'X'; }},
        {"object size past the end",
         [fileProperties](QByteArray &h) {
             qToLittleEndian<quint64>(1u << 30, h.data() + fileProperties + 16);
         }},
        {"variable packet size",
         [fileProperties](QByteArray &h) {
             qToLittleEndian<quint32>(1000, h.data() + fileProperties + 92);
         }},
        {"absurd header size",
         [](QByteArray &h) { qToLittleEndian<quint64>(quint64(1) << 40, h.data() + 16); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray damaged = header;
        c.damage(damaged);
        QString error;
        EXPECT_FALSE(parseAsfHeader(damaged, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
} // namespace zuv::mmsh
