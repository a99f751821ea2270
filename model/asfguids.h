#pragma once

#include <QByteArray>

#include <array>
#include <cstddef>

// The ASF objects that both the stream client and the broadcast server look for.
namespace zuv::asf {

using Guid = std::array<quint8, 16>;

// An ASF GUID as it lies in the file: the first three groups little-endian.
constexpr Guid guid(quint32 a, quint16 b, quint16 c, std::array<quint8, 8> d) {
    return {quint8(a),
            quint8(a >> 8),
            quint8(a >> 16),
            quint8(a >> 24),
            quint8(b),
            quint8(b >> 8),
            quint8(c),
            quint8(c >> 8),
            d[0],
            d[1],
            d[2],
            d[3],
            d[4],
            d[5],
            d[6],
            d[7]};
}

inline constexpr Guid kHeaderObject =
    guid(0x75B22630, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
inline constexpr Guid kFilePropertiesObject =
    guid(0x8CABDCA1, 0xA947, 0x11CF, {0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});
inline constexpr Guid kStreamPropertiesObject =
    guid(0xB7DC0791, 0xA9B7, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});
inline constexpr Guid kHeaderExtensionObject =
    guid(0x5FBF03B5, 0xA92E, 0x11CF, {0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});
inline constexpr Guid kExtendedStreamPropertiesObject =
    guid(0x14E6A5CB, 0xC672, 0x4332, {0x83, 0x99, 0xA9, 0x69, 0x52, 0x06, 0x5B, 0x5A});
inline constexpr Guid kVideoMedia =
    guid(0xBC19EFC0, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B});

// True when the 16 bytes at offset are that GUID.
inline bool isGuid(const QByteArray &data, qsizetype offset, const Guid &id) {
    if (offset < 0 || offset + 16 > data.size())
        return false;
    for (std::size_t i = 0; i < id.size(); ++i)
        if (quint8(data.at(offset + qsizetype(i))) != id[i])
            return false;
    return true;
}

} // namespace zuv::asf
