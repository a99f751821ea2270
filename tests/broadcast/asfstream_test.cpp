// The ASF objects the broadcast server reads, checked against the GUIDs the ASF format defines,
// and the key frames it finds in a stream muxed from the broadcast's own encoders.
#include "broadcast/asfstream.h"
#include "broadcast/broadcastgraph.h"
#include "broadcast/streamprofile.h"
#include "broadcast/videoencoder.h"
#include "model/asfguids.h"
#include "platform/gstptr.h"

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <QUuid>
#include <QtEndian>

#include <gst/app/gstappsink.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace zuv {
namespace {

// The GUIDs of the ASF format's objects, stream types, error correction types and reserved
// fields, as the ASF format defines them.
const QMap<QString, QString> &asfGuids() {
    static const QMap<QString, QString> table{
        {QStringLiteral("75B22630-668E-11CF-A6D9-00AA0062CE6C"), QStringLiteral("Header")},
        {QStringLiteral("75B22636-668E-11CF-A6D9-00AA0062CE6C"), QStringLiteral("Data")},
        {QStringLiteral("33000890-E5B1-11CF-89F4-00A0C90349CB"), QStringLiteral("Simple Index")},
        {QStringLiteral("D6E229D3-35DA-11D1-9034-00A0C90349BE"), QStringLiteral("Index")},
        {QStringLiteral("8CABDCA1-A947-11CF-8EE4-00C00C205365"), QStringLiteral("File Properties")},
        {QStringLiteral("B7DC0791-A9B7-11CF-8EE6-00C00C205365"),
         QStringLiteral("Stream Properties")},
        {QStringLiteral("5FBF03B5-A92E-11CF-8EE3-00C00C205365"),
         QStringLiteral("Header Extension")},
        {QStringLiteral("86D15240-311D-11D0-A3A4-00A0C90348F6"), QStringLiteral("Codec List")},
        {QStringLiteral("1EFB1A30-0B62-11D0-A39B-00A0C90348F6"), QStringLiteral("Script Command")},
        {QStringLiteral("F487CD01-A951-11CF-8EE6-00C00C205365"), QStringLiteral("Marker")},
        {QStringLiteral("D6E229DC-35DA-11D1-9034-00A0C90349BE"),
         QStringLiteral("Bitrate Mutual Exclusion")},
        {QStringLiteral("75B22635-668E-11CF-A6D9-00AA0062CE6C"),
         QStringLiteral("Error Correction")},
        {QStringLiteral("75B22633-668E-11CF-A6D9-00AA0062CE6C"),
         QStringLiteral("Content Description")},
        {QStringLiteral("D2D0A440-E307-11D2-97F0-00A0C95EA850"),
         QStringLiteral("Extended Content Description")},
        {QStringLiteral("7BF875CE-468D-11D1-8D82-006097C9A2B2"),
         QStringLiteral("Stream Bitrate Properties")},
        {QStringLiteral("1806D474-CADF-4509-A4BA-9AABCB96AAE8"), QStringLiteral("Padding")},
        {QStringLiteral("14E6A5CB-C672-4332-8399-A96952065B5A"),
         QStringLiteral("Extended Stream Properties")},
        {QStringLiteral("D1465A40-5A79-4338-B71B-E36B8FD6C249"),
         QStringLiteral("Group Mutual Exclusion")},
        {QStringLiteral("D4FED15B-88D3-454F-81F0-ED5C45999E24"),
         QStringLiteral("Stream Prioritization")},
        {QStringLiteral("A69609E6-517B-11D2-B6AF-00C04FD908E9"),
         QStringLiteral("Bandwidth Sharing")},
        {QStringLiteral("7C4346A9-EFE0-4BFC-B229-393EDE415C85"), QStringLiteral("Language List")},
        {QStringLiteral("C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA"), QStringLiteral("Metadata")},
        {QStringLiteral("44231C94-9498-49D1-A141-1D134E457054"),
         QStringLiteral("Metadata Library")},
        {QStringLiteral("D6E229DF-35DA-11D1-9034-00A0C90349BE"),
         QStringLiteral("Index Parameters")},
        {QStringLiteral("26F18B5D-4584-47EC-9F5F-0E651F0452C9"), QStringLiteral("Compatibility")},
        {QStringLiteral("F8699E40-5B4D-11CF-A8FD-00805F5C442B"), QStringLiteral("Audio Media")},
        {QStringLiteral("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B"), QStringLiteral("Video Media")},
        {QStringLiteral("59DACFC0-59E6-11D0-A3AC-00A0C90348F6"), QStringLiteral("Command Media")},
        {QStringLiteral("B61BE100-5B4E-11CF-A8FD-00805F5C442B"), QStringLiteral("JFIF Media")},
        {QStringLiteral("3AFB65E2-47EF-40F2-AC2C-70A90D71D343"), QStringLiteral("Binary Media")},
        {QStringLiteral("20FB5700-5B55-11CF-A8FD-00805F5C442B"),
         QStringLiteral("No Error Correction")},
        {QStringLiteral("BFC3CD50-618F-11CF-8BB2-00AA00B4E220"), QStringLiteral("Audio Spread")},
        {QStringLiteral("ABD3D211-A9BA-11CF-8EE6-00C00C205365"), QStringLiteral("Reserved 1")},
        {QStringLiteral("86D15241-311D-11D0-A3A4-00A0C90348F6"), QStringLiteral("Reserved 2")},
        {QStringLiteral("399595EC-8667-4E2D-8FDB-98814CE76C1E"),
         QStringLiteral("Payload Extension System Timecode")},
        {QStringLiteral("1B1EE554-F9EA-4BC8-821A-376B74E4C4B8"),
         QStringLiteral("Payload Extension System Pixel Aspect Ratio")},
        {QStringLiteral("C6BD9450-867F-4907-83A3-C77921B733AD"),
         QStringLiteral("Payload Extension System Sample Duration")},
    };
    return table;
}

// The 16 bytes at `offset` as GUID text: the first three groups lie little-endian.
QString guidText(const QByteArray &data, qsizetype offset) {
    if (offset < 0 || offset + 16 > data.size())
        return QStringLiteral("(cut short)");
    QByteArray bytes = data.mid(offset, 16);
    std::reverse(bytes.begin(), bytes.begin() + 4);
    std::reverse(bytes.begin() + 4, bytes.begin() + 6);
    std::reverse(bytes.begin() + 6, bytes.begin() + 8);
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces).toUpper();
}

QString nameAt(const QByteArray &data, qsizetype offset) {
    const QString text = guidText(data, offset);
    return asfGuids().value(text, QStringLiteral("unknown ") + text);
}

quint64 le64(const QByteArray &data, qsizetype offset) {
    return offset + 8 <= data.size() ? qFromLittleEndian<quint64>(data.constData() + offset) : 0;
}

quint16 le16(const QByteArray &data, qsizetype offset) {
    return offset + 2 <= data.size() ? qFromLittleEndian<quint16>(data.constData() + offset) : 0;
}

// Every GUID of a header (the header object and the data object's start), named, in order; the
// types of each stream as "stream N: <type>".
struct HeaderGuids {
    QStringList names;
    QMap<int, QString> streamTypes;
};

void walkObjects(const QByteArray &h, qsizetype from, qsizetype to, HeaderGuids *out);

void walkStreamProperties(const QByteArray &h, qsizetype at, HeaderGuids *out) {
    out->names << nameAt(h, at + 24) << nameAt(h, at + 40);
    out->streamTypes.insert(le16(h, at + 72) & 0x7F, nameAt(h, at + 24));
}

void walkExtendedStreamProperties(const QByteArray &h, qsizetype at, qsizetype end,
                                  HeaderGuids *out) {
    const int names = le16(h, at + 84);
    const int systems = le16(h, at + 86);
    qsizetype p = at + 88;
    for (int i = 0; i < names && p + 4 <= end; ++i)
        p += 4 + le16(h, p + 2);
    for (int i = 0; i < systems && p + 22 <= end; ++i) {
        out->names << nameAt(h, p);
        p += 22 + qsizetype(qFromLittleEndian<quint32>(h.constData() + p + 18));
    }
    if (p + 24 <= end) // an embedded stream properties object
        walkObjects(h, p, end, out);
}

void walkObjects(const QByteArray &h, qsizetype from, qsizetype to, HeaderGuids *out) {
    for (qsizetype at = from; at + 24 <= to;) {
        const QString name = nameAt(h, at);
        const quint64 size = le64(h, at + 16);
        out->names << name;
        if (size < 24 || size > quint64(to - at)) {
            out->names << QStringLiteral("bad size");
            return;
        }
        const qsizetype end = at + qsizetype(size);
        if (name == QLatin1String("Stream Properties")) {
            walkStreamProperties(h, at, out);
        } else if (name == QLatin1String("Header Extension")) {
            out->names << nameAt(h, at + 24);
            walkObjects(h, at + 46, end, out);
        } else if (name == QLatin1String("Extended Stream Properties")) {
            walkExtendedStreamProperties(h, at, end, out);
        } else if (name == QLatin1String("Codec List")) {
            out->names << nameAt(h, at + 24);
        }
        at = end;
    }
}

HeaderGuids headerGuids(const QByteArray &header) {
    HeaderGuids out;
    out.names << nameAt(header, 0);
    const qsizetype size = qsizetype(le64(header, 16));
    walkObjects(header, 30, std::min(size, header.size()), &out);
    out.names << nameAt(header, size);
    return out;
}

// A few seconds of pictures and sound through the encoders and the muxer of a broadcast, with a
// key frame every second: the header and the packets as the server gets them.
struct Muxed {
    QByteArray header;
    QList<QByteArray> packets;
    QString error;
};

constexpr int kFrames = 100;
constexpr int kFps = 25;

Muxed muxBroadcastStream() {
    Muxed m;
    if (!registerVideoEncoder()) {
        m.error = QStringLiteral("the broadcast's video encoder cannot be registered");
        return m;
    }
    QString error;
    QByteArray profile = baseProfileText(QStringLiteral("av_v8_standard_128kbits"));
    patchProfileText(profile, ProfilePatch{});
    std::optional<EncoderConfig> config = parseProfileText(profile, &error);
    if (!config || !config->video || !config->audio) {
        m.error = QStringLiteral("profile: ") + error;
        return m;
    }
    config->video->keyFrameSpacing_100ns = 10000000;
    const QByteArray description =
        "videotestsrc num-buffers=" + QByteArray::number(kFrames) +
        " pattern=smpte ! video/x-raw,framerate=" + QByteArray::number(kFps) +
        "/1 ! videoconvert ! videoscale ! " + videoEncoderDescription(*config->video, kFps) +
        " ! mux.video_%u audiotestsrc num-buffers=" + QByteArray::number(kFrames * 1764 / 1024) +
        " ! audioconvert ! audioresample ! " + audioEncoderDescription(*config->audio) +
        " ! mux.audio_%u asfmux name=mux streamable=true packet-size=" +
        QByteArray::number(kBroadcastPacketSize) + " ! appsink name=out sync=false";
    GError *rawError = nullptr;
    const GstObjectPtr<GstElement> pipeline =
        adoptGstObject(gst_parse_launch(description.constData(), &rawError));
    const GErrorPtr parseError(rawError);
    if (!pipeline || parseError) {
        m.error = QString::fromUtf8(parseError ? parseError->message : "no pipeline");
        return m;
    }
    const GstObjectPtr<GstElement> sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    asf::StreamSplitter splitter;
    while (GstSample *sample =
               gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 30 * GST_SECOND)) {
        GstMapInfo map;
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            splitter.append(
                QByteArray(reinterpret_cast<const char *>(map.data), qsizetype(map.size)));
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    const bool ended = gst_app_sink_is_eos(GST_APP_SINK(sink.get()));
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    if (!ended) {
        m.error = QStringLiteral("the stream did not end");
        return m;
    }
    for (;;) {
        QByteArray piece;
        switch (splitter.next(&piece, &error)) {
        case asf::StreamSplitter::Result::Header:
            m.header = piece;
            break;
        case asf::StreamSplitter::Result::Packet:
            m.packets.append(piece);
            break;
        case asf::StreamSplitter::Result::Error:
            m.error = error;
            return m;
        case asf::StreamSplitter::Result::NeedMore:
            return m;
        }
    }
}

TEST(AsfGuids, TheObjectsLookedForAreTheFormatsOwn) {
    const struct {
        const asf::Guid &guid;
        const char *name;
    } cases[] = {
        {asf::kHeaderObject, "Header"},
        {asf::kFilePropertiesObject, "File Properties"},
        {asf::kStreamPropertiesObject, "Stream Properties"},
        {asf::kHeaderExtensionObject, "Header Extension"},
        {asf::kExtendedStreamPropertiesObject, "Extended Stream Properties"},
        {asf::kVideoMedia, "Video Media"},
    };
    for (const auto &c : cases) {
        const QByteArray bytes(reinterpret_cast<const char *>(c.guid.data()), 16);
        EXPECT_EQ(nameAt(bytes, 0).toStdString(), c.name);
    }
}

// The header of a broadcast holds only GUIDs of the format, the video stream is the one the
// server takes for it, and each key frame starts exactly one packet.
TEST(AsfStream, BroadcastHeaderAndItsKeyFrames) {
    const Muxed m = muxBroadcastStream();
    ASSERT_TRUE(m.error.isEmpty()) << m.error.toStdString();
    ASSERT_FALSE(m.header.isEmpty());
    const HeaderGuids guids = headerGuids(m.header);
    for (const QString &name : guids.names)
        EXPECT_FALSE(name.startsWith(QLatin1String("unknown")) || name == QLatin1String("bad size"))
            << name.toStdString();
    EXPECT_EQ(guids.names.first().toStdString(), "Header");
    EXPECT_EQ(guids.names.last().toStdString(), "Data");
    for (const char *name : {"File Properties", "Header Extension", "Reserved 1",
                             "Extended Stream Properties", "No Error Correction"})
        EXPECT_TRUE(guids.names.contains(QLatin1String(name))) << name;
    ASSERT_EQ(guids.streamTypes.size(), 2);
    EXPECT_EQ(QStringList(guids.streamTypes.values()).count(QStringLiteral("Video Media")), 1);
    EXPECT_EQ(QStringList(guids.streamTypes.values()).count(QStringLiteral("Audio Media")), 1);

    QString error;
    const std::optional<asf::HeaderInfo> info = asf::parseHeader(m.header, &error);
    ASSERT_TRUE(info) << error.toStdString();
    EXPECT_EQ(info->packetSize, kBroadcastPacketSize);
    EXPECT_EQ(guids.streamTypes.value(info->videoStream).toStdString(), "Video Media");

    // A key frame each second; the sound's payloads start none.
    int keyPackets = 0;
    for (const QByteArray &packet : m.packets)
        keyPackets += asf::startsKeyFrame(packet, info->videoStream);
    EXPECT_EQ(keyPackets, kFrames / kFps);
}

} // namespace
} // namespace zuv
