// Language packs (lang.pak): the declared languages and each one's section.
#include "tools/languagepack.h"
#include "fuzz/fuzzing.h"

using namespace zuv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::setUp();
    const QString pak = fuzz::writeFile(QStringLiteral("lang.pak"), fuzz::bytesOf(data, size));
    QString refusal;
    const QStringList names = readLanguageNames(pak, &refusal);
    // The Language menu is built from these: a corrupt count must not make it endless.
    ZUV_FUZZ_CHECK(names.size() <= 1000);
    ZUV_FUZZ_CHECK(refusal.isEmpty() || names.isEmpty());
    // Each name read again is the same section; a few of them are enough.
    QStringList distinct = names;
    distinct.removeDuplicates();
    for (const QString &name : distinct.mid(0, 16)) {
        const std::optional<LanguageSection> section = readLanguageSection(pak, name);
        ZUV_FUZZ_CHECK(section.has_value());
        for (const LanguageEntry &entry : languageEntries()) {
            const QString text = section->text(entry.key);
            ZUV_FUZZ_CHECK(text.size() <= 2047);
        }
    }
    return 0;
}
