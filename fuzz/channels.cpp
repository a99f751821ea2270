// The channel table (channels.xml): the records read, and the file written from them read back.
#include "capture/channeltable.h"
#include "fuzz/fuzzing.h"

using namespace zuv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::setUp();
    QString error;
    const auto records = ChannelTable::fromXml(fuzz::bytesOf(data, size), &error);
    if (!records) {
        ZUV_FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    const QByteArray written = ChannelTable::toXml(*records);
    const auto again = ChannelTable::fromXml(written, &error);
    ZUV_FUZZ_CHECK(again.has_value(), error + u'\n' + QString::fromUtf8(written));
    ZUV_FUZZ_CHECK(*again == *records, QString::fromUtf8(written));
    return 0;
}
