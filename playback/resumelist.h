#pragma once

#include <QString>

namespace zuv {

class RegistryStore;

// Positions of long files, kept as two parallel lists "1".."N" under the settings key's Names
// and Positions subkeys; N is the stored count.
class ResumeList {
public:
    ResumeList(RegistryStore &store, int count) : m_store(store), m_count(count) {}

    int count() const { return m_count; }
    QString name(int entry) const;
    // The stored position text of an entry (a decimal count of 100-ns units when well formed).
    QString position(int entry) const;
    // Entry whose file name (without folder) equals that of `path`; 0 when none.
    int find(const QString &path) const;
    // The entry's stored file name (without folder) equals that of `path`.
    bool matches(int entry, const QString &path) const;

    // Records the position of a file closed at `current_100ns` of `stop_100ns` when it is worth
    // resuming: past 10 s, in a file longer than 2000 s, and not at its end. Returns true when a
    // new entry was appended (the count then grew and was stored).
    bool record(const QString &path, qint64 current_100ns, qint64 stop_100ns);

    static bool worthResuming(qint64 current_100ns, qint64 stop_100ns);

private:
    RegistryStore &m_store;
    int m_count;
};

} // namespace zuv
