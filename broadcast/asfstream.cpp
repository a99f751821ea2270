#include "broadcast/asfstream.h"

#include "model/asfguids.h"

#include <QtEndian>

#include <algorithm>
#include <array>

namespace zuv::asf {

namespace {

constexpr int kObjectHeader = 24;
constexpr int kHeaderObjectFixed = 30;
constexpr quint32 kMaxPacket = 0xFFFF - 8; // what one $D chunk carries
constexpr qint64 kMaxHeader = 0xFFFF - 8;  // one $H chunk

template <typename T> T le(const QByteArray &data, qsizetype offset) {
    return qFromLittleEndian<T>(data.constData() + offset);
}

bool fail(QString *error, const QString &text) {
    if (error)
        *error = text;
    return false;
}

// Reads a field of the size a two-bit length type gives (0, 1, 2 or 4 bytes).
class PacketReader {
public:
    explicit PacketReader(const QByteArray &packet) : m_data(packet) {}
    bool field(int type, quint32 *value) {
        static constexpr int kSizes[] = {0, 1, 2, 4};
        const int size = kSizes[type & 3];
        if (m_at + size > m_data.size())
            return false;
        *value = size == 0   ? 0
                 : size == 1 ? quint8(m_data.at(m_at))
                 : size == 2 ? le<quint16>(m_data, m_at)
                             : le<quint32>(m_data, m_at);
        m_at += size;
        return true;
    }
    bool skip(qsizetype n) {
        if (n < 0 || m_at + n > m_data.size())
            return false;
        m_at += n;
        return true;
    }
    qsizetype at() const { return m_at; }
    qsizetype size() const { return m_data.size(); }

private:
    const QByteArray &m_data;
    qsizetype m_at = 0;
};

} // namespace

std::optional<HeaderInfo> parseHeader(const QByteArray &header, QString *error) {
    if (header.size() < kObjectHeader || !isGuid(header, 0, kHeaderObject)) {
        fail(error, QStringLiteral("the encoder's output is not ASF"));
        return std::nullopt;
    }
    const quint64 size = le<quint64>(header, 16);
    if (size < quint64(kHeaderObjectFixed) || size + kDataObjectStart > quint64(kMaxHeader) ||
        qint64(size) + kDataObjectStart > header.size()) {
        fail(error, QStringLiteral("the ASF header has a size that cannot be sent (%1)").arg(size));
        return std::nullopt;
    }
    HeaderInfo info;
    qsizetype offset = kHeaderObjectFixed;
    while (offset + kObjectHeader <= qsizetype(size)) {
        const quint64 objectSize = le<quint64>(header, offset + 16);
        if (objectSize < quint64(kObjectHeader) || objectSize > quint64(qsizetype(size) - offset)) {
            fail(error, QStringLiteral("an object of the ASF header has a bad size"));
            return std::nullopt;
        }
        if (isGuid(header, offset, kFilePropertiesObject) && objectSize >= 104) {
            const quint32 minimum = le<quint32>(header, offset + 92);
            const quint32 maximum = le<quint32>(header, offset + 96);
            if (minimum != maximum || minimum == 0 || minimum > kMaxPacket) {
                fail(error, QStringLiteral("the ASF packet size cannot be streamed"));
                return std::nullopt;
            }
            info.packetSize = minimum;
        } else if (isGuid(header, offset, kStreamPropertiesObject) && objectSize >= 74) {
            const int number = le<quint16>(header, offset + 72) & 0x7F;
            info.streams.append(number);
            if (isGuid(header, offset + 24, kVideoMedia) && info.videoStream == 0)
                info.videoStream = number;
        }
        offset += qsizetype(objectSize);
    }
    if (info.packetSize == 0 || info.streams.isEmpty()) {
        fail(error, QStringLiteral("the ASF header lacks its file or stream properties"));
        return std::nullopt;
    }
    return info;
}

bool declareRates(QByteArray &header, const QList<StreamRate> &rates, QString *error) {
    if (!parseHeader(header, error))
        return false;
    QByteArray patched = header;
    const auto put = [&patched](qsizetype at, quint32 value) {
        qToLittleEndian(value, patched.data() + at);
    };
    // Extended stream properties: data bitrate at 40, buffer size (ms) at 44, alternate data
    // bitrate at 52, alternate buffer size at 56, stream number at 72.
    constexpr qsizetype kExtendedFixed = 88;
    // Header extension: its objects follow a reserved GUID, a reserved word and their length.
    constexpr qsizetype kExtensionFixed = 46;
    QList<int> declared;
    quint64 total = 0;
    for (const StreamRate &rate : rates)
        total += rate.bitrate;
    const qsizetype headerSize = qsizetype(le<quint64>(header, 16));
    for (qsizetype offset = kHeaderObjectFixed; offset + kObjectHeader <= headerSize;) {
        const qsizetype objectSize = qsizetype(le<quint64>(header, offset + 16));
        if (isGuid(header, offset, kFilePropertiesObject) && objectSize >= 104) {
            put(offset + 100, quint32(std::min<quint64>(total, 0xFFFFFFFFu)));
        } else if (isGuid(header, offset, kHeaderExtensionObject) &&
                   objectSize >= kExtensionFixed) {
            const qsizetype end = offset + objectSize;
            for (qsizetype at = offset + kExtensionFixed; at + kObjectHeader <= end;) {
                const quint64 size = le<quint64>(header, at + 16);
                if (size < quint64(kObjectHeader) || size > quint64(end - at)) {
                    fail(error, QStringLiteral("an object of the ASF header extension has a bad "
                                               "size"));
                    return false;
                }
                if (isGuid(header, at, kExtendedStreamPropertiesObject) &&
                    qsizetype(size) >= kExtendedFixed) {
                    const int number = le<quint16>(header, at + 72) & 0x7F;
                    for (const StreamRate &rate : rates) {
                        if (rate.stream != number)
                            continue;
                        put(at + 40, rate.bitrate);
                        put(at + 44, rate.bufferWindow_ms);
                        put(at + 52, rate.bitrate);
                        put(at + 56, rate.bufferWindow_ms);
                        declared.append(number);
                    }
                }
                at += qsizetype(size);
            }
        }
        offset += objectSize; // parseHeader checked every size
    }
    for (const StreamRate &rate : rates) {
        if (!declared.contains(rate.stream)) {
            fail(error, QStringLiteral("the ASF header has no extended properties of stream %1")
                            .arg(rate.stream));
            return false;
        }
    }
    header = patched;
    return true;
}

bool startsKeyFrame(const QByteArray &packet, int videoStream) {
    PacketReader r(packet);
    if (packet.isEmpty())
        return false;
    if (quint8(packet.at(0)) & 0x80) { // error correction data
        if (!r.skip(1 + (quint8(packet.at(0)) & 0x0F)))
            return false;
    }
    quint32 lengthFlags = 0, propertyFlags = 0, ignored = 0;
    if (!r.field(1, &lengthFlags) || !r.field(1, &propertyFlags))
        return false;
    if (!r.field(int(lengthFlags >> 5), &ignored) || !r.field(int(lengthFlags >> 1), &ignored) ||
        !r.field(int(lengthFlags >> 3), &ignored) || !r.skip(6))
        return false;
    const bool multiple = lengthFlags & 1;
    quint32 count = 1;
    int payloadLengthType = 0;
    if (multiple) {
        quint32 payloadFlags = 0;
        if (!r.field(1, &payloadFlags))
            return false;
        count = payloadFlags & 0x3F;
        payloadLengthType = int(payloadFlags >> 6);
    }
    for (quint32 i = 0; i < count; ++i) {
        quint32 stream = 0, object = 0, offset = 0, replicated = 0, length = 0;
        if (!r.field(1, &stream) || !r.field(int(propertyFlags >> 4), &object) ||
            !r.field(int(propertyFlags >> 2), &offset) ||
            !r.field(int(propertyFlags), &replicated) || !r.skip(replicated))
            return false;
        const int number = int(stream & 0x7F);
        const bool key = stream & 0x80;
        // A replicated length of 1 marks compressed payloads: whole objects, offset is a time.
        const bool objectStart = offset == 0 || replicated == 1;
        if (key && objectStart && (videoStream == 0 || number == videoStream))
            return true;
        if (!multiple)
            return false;
        if (!r.field(payloadLengthType, &length) || !r.skip(length))
            return false;
    }
    return false;
}

StreamSplitter::Result StreamSplitter::next(QByteArray *out, QString *error) {
    const qsizetype available = m_buffer.size() - m_offset;
    if (!m_haveHeader) {
        if (available < kObjectHeader)
            return Result::NeedMore;
        const quint64 size = le<quint64>(m_buffer, m_offset + 16);
        if (!isGuid(m_buffer, m_offset, kHeaderObject) ||
            size + kDataObjectStart > quint64(kMaxHeader)) {
            fail(error, QStringLiteral("the encoder's output does not start with an ASF header "
                                       "that can be sent"));
            return Result::Error;
        }
        const qsizetype length = qsizetype(size) + kDataObjectStart;
        if (available < length)
            return Result::NeedMore;
        *out = m_buffer.mid(m_offset, length);
        const std::optional<HeaderInfo> info = parseHeader(*out, error);
        if (!info)
            return Result::Error;
        m_info = *info;
        m_haveHeader = true;
        m_offset += length;
        return Result::Header;
    }
    if (available < qsizetype(m_info.packetSize))
        return Result::NeedMore;
    *out = m_buffer.mid(m_offset, m_info.packetSize);
    m_offset += m_info.packetSize;
    if (m_offset > 256 * 1024) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    return Result::Packet;
}

} // namespace zuv::asf
