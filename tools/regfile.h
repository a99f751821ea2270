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
bool ExportKeyTree(const RegistryStore &store, Hive root, const QString &keyPath,
                   const QString &fileName);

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

} // namespace zuv
