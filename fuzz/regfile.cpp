// Settings import (.reg files): what the import takes into the registry, the export writes out
// and a second import brings back, key for key and value for value.
#include "tools/regfile.h"
#include "fuzz/fuzzing.h"
#include "platform/registry.h"
#include "tools/settingstransfer.h"

#include <QStringList>

using namespace zuv;
using namespace Qt::StringLiterals;

namespace {

QStringList pathParts(const QString &path) {
    return path.split(u'\\', Qt::SkipEmptyParts);
}

// The import refuses a file with any key outside the settings' subtree.
bool withinSettings(const RegFileContents &contents) {
    const QStringList subtree = pathParts(SettingsTransfer::subtreePath(RegSubtree::Settings));
    for (const RegFileContents::Key &key : contents.keys) {
        if (key.rootName.compare(hiveName(Hive::CurrentUser), Qt::CaseInsensitive) != 0)
            return false;
        const QStringList parts = pathParts(key.path);
        if (parts.size() < subtree.size())
            return false;
        for (qsizetype i = 0; i < subtree.size(); ++i)
            if (parts.at(i).compare(subtree.at(i), Qt::CaseInsensitive) != 0)
                return false;
    }
    return true;
}

bool isTextType(RegType type) {
    return type == RegType::Sz || type == RegType::ExpandSz || type == RegType::MultiSz;
}

// The export's one loss: text data that is not UTF-16 text (an odd byte count, a lone surrogate)
// has no REGEDIT4 form, so only its name is compared. Everything else comes back as it was.
bool hasForm(const RegValue &value) {
    if (!isTextType(value.type))
        return true;
    if (value.data.size() % 2 != 0)
        return false;
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(value.data.constData()),
                              value.data.size() / 2)
        .isValidUtf16();
}

QStringList valueNames(const QList<RegValue> &values) {
    QStringList names;
    for (const RegValue &value : values)
        names.append(value.name);
    return names;
}

void compareTrees(const RegistryStore &before, const RegistryStore &after, const QString &root) {
    QStringList pending{root};
    while (!pending.isEmpty()) {
        const QString path = pending.takeLast();
        const QList<RegValue> values = before.values(Hive::CurrentUser, path);
        const QList<RegValue> back = after.values(Hive::CurrentUser, path);
        ZUV_FUZZ_CHECK(valueNames(values) == valueNames(back),
                       path + u": "_s + valueNames(values).join(u'|') + u" became "_s +
                           valueNames(back).join(u'|'));
        for (qsizetype i = 0; i < values.size(); ++i)
            if (hasForm(values.at(i)))
                ZUV_FUZZ_CHECK(values.at(i).type == back.at(i).type &&
                                   values.at(i).data == back.at(i).data,
                               path + u": value \""_s + values.at(i).name + u"\" type "_s +
                                   QString::number(quint32(values.at(i).type)) + u" data "_s +
                                   QString::fromLatin1(values.at(i).data.toHex()) + u" became "_s +
                                   QString::number(quint32(back.at(i).type)) + u" data "_s +
                                   QString::fromLatin1(back.at(i).data.toHex()));
        const QStringList children = before.subKeys(Hive::CurrentUser, path);
        ZUV_FUZZ_CHECK(children == after.subKeys(Hive::CurrentUser, path),
                       path + u": "_s + children.join(u'|') + u" became "_s +
                           after.subKeys(Hive::CurrentUser, path).join(u'|'));
        for (const QString &child : children)
            pending.append(path + u'\\' + child);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::setUp();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const RegFileContents first = parseRegFile(bytes);
    const qsizetype lineCount = bytes.count('\n') + 1;
    int previous = 0;
    for (const int line : first.brokenLines) {
        ZUV_FUZZ_CHECK(line > previous && line <= lineCount);
        previous = line;
    }
    if (first.status != RegFileContents::Status::Ok || !withinSettings(first))
        return 0;

    const std::unique_ptr<RegistryStore> imported = RegistryStore::openInMemory();
    ZUV_FUZZ_CHECK(imported != nullptr);
    if (!applyRegFile(*imported, Hive::CurrentUser, first))
        return 0;
    // What ExportKeyTree writes to the file.
    const QString root = SettingsTransfer::subtreePath(RegSubtree::Settings);
    const QByteArray exported = regeditText(*imported, Hive::CurrentUser, root);
    const RegFileContents again = parseRegFile(exported);
    ZUV_FUZZ_CHECK(again.status == RegFileContents::Status::Ok);
    ZUV_FUZZ_CHECK(again.brokenLines.isEmpty(), QString::fromUtf8(exported));
    ZUV_FUZZ_CHECK(withinSettings(again), QString::fromUtf8(exported));
    const std::unique_ptr<RegistryStore> reimported = RegistryStore::openInMemory();
    ZUV_FUZZ_CHECK(reimported != nullptr);
    ZUV_FUZZ_CHECK(applyRegFile(*reimported, Hive::CurrentUser, again));
    compareTrees(*imported, *reimported, root);
    return 0;
}
