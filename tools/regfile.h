#pragma once

#include "platform/registry.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace zuv {

// Writes the key and its whole subtree as REGEDIT4 text (CR LF line ends, UTF-8): the key line,
// the key's values in the registry's order, then each subkey in the registry's order, depth
// first. Keys are read without being created; a missing key gives its key line and no values.
// A trailing "\" of the key path is dropped. False when the file cannot be written.
// parseRegFile and applyRegFile give back every key and value it wrote: a text that a quoted
// string cannot hold goes out as hex(1), and every type other than REG_SZ, REG_DWORD and
// REG_BINARY as hex(N), as the registry editor writes them. The one loss: data of a text type
// that is not UTF-16 text (an odd byte count, a lone surrogate) has no REGEDIT4 form.
bool ExportKeyTree(const RegistryStore &store, Hive root, const QString &keyPath,
                   const QString &fileName);
// The same text, kept in memory.
QByteArray regeditText(const RegistryStore &store, Hive root, const QString &keyPath);

// The text of one value line as ExportKeyTree writes it, without the line end.
QString regeditValueLine(const RegValue &value);

// What a registry file (REGEDIT4, or "Windows Registry Editor Version 5.00") asks for.
struct RegFileContents {
    struct Value {
        QString name;        // empty: the default value ("@")
        bool remove = false; // "name"=-
        RegValue value;
    };
    struct Key {
        QString rootName; // as written: HKEY_CURRENT_USER...
        QString path;     // below the root, "\"-separated, without empty parts
        bool remove = false;
        QList<Value> values;
    };

    enum class Status { Ok, Unreadable, NotARegistryFile };
    Status status = Status::Ok;
    QList<Key> keys;
    QList<int> brokenLines; // 1-based numbers of lines that were skipped
};

// Reads the file's text. Broken lines are skipped and listed; nothing is written anywhere.
RegFileContents parseRegFile(const QByteArray &bytes);

// Writes what the file asks for under `root`, whatever root names its key lines carry (the
// caller has checked them): keys removed or created, values removed or set, in the file's
// order and as one transaction. False, with nothing written, when a write fails.
bool applyRegFile(RegistryStore &store, Hive root, const RegFileContents &contents);

} // namespace zuv
