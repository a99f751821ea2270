#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The Windows Media HTTP streaming protocol (MMSH): requests, the framed response body and the
// parts of the ASF header a client needs to ask for and rebuild the stream. Pure logic: the
// network side lives in the source element.
namespace zuv::mmsh {

// Where to connect and what to ask for. mms:// addresses are spoken to as MMSH on the same host
// and port, as common players do; without a port both schemes use the HTTP port.
struct Address {
    QString host;
    quint16 port = 80;
    QByteArray target; // request target: path and query, percent-encoded, starting with '/'

    QByteArray hostHeader() const;
};

// True for the schemes this client speaks (mms, mmsh), in any letter case.
bool isMmshScheme(const QString &scheme);
std::optional<Address> parseAddress(const QString &url, QString *error);

// A client GUID as the Pragma header carries it: "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
QByteArray newClientGuid();

QByteArray describeRequest(const Address &address, const QByteArray &clientGuid,
                           quint32 requestContext);
// Asks for every stream in `streams` at full quality.
QByteArray playRequest(const Address &address, const QByteArray &clientGuid, quint32 requestContext,
                       const QList<int> &streams);

// Enough for any real server's answer; more is not an HTTP head.
inline constexpr int kMaxResponseHead = 16 * 1024;

struct ResponseHead {
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;

    // The first header of that name (compared without regard to case); empty when absent.
    QByteArray header(const QByteArray &name) const;
};

// The bytes up to and including the blank line. Null when it is not an HTTP/1.x status head.
std::optional<ResponseHead> parseResponseHead(const QByteArray &head);
// The index just past the blank line that ends the head in `data`, or -1 while it is not there.
qsizetype responseHeadEnd(const QByteArray &data);

// Content types of a framed MMSH body (the header for a describe, the stream for a play).
bool isFramedContentType(const QByteArray &contentType);

// Whether an answer's body is framed: by its content type, or by a body that starts with a $H
// packet (VLC's server calls its framed answer application/octet-stream). An answer without a
// content type counts as framed. Undecided while the body's first two bytes have not arrived.
enum class BodyFraming { Framed, NotFramed, Undecided };
BodyFraming bodyFraming(const QByteArray &contentType, const QByteArray &bodyStart);

// One packet of the framed body. $H, $D and $M carry an MMS data packet (location, incarnation,
// flags, then the payload); $E and $C carry a reason code.
struct Chunk {
    char type = 0; // 'H', 'D', 'E', 'C', 'M', 'F', 'P' or 'T'
    quint32 locationId = 0;
    quint8 incarnation = 0;
    quint8 afFlags = 0;
    quint32 reason = 0;
    QByteArray payload;
};

inline constexpr int kFramingHeaderSize = 4;
inline constexpr int kDataPacketHeaderSize = 8;
inline constexpr int kMaxChunkBody = 0xFFFF;

// The whole packet as a server sends it.
QByteArray encodeChunk(const Chunk &chunk);

// Cuts a byte stream into chunks. Garbage (a wrong framing byte, an unknown packet type, a
// length too short for its type) is an error from which it does not recover.
class ChunkReader {
public:
    enum class Result { NeedMore, Chunk, Error };

    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    void append(const char *bytes, qsizetype size) { m_buffer.append(bytes, size); }
    Result next(Chunk *chunk, QString *error);
    qsizetype buffered() const { return m_buffer.size() - m_offset; }

private:
    QByteArray m_buffer;
    qsizetype m_offset = 0;
};

// What the client needs from the ASF header.
struct AsfHeaderInfo {
    quint32 packetSize = 0;  // every data packet is padded to this
    QList<int> streams;      // stream numbers, in header order
    qint64 headerLength = 0; // Header Object plus the 50-byte start of the Data Object
    bool broadcast = false;
    quint32 declaredObjects = 0; // the Header Object's count of the objects it holds
    quint32 objects = 0;         // the objects it does hold
};

// A header larger than this is not one a client should hold in memory.
inline constexpr qint64 kMaxAsfHeader = 8 * 1024 * 1024;
inline constexpr int kDataObjectStart = 50;

// The total header length (header object plus data object start) once the first 24 bytes have
// arrived; null with *error when they are not an ASF header object or the size is absurd.
std::optional<qint64> asfHeaderLength(const QByteArray &prefix, QString *error);
std::optional<AsfHeaderInfo> parseAsfHeader(const QByteArray &header, QString *error);
// VLC's server declares one object more than its header holds, and asfdemux then reads on into
// the data. Sets the count to the objects there are; true when it was wrong.
bool correctObjectCount(QByteArray *header, const AsfHeaderInfo &info);

} // namespace zuv::mmsh
