// Settings import (.reg files): what the import takes into the registry, the export writes out
// and a second import brings back.
#include "tools/regfile.h"
#include "fuzz/fuzzing.h"
#include "platform/registry.h"
#include "tools/settingstransfer.h"

#include <QFile>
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

// The writes the import makes of a file, as one batch.
bool apply(RegistryStore &store, const RegFileContents &contents) {
    RegistryStore::Batch batch(store);
    bool written = true;
    for (const RegFileContents::Key &key : contents.keys) {
        if (key.remove) {
            if (store.keyExists(Hive::CurrentUser, key.path))
                written = store.deleteKey(Hive::CurrentUser, key.path) && written;
            continue;
        }
        written = store.createKey(Hive::CurrentUser, key.path) && written;
        for (const RegFileContents::Value &value : key.values) {
            if (!value.remove)
                written = store.setValue(Hive::CurrentUser, key.path, value.value) && written;
            else if (store.value(Hive::CurrentUser, key.path, value.name))
                written = store.deleteValue(Hive::CurrentUser, key.path, value.name) && written;
        }
    }
    return written && batch.commit();
}

bool isTextType(RegType type) {
    return type == RegType::Sz || type == RegType::ExpandSz;
}

// The round trip holds for what the export writes in a form of its own: texts (compared as the
// text the program reads, either text type), four-byte numbers and binary data. Values of other
// types, and number data of another size, must come back under their names only. A text with no
// UTF-16 form (a lone surrogate) is not compared.
bool hasOwnForm(const RegValue &value) {
    if (isTextType(value.type))
        return decodeRegText(value.data).isValidUtf16();
    return value.type == RegType::Binary ||
           (value.type == RegType::Dword && value.data.size() == 4);
}

bool sameValue(const RegValue &before, const RegValue &after) {
    if (isTextType(before.type))
        return isTextType(after.type) && decodeRegText(before.data) == decodeRegText(after.data);
    return before.type == after.type && before.data == after.data;
}

// A line feed in a value's name or text is written as it is: the lines it makes are read as
// lines of their own, which can set other values or open other keys. Key names with blanks at
// their ends or with brackets do not come back under the same name. Either way only the export
// itself is checked.
bool comparable(const RegistryStore &store, const QString &root) {
    QStringList pending{root};
    while (!pending.isEmpty()) {
        const QString path = pending.takeLast();
        for (const RegValue &value : store.values(Hive::CurrentUser, path)) {
            if (value.name.contains(u'\n'))
                return false;
            if (isTextType(value.type) && decodeRegText(value.data).contains(u'\n'))
                return false;
        }
        for (const QString &child : store.subKeys(Hive::CurrentUser, path)) {
            if (child != child.trimmed() || child.contains(u'[') || child.contains(u']'))
                return false;
            pending.append(path + u'\\' + child);
        }
    }
    return true;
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
            if (hasOwnForm(values.at(i)))
                ZUV_FUZZ_CHECK(sameValue(values.at(i), back.at(i)),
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
    if (!apply(*imported, first))
        return 0;
    const QString root = SettingsTransfer::subtreePath(RegSubtree::Settings);
    const QString exportFile = fuzz::folder() + QStringLiteral("/export.reg");
    ZUV_FUZZ_CHECK(ExportKeyTree(*imported, Hive::CurrentUser, root, exportFile));
    if (!comparable(*imported, root))
        return 0;

    QFile file(exportFile);
    ZUV_FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    const QByteArray exported = file.readAll();
    const RegFileContents again = parseRegFile(exported);
    ZUV_FUZZ_CHECK(again.status == RegFileContents::Status::Ok);
    ZUV_FUZZ_CHECK(again.brokenLines.isEmpty(), QString::fromUtf8(exported));
    ZUV_FUZZ_CHECK(withinSettings(again));
    const std::unique_ptr<RegistryStore> reimported = RegistryStore::openInMemory();
    ZUV_FUZZ_CHECK(reimported != nullptr);
    ZUV_FUZZ_CHECK(apply(*reimported, again));
    compareTrees(*imported, *reimported, root);
    return 0;
}
