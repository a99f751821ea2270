// The MMSH client's side of a server's answer: the response head, the framed body cut into
// packets, the ASF header gathered from $H packets and parsed, then the data packets, in the
// order the source element takes them. The first input byte picks the part: 0 the whole answer,
// 1 an ASF header alone, 2 the address the user gave.
#include "fuzz/fuzzing.h"
#include "playback/mmsh.h"

using namespace zuv;

namespace {

void checkHeaderInfo(const mmsh::AsfHeaderInfo &info, const QByteArray &header) {
    ZUV_FUZZ_CHECK(info.packetSize > 0 && info.packetSize <= quint32(mmsh::kMaxChunkBody));
    ZUV_FUZZ_CHECK(!info.streams.isEmpty());
    for (qsizetype i = 0; i < info.streams.size(); ++i) {
        ZUV_FUZZ_CHECK(info.streams.at(i) >= 1 && info.streams.at(i) <= 127);
        ZUV_FUZZ_CHECK(info.streams.indexOf(info.streams.at(i)) == i);
    }
    ZUV_FUZZ_CHECK(info.headerLength > 0 && info.headerLength <= header.size());
}

void answer(const QByteArray &data) {
    const qsizetype end = mmsh::responseHeadEnd(data);
    if (end < 0 || !data.startsWith("HTTP/") || end > mmsh::kMaxResponseHead)
        return;
    const std::optional<mmsh::ResponseHead> head = mmsh::parseResponseHead(data.left(end));
    if (!head)
        return;
    ZUV_FUZZ_CHECK(head->status >= 100 && head->status <= 599);
    const QByteArray type = head->header("Content-Type");
    if (head->status != 200 || (!type.isEmpty() && !mmsh::isFramedContentType(type)))
        return;

    mmsh::ChunkReader reader;
    // In pieces, as a socket delivers them.
    const QByteArray body = data.mid(end);
    const qsizetype piece = 1 + body.size() % 97;
    qsizetype fed = 0;
    const auto next = [&](mmsh::Chunk *chunk) {
        for (;;) {
            const qsizetype before = reader.buffered();
            QString error;
            switch (reader.next(chunk, &error)) {
            case mmsh::ChunkReader::Result::Chunk:
                ZUV_FUZZ_CHECK(reader.buffered() < before);
                return true;
            case mmsh::ChunkReader::Result::Error:
                ZUV_FUZZ_CHECK(!error.isEmpty());
                return false;
            case mmsh::ChunkReader::Result::NeedMore:
                ZUV_FUZZ_CHECK(reader.buffered() == before);
                break;
            }
            if (fed == body.size())
                return false;
            const qsizetype count = qMin(piece, body.size() - fed);
            reader.append(body.constData() + fed, count);
            fed += count;
        }
    };

    QByteArray header;
    std::optional<qint64> length;
    std::optional<mmsh::AsfHeaderInfo> info;
    mmsh::Chunk chunk;
    while (!info) {
        if (!next(&chunk) || chunk.type == 'D' || chunk.type == 'E' || chunk.type == 'C')
            return;
        if (chunk.type != 'H')
            continue;
        header.append(chunk.payload);
        QString error;
        if (!length && header.size() >= 24 && !(length = mmsh::asfHeaderLength(header, &error)))
            return;
        if (length) {
            ZUV_FUZZ_CHECK(*length > 24 && *length <= mmsh::kMaxAsfHeader + mmsh::kDataObjectStart);
            if (header.size() >= *length) {
                header.truncate(*length);
                info = mmsh::parseAsfHeader(header, &error);
                if (!info)
                    return;
                checkHeaderInfo(*info, header);
            }
        }
    }
    while (next(&chunk)) {
        if (chunk.type == 'D') {
            if (chunk.payload.size() > qsizetype(info->packetSize))
                return;
            chunk.payload.append(QByteArray(info->packetSize - chunk.payload.size(), '\0'));
            ZUV_FUZZ_CHECK(chunk.payload.size() == qsizetype(info->packetSize));
        } else if (chunk.type == 'E' || chunk.type == 'C') {
            return;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::setUp();
    if (size == 0)
        return 0;
    const QByteArray rest = fuzz::bytesOf(data + 1, size - 1);
    QString error;
    switch (data[0] % 3) {
    case 0:
        answer(rest);
        break;
    case 1:
        if (const auto info = mmsh::parseAsfHeader(rest, &error))
            checkHeaderInfo(*info, rest);
        else
            ZUV_FUZZ_CHECK(!error.isEmpty());
        break;
    case 2:
        if (const auto address = mmsh::parseAddress(QString::fromUtf8(rest), &error)) {
            ZUV_FUZZ_CHECK(!address->host.isEmpty() && address->port > 0);
            ZUV_FUZZ_CHECK(address->target.startsWith('/'));
            // The request is built from the address: nothing in it may end the head early.
            const QByteArray request = mmsh::describeRequest(*address, mmsh::newClientGuid(), 1);
            const qsizetype lineEnds = request.count("\r\n");
            ZUV_FUZZ_CHECK(request.indexOf("\r\n\r\n") == request.size() - 4 &&
                               request.count('\r') == lineEnds && request.count('\n') == lineEnds,
                           QString::fromLatin1(request));
        } else {
            ZUV_FUZZ_CHECK(!error.isEmpty());
        }
        break;
    }
    return 0;
}
