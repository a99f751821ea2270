// The rates the broadcast's header declares, written into a header asfmux made.
#include "broadcast/asfstream.h"
#include "support/clips.h"

#include <QFile>
#include <QMap>
#include <QtEndian>

#include <gtest/gtest.h>

namespace zuv {
namespace {

// The clip's header object and the start of its data object, as the server sends them.
QByteArray clipHeader() {
    QFile file(test::clip(test::ClipKind::AsfWmv));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray start = file.read(64 * 1024);
    if (start.size() < 24)
        return {};
    return start.left(qsizetype(qFromLittleEndian<quint64>(start.constData() + 16)) +
                      asf::kDataObjectStart);
}

quint32 at32(const QByteArray &bytes, qsizetype offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// Where each stream's extended stream properties object starts.
QMap<int, qsizetype> extendedProperties(const QByteArray &header) {
    const QByteArray guid = QByteArray::fromHex("CBA5E61472C632438399A96952065B5A");
    QMap<int, qsizetype> out;
    for (qsizetype at = header.indexOf(guid); at >= 0; at = header.indexOf(guid, at + 1))
        out.insert(qFromLittleEndian<quint16>(header.constData() + at + 72), at);
    return out;
}

TEST(DeclareRates, EachStreamAndTheFileMaximumAndNothingElse) {
    const QByteArray original = clipHeader();
    ASSERT_TRUE(asf::parseHeader(original, nullptr));
    const QMap<int, qsizetype> streams = extendedProperties(original);
    ASSERT_EQ(streams.keys(),
              (QList<int>{1, 2})); // video, then audio, as the clip's muxer had them
    EXPECT_EQ(at32(original, streams[1] + 40), 0u);

    QByteArray header = original;
    QString error;
    ASSERT_TRUE(asf::declareRates(header, {{1, 650000, 5000}, {2, 64040, 3000}}, &error))
        << error.toStdString();
    ASSERT_EQ(header.size(), original.size());
    const QByteArray filePropertiesGuid = QByteArray::fromHex("A1DCAB8C47A9CF118EE400C00C205365");
    const qsizetype fileProperties = header.indexOf(filePropertiesGuid);
    ASSERT_GT(fileProperties, 0);
    EXPECT_EQ(at32(header, fileProperties + 100), 650000u + 64040u);
    const struct {
        int stream;
        quint32 bitrate;
        quint32 window;
    } expected[] = {{1, 650000, 5000}, {2, 64040, 3000}};
    for (const auto &e : expected) {
        const qsizetype at = streams[e.stream];
        EXPECT_EQ(at32(header, at + 40), e.bitrate) << e.stream; // data bitrate
        EXPECT_EQ(at32(header, at + 44), e.window) << e.stream;  // its buffer, in ms
        EXPECT_EQ(at32(header, at + 52), e.bitrate) << e.stream; // alternate data bitrate
        EXPECT_EQ(at32(header, at + 56), e.window) << e.stream;
    }
    // Only those fields changed, and the header still parses as before.
    qsizetype changedBytes = 0;
    for (qsizetype i = 0; i < header.size(); ++i)
        changedBytes += header.at(i) != original.at(i);
    EXPECT_LE(changedBytes, 4 + 2 * 16);
    const auto before = asf::parseHeader(original, nullptr);
    const auto after = asf::parseHeader(header, nullptr);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->streams, before->streams);
    EXPECT_EQ(after->packetSize, before->packetSize);
}

TEST(DeclareRates, RefusesWhatItCannotDeclareAndLeavesTheHeaderAlone) {
    const QByteArray original = clipHeader();
    ASSERT_FALSE(original.isEmpty());
    const struct {
        const char *what;
        QByteArray header;
        QList<asf::StreamRate> rates;
    } cases[] = {
        {"a stream the header lacks", original, {{1, 650000, 5000}, {3, 1000, 0}}},
        {"no ASF header", QByteArray(200, 'x'), {{1, 650000, 5000}}},
        {"a truncated header", original.left(original.size() / 2), {{1, 650000, 5000}}},
    };
    for (const auto &c : cases) {
        QByteArray header = c.header;
        QString error;
        EXPECT_FALSE(asf::declareRates(header, c.rates, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(header, c.header) << c.what;
    }
}

} // namespace
} // namespace zuv
