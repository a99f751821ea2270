/*
 * Stores where long files were left, one name and one position under the same entry number.
 * record() filters out positions not worth keeping, then find() decides between overwriting an
 * entry and appending one. Entries are compared by bare file name, case-sensitively, so files of
 * the same name in different folders share an entry. The count in memory bounds the search and is
 * stored again whenever an entry is added.
 */
#include "playback/resumelist.h"

#include "model/program.h"
#include "platform/registry.h"

#include <QFileInfo>

namespace zuv {

namespace {

QString namesPath(int entry) {
    return settingsSubKeyPath(QStringLiteral("Names\\")) + QString::number(entry);
}
QString positionsPath(int entry) {
    return settingsSubKeyPath(QStringLiteral("Positions\\")) + QString::number(entry);
}
QString baseName(const QString &path) {
    // Paths stored by a Windows copy use backslashes.
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(p).fileName();
}

} // namespace

QString ResumeList::name(int entry) const {
    return ReadRegText(m_store, Hive::CurrentUser, namesPath(entry)).value_or(QString());
}

QString ResumeList::position(int entry) const {
    return ReadRegText(m_store, Hive::CurrentUser, positionsPath(entry)).value_or(QString());
}

bool ResumeList::matches(int entry, const QString &path) const {
    return baseName(name(entry)) == baseName(path);
}

int ResumeList::find(const QString &path) const {
    const QString wanted = baseName(path);
    for (int entry = 1; entry <= m_count; ++entry)
        if (baseName(name(entry)) == wanted)
            return entry;
    return 0;
}

bool ResumeList::worthResuming(qint64 current_100ns, qint64 stop_100ns) {
    // Both bounds are exclusive: a file of exactly 2000 s (20000000000 units) is refused.
    return current_100ns > 100000000LL && stop_100ns > 20000000000LL && current_100ns != stop_100ns;
}

bool ResumeList::record(const QString &path, qint64 current_100ns, qint64 stop_100ns) {
    if (!worthResuming(current_100ns, stop_100ns))
        return false;
    const QString position = QString::number(current_100ns);
    // Entries start at 1, so 0 can mean "not found". An existing entry keeps its stored path.
    if (const int entry = find(path)) {
        WriteRegText(m_store, Hive::CurrentUser, positionsPath(entry), position);
        return false;
    }
    const int entry = m_count + 1;
    WriteRegText(m_store, Hive::CurrentUser, namesPath(entry), path);
    WriteRegText(m_store, Hive::CurrentUser, positionsPath(entry), position);
    // The count goes last, after both values it covers: with two entries, Names and Positions get
    // "3", then VALUE16 becomes 3.
    WriteRegNumber(m_store, Hive::CurrentUser, settingsKeyPath() + QStringLiteral("\\VALUE16"),
                   entry);
    m_count = entry;
    return true;
}

} // namespace zuv
