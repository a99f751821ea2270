// Playlist files (.apl): the lines read, and the file the editor saves from them read back.
#include "playback/playlist.h"
#include "fuzz/fuzzing.h"

#include <QStringDecoder>

using namespace zuv;

namespace {

bool isUtf8(const QByteArray &line) {
    QStringDecoder decode(QStringConverter::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(line);
    return !decode.hasError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::setUp();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString path = fuzz::writeFile(QStringLiteral("list.apl"), bytes);
    QStringList lines;
    QString error;
    ZUV_FUZZ_CHECK(apl::read(path, &lines, &error), error);
    ZUV_FUZZ_CHECK(lines.size() <= bytes.count('\n') + 1);

    const QString saved = fuzz::folder() + QStringLiteral("/saved.apl");
    ZUV_FUZZ_CHECK(apl::write(saved, lines, &error), error);
    QStringList again;
    ZUV_FUZZ_CHECK(apl::read(saved, &again, &error), error);
    ZUV_FUZZ_CHECK(again.size() == lines.size());
    // Names that are UTF-8 come back as they were read.
    const QList<QByteArray> raw = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (isUtf8(raw.at(i)))
            ZUV_FUZZ_CHECK(again.at(i) == lines.at(i), lines.at(i));
    return 0;
}
