// The broadcast presets (bcast_presets.apr): the records read, and the file written from them
// read back, protected passwords included.
#include "broadcast/broadcastpresets.h"
#include "fuzz/fuzzing.h"
#include "platform/dataprotection.h"

#include <QDir>

using namespace zuv;

namespace {

QString configFolder() {
    const QString config = fuzz::folder() + QStringLiteral("/config");
    QDir().mkpath(config);
    return config;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::setUp();
    static const DataProtector protector(configFolder());
    ZUV_FUZZ_CHECK(protector.isReady(), protector.errorString());
    const QString path =
        fuzz::writeFile(QStringLiteral("bcast_presets.apr"), fuzz::bytesOf(data, size));
    BroadcastPresets presets(&protector);
    QString error;
    if (!presets.open(path, &error)) {
        ZUV_FUZZ_CHECK(!error.isEmpty());
        ZUV_FUZZ_CHECK(presets.records().isEmpty());
        return 0;
    }
    const QByteArray written = presets.toDataPacket();
    const auto again = presets.fromDataPacket(written, &error);
    ZUV_FUZZ_CHECK(again.has_value(), error + u'\n' + QString::fromUtf8(written));
    ZUV_FUZZ_CHECK(*again == presets.records(), QString::fromUtf8(written));
    return 0;
}
