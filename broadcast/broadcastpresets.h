#pragma once

#include "broadcast/streamrelay.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace zuv {

class DataProtector;

// One named set of the broadcast options, as the presets file keeps it.
struct BroadcastPreset {
    QString name;
    bool callvoteMode = false;
    bool remoteChangeAllowed = false; // the inverse of "Deny remote channel changing"
    bool saveCopy = false;
    int codec = 0;
    int inputRes = 3; // index in the size list
    bool useDeinterlace = false;
    bool preview = true;
    int outputRes = 3;
    QString videoKbps;
    QString audioKbps;
    QString fps;
    QString port;
    QString maxUsers;
    QString password; // clear text in memory, protected in the file
    QString localFile;
    QString chatPort;
    // Fields of our own after the 17: a reader that knows only those ignores them.
    RelaySettings relay; // the key protected in the file

    bool operator==(const BroadcastPreset &) const = default;
};

// The presets table and its file: the client-data-set XML data packet with the 17 fields (and the
// relay's after them). A file in any other form (the binary data packet included) is reported and
// never written over.
class BroadcastPresets {
public:
    explicit BroadcastPresets(const DataProtector *protector = nullptr) : m_protector(protector) {}

    // Reads the file when it exists; false with *error when it exists and cannot be read, after
    // which the table is empty and writing it is refused.
    bool open(const QString &path, QString *error);
    QString path() const { return m_path; }
    // Why the file could not be read; empty when it could (or did not exist).
    QString readError() const { return m_readError; }

    const QList<BroadcastPreset> &records() const { return m_records; }
    int current() const { return m_current; }
    void setCurrent(int index);
    const BroadcastPreset *currentRecord() const;

    // "New": a record at the end, made current, and the file written.
    bool append(const BroadcastPreset &preset, QString *error);
    // "Save": the fields of `preset` (its name aside) into the current record, and the file.
    bool saveCurrent(const BroadcastPreset &preset, QString *error);
    // Reach the file with the next write, or at close.
    void renameCurrent(const QString &name);
    void removeCurrent();
    bool changed() const { return m_changed; }
    // The end of the run: pending renames and removals are written when the file existed when
    // it was opened.
    bool close(QString *error);

    QByteArray toDataPacket() const;
    // nullopt with *error when the bytes are not an XML data packet with the presets' fields.
    std::optional<QList<BroadcastPreset>> fromDataPacket(const QByteArray &bytes,
                                                         QString *error) const;

private:
    bool write(QString *error);

    const DataProtector *m_protector;
    QString m_path;
    QString m_readError;
    bool m_existedAtOpen = false;
    QList<BroadcastPreset> m_records;
    int m_current = -1;
    bool m_changed = false;
};

} // namespace zuv
