#include "playback/mmsh.h"

#include "model/asfguids.h"

#include <QUrl>
#include <QUuid>
#include <QtEndian>

#include <array>

namespace zuv::mmsh {

namespace {

constexpr quint16 kDefaultPort = 80;
// Identifies us as a Windows Media client; servers choose the framed answer by it.
constexpr const char *kUserAgent = "NSPlayer/7.10.0.3059";

using asf::isGuid;
using asf::kExtendedStreamPropertiesObject;
using asf::kFilePropertiesObject;
using asf::kHeaderExtensionObject;
using asf::kHeaderObject;
using asf::kStreamPropertiesObject;

constexpr int kObjectHeaderSize = 24; // GUID and 64-bit size
constexpr int kHeaderObjectFixedSize = 30;
constexpr int kHeaderExtensionFixedSize = 46;
constexpr int kFilePropertiesSize = 104;
constexpr int kStreamNumberOffset = 72; // in both kinds of stream properties object

template <typename T> T readLE(const QByteArray &data, qsizetype offset) {
    return qFromLittleEndian<T>(data.constData() + offset);
}

bool fail(QString *error, const QString &text) {
    if (error)
        *error = text;
    return false;
}

void appendLE16(QByteArray &out, quint16 value) {
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

void appendLE32(QByteArray &out, quint32 value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
}

bool carriesDataPacket(char type) {
    return type == 'H' || type == 'D' || type == 'M';
}

bool carriesReason(char type) {
    return type == 'E' || type == 'C';
}

bool isKnownType(char type) {
    return carriesDataPacket(type) || carriesReason(type) || type == 'F' || type == 'P' ||
           type == 'T';
}

QByteArray commonRequestHead(const Address &address, const QByteArray &clientGuid,
                             const QByteArray &pragma) {
    QByteArray request = "GET " + address.target + " HTTP/1.0\r\n";
    request += "Accept: */*\r\n";
    request += QByteArray("User-Agent: ") + kUserAgent + "\r\n";
    request += "Host: " + address.hostHeader() + "\r\n";
    request += "Pragma: " + pragma + "\r\n";
    request += "Pragma: xClientGUID=" + clientGuid + "\r\n";
    return request;
}

// Walks the objects of [begin, end) and hands each one's offset and size to `visit`.
template <typename Visit>
bool forEachObject(const QByteArray &header, qsizetype begin, qsizetype end, QString *error,
                   Visit visit) {
    qsizetype offset = begin;
    while (offset + kObjectHeaderSize <= end) {
        const quint64 size = readLE<quint64>(header, offset + 16);
        if (size < quint64(kObjectHeaderSize) || size > quint64(end - offset))
            return fail(error, QStringLiteral("an object of the ASF header has a bad size"));
        if (!visit(offset, qsizetype(size)))
            return false;
        offset += qsizetype(size);
    }
    return true;
}

} // namespace

QByteArray Address::hostHeader() const {
    if (host.contains(QLatin1Char(':'))) // an IPv6 literal
        return '[' + host.toLatin1() + "]:" + QByteArray::number(port);
    const QByteArray ace = QUrl::toAce(host);
    return (ace.isEmpty() ? host.toLatin1() : ace) + ':' + QByteArray::number(port);
}

bool isMmshScheme(const QString &scheme) {
    return scheme.compare(QLatin1String("mms"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("mmsh"), Qt::CaseInsensitive) == 0;
}

std::optional<Address> parseAddress(const QString &url, QString *error) {
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || !isMmshScheme(parsed.scheme())) {
        fail(error, QStringLiteral("\"%1\" is not an mms:// or mmsh:// address").arg(url));
        return std::nullopt;
    }
    Address address;
    address.host = parsed.host();
    if (address.host.isEmpty()) {
        fail(error, QStringLiteral("\"%1\" names no server").arg(url));
        return std::nullopt;
    }
    const int port = parsed.port(kDefaultPort);
    if (port <= 0 || port > 0xFFFF) {
        fail(error, QStringLiteral("\"%1\" has no usable port").arg(url));
        return std::nullopt;
    }
    address.port = quint16(port);
    address.target = parsed.path(QUrl::FullyEncoded).toLatin1();
    if (address.target.isEmpty())
        address.target = "/";
    if (parsed.hasQuery())
        address.target += '?' + parsed.query(QUrl::FullyEncoded).toLatin1();
    return address;
}

QByteArray newClientGuid() {
    return QUuid::createUuid().toByteArray(QUuid::WithBraces);
}

QByteArray describeRequest(const Address &address, const QByteArray &clientGuid,
                           quint32 requestContext) {
    QByteArray request = commonRequestHead(
        address, clientGuid,
        "no-cache,rate=1.000000,stream-time=0,stream-offset=0:0,request-context=" +
            QByteArray::number(requestContext) + ",max-duration=0");
    request += "Connection: Close\r\n\r\n";
    return request;
}

QByteArray playRequest(const Address &address, const QByteArray &clientGuid, quint32 requestContext,
                       const QList<int> &streams) {
    QByteArray request = commonRequestHead(
        address, clientGuid,
        "no-cache,rate=1.000000,stream-time=0,stream-offset=4294967295:4294967295,"
        "request-context=" +
            QByteArray::number(requestContext) + ",max-duration=0");
    request += "Pragma: xPlayStrm=1\r\n";
    request += "Pragma: stream-switch-count=" + QByteArray::number(streams.size()) + "\r\n";
    QByteArray entries;
    for (const int stream : streams) {
        if (!entries.isEmpty())
            entries += ' ';
        entries += "ffff:" + QByteArray::number(stream, 16) + ":0";
    }
    // The entries must be alone on their Pragma header.
    request += "Pragma: stream-switch-entry=" + entries + "\r\n";
    request += "Connection: Close\r\n\r\n";
    return request;
}

QByteArray ResponseHead::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

qsizetype responseHeadEnd(const QByteArray &data) {
    const qsizetype end = data.indexOf("\r\n\r\n");
    return end < 0 ? -1 : end + 4;
}

std::optional<ResponseHead> parseResponseHead(const QByteArray &head) {
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return std::nullopt;
    const QByteArray statusLine = lines.first().trimmed();
    // "HTTP/1.x NNN reason"
    if (!statusLine.startsWith("HTTP/1.") || statusLine.size() < 12 || statusLine.at(8) != ' ')
        return std::nullopt;
    bool ok = false;
    ResponseHead result;
    result.status = statusLine.mid(9, 3).toInt(&ok);
    if (!ok || result.status < 100 || result.status > 599)
        return std::nullopt;
    result.reason = statusLine.mid(13).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return std::nullopt;
        result.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return result;
}

bool isFramedContentType(const QByteArray &contentType) {
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return type == "application/vnd.ms.wms-hdr.asfv1" || type == "application/x-mms-framed";
}

BodyFraming bodyFraming(const QByteArray &contentType, const QByteArray &bodyStart) {
    if (contentType.isEmpty() || isFramedContentType(contentType))
        return BodyFraming::Framed;
    if (bodyStart.size() < 2)
        return BodyFraming::Undecided;
    // The high bit of the framing byte only says whether the next packet follows at once.
    return (quint8(bodyStart.at(0)) & 0x7F) == 0x24 && bodyStart.at(1) == 'H'
               ? BodyFraming::Framed
               : BodyFraming::NotFramed;
}

QByteArray encodeChunk(const Chunk &chunk) {
    QByteArray body;
    if (carriesDataPacket(chunk.type)) {
        appendLE32(body, chunk.locationId);
        body.append(char(chunk.incarnation));
        body.append(char(chunk.afFlags));
        appendLE16(body, quint16(kDataPacketHeaderSize + chunk.payload.size()));
        body.append(chunk.payload);
    } else if (carriesReason(chunk.type)) {
        appendLE32(body, chunk.reason);
        body.append(chunk.payload);
    } else {
        body = chunk.payload;
    }
    QByteArray out;
    out.append('$');
    out.append(chunk.type);
    appendLE16(out, quint16(body.size()));
    out.append(body);
    return out;
}

ChunkReader::Result ChunkReader::next(Chunk *chunk, QString *error) {
    if (buffered() < kFramingHeaderSize)
        return Result::NeedMore;
    const char *start = m_buffer.constData() + m_offset;
    // The high bit of the first byte only says whether the next packet follows at once.
    if ((quint8(start[0]) & 0x7F) != 0x24) {
        fail(error, QStringLiteral("the stream is not framed as Windows Media HTTP streaming"));
        return Result::Error;
    }
    const char type = start[1];
    if (!isKnownType(type)) {
        fail(error, QStringLiteral("unknown packet type 0x%1 in the stream")
                        .arg(quint8(type), 2, 16, QLatin1Char('0')));
        return Result::Error;
    }
    const quint16 length = qFromLittleEndian<quint16>(start + 2);
    if ((carriesDataPacket(type) && length < kDataPacketHeaderSize) ||
        (carriesReason(type) && length < 4)) {
        fail(error, QStringLiteral("a $%1 packet is too short").arg(QLatin1Char(type)));
        return Result::Error;
    }
    if (buffered() < kFramingHeaderSize + length)
        return Result::NeedMore;

    const QByteArray body(start + kFramingHeaderSize, length);
    Chunk result;
    result.type = type;
    if (carriesDataPacket(type)) {
        result.locationId = readLE<quint32>(body, 0);
        result.incarnation = quint8(body.at(4));
        result.afFlags = quint8(body.at(5));
        result.payload = body.mid(kDataPacketHeaderSize);
    } else if (carriesReason(type)) {
        result.reason = readLE<quint32>(body, 0);
        result.payload = body.mid(4);
    } else {
        result.payload = body;
    }
    m_offset += kFramingHeaderSize + length;
    // Drop what was consumed once it is worth the copy.
    if (m_offset > 64 * 1024 && m_offset * 2 > m_buffer.size()) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    *chunk = std::move(result);
    return Result::Chunk;
}

std::optional<qint64> asfHeaderLength(const QByteArray &prefix, QString *error) {
    if (prefix.size() < kObjectHeaderSize || !isGuid(prefix, 0, kHeaderObject)) {
        fail(error, QStringLiteral("the stream does not start with an ASF header"));
        return std::nullopt;
    }
    const quint64 size = readLE<quint64>(prefix, 16);
    if (size < quint64(kHeaderObjectFixedSize) || size > quint64(kMaxAsfHeader)) {
        fail(error, QStringLiteral("the ASF header has a bad size (%1)").arg(size));
        return std::nullopt;
    }
    return qint64(size) + kDataObjectStart;
}

std::optional<AsfHeaderInfo> parseAsfHeader(const QByteArray &header, QString *error) {
    const std::optional<qint64> length = asfHeaderLength(header, error);
    if (!length)
        return std::nullopt;
    if (header.size() < *length) {
        fail(error, QStringLiteral("the ASF header is incomplete"));
        return std::nullopt;
    }
    AsfHeaderInfo info;
    info.headerLength = *length;
    const qsizetype headerEnd = qsizetype(*length) - kDataObjectStart;
    bool haveFileProperties = false;

    const auto noteStream = [&info](const QByteArray &data, qsizetype offset) {
        const int number = readLE<quint16>(data, offset + kStreamNumberOffset) & 0x7F;
        if (number > 0 && !info.streams.contains(number))
            info.streams.append(number);
    };
    const auto visitExtension = [&](qsizetype offset, qsizetype size) {
        if (isGuid(header, offset, kExtendedStreamPropertiesObject) &&
            size >= kStreamNumberOffset + 2)
            noteStream(header, offset);
        return true;
    };
    info.declaredObjects = readLE<quint32>(header, kObjectHeaderSize);
    const auto visitTop = [&](qsizetype offset, qsizetype size) {
        ++info.objects;
        if (isGuid(header, offset, kFilePropertiesObject)) {
            if (size < kFilePropertiesSize)
                return fail(error, QStringLiteral("the ASF file properties are too short"));
            info.broadcast = (readLE<quint32>(header, offset + 88) & 1) != 0;
            const quint32 minimum = readLE<quint32>(header, offset + 92);
            const quint32 maximum = readLE<quint32>(header, offset + 96);
            if (minimum != maximum || minimum == 0 || minimum > quint32(kMaxChunkBody))
                return fail(error, QStringLiteral("the ASF packet size (%1..%2) cannot be "
                                                  "streamed")
                                       .arg(minimum)
                                       .arg(maximum));
            info.packetSize = minimum;
            haveFileProperties = true;
        } else if (isGuid(header, offset, kStreamPropertiesObject)) {
            if (size < kStreamNumberOffset + 2)
                return fail(error, QStringLiteral("an ASF stream description is too short"));
            noteStream(header, offset);
        } else if (isGuid(header, offset, kHeaderExtensionObject) &&
                   size >= kHeaderExtensionFixedSize) {
            const quint32 dataSize = readLE<quint32>(header, offset + 42);
            if (dataSize > quint32(size - kHeaderExtensionFixedSize))
                return fail(error, QStringLiteral("the ASF header extension has a bad size"));
            const qsizetype begin = offset + kHeaderExtensionFixedSize;
            return forEachObject(header, begin, begin + qsizetype(dataSize), error, visitExtension);
        }
        return true;
    };
    if (!forEachObject(header, kHeaderObjectFixedSize, headerEnd, error, visitTop))
        return std::nullopt;
    if (!haveFileProperties) {
        fail(error, QStringLiteral("the ASF header has no file properties"));
        return std::nullopt;
    }
    if (info.streams.isEmpty()) {
        fail(error, QStringLiteral("the ASF header describes no stream"));
        return std::nullopt;
    }
    return info;
}

bool correctObjectCount(QByteArray *header, const AsfHeaderInfo &info) {
    if (info.declaredObjects == info.objects || header->size() < kHeaderObjectFixedSize)
        return false;
    qToLittleEndian<quint32>(info.objects, header->data() + kObjectHeaderSize);
    return true;
}

} // namespace zuv::mmsh
