#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The parts of an ASF stream that serving it needs: the header's packet size and streams, where a
// key frame starts, and the muxer's byte stream cut into the header and whole packets.
namespace zuv::asf {

inline constexpr int kDataObjectStart = 50;

struct HeaderInfo {
    quint32 packetSize = 0;
    QList<int> streams;  // stream numbers in header order
    int videoStream = 0; // 0: no video stream
};

// `header` is the header object followed by the 50-byte start of the data object.
std::optional<HeaderInfo> parseHeader(const QByteArray &header, QString *error);

// What the header declares of one stream: its data bitrate and the buffer window of its leaky
// bucket.
struct StreamRate {
    int stream = 0;
    quint32 bitrate = 0; // bit/s
    quint32 bufferWindow_ms = 0;
};

// Writes the rates into the extended stream properties of their streams (data bitrate and
// alternate data bitrate, buffer sizes) and their sum into the file properties' maximum bitrate;
// the muxer leaves video at 0. False, with `header` unchanged, when it is no ASF header or a
// stream has no extended stream properties.
bool declareRates(QByteArray &header, const QList<StreamRate> &rates, QString *error);

// True when the packet holds the first payload of a key frame of `videoStream` (of any stream
// when it is 0). A packet that does not parse starts nothing.
bool startsKeyFrame(const QByteArray &packet, int videoStream);

// Cuts the muxer's output into the header and fixed-size packets, whatever its buffers were.
class StreamSplitter {
public:
    enum class Result { NeedMore, Header, Packet, Error };

    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    Result next(QByteArray *out, QString *error);
    const HeaderInfo &info() const { return m_info; }

private:
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    bool m_haveHeader = false;
    HeaderInfo m_info;
};

} // namespace zuv::asf
