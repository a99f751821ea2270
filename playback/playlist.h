#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace zuv {

class DialogService;

// One playlist entry: the file's name and its folder (with its trailing separator).
struct TPlayListItem {
    QString name;
    QString folder;
    // Folder and name, with a separator between them only when the folder lacks one.
    QString path() const;
    // Split after the last separator; a path without one has an empty folder.
    static TPlayListItem fromPath(const QString &path);
};

// The playlist: the entries and the highlighted one. The list box ListBox1 shows it by file name
// and follows it; the entry that plays is tracked by the caller (CurrentIndex).
class Playlist : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    int lastIndex() const { return count() - 1; }
    const QList<TPlayListItem> &entries() const { return m_entries; }
    // Empty when the index is out of range.
    QString path(int index) const;

    void append(const QString &path);
    void clear();

    // -1 when nothing is highlighted.
    int selectedIndex() const { return m_selected; }
    // An index out of range highlights nothing.
    void select(int index);

signals:
    void appended(const zuv::TPlayListItem &entry);
    void cleared();
    void selectionChanged(int index);

private:
    QList<TPlayListItem> m_entries;
    int m_selected = -1;
};

// The open dialog lists the name the user picked first at position 0; the playlist takes
// positions 1..last and then 0.
QStringList dialogOrder(const QStringList &files);

// Lines of the playlist editor: ascending, case-insensitive, in the user's locale.
void sortPlaylistLines(QStringList &lines);

// Drag reordering: the line at `from` moves to index `to` of the list without it.
// False (and nothing moves) when either index is out of range or they are equal.
bool moveLine(QStringList &lines, int from, int to);

// .apl playlist files: one line per entry, each ending in CR LF, UTF-8 text. Lines are file
// names, which are bytes: one that is not UTF-8 (a Latin-1 name, or a file an older copy wrote in
// a Windows code page) keeps its bytes through loading and saving.
namespace apl {
// Fills *error with the reason and returns false when the file cannot be written.
bool write(const QString &fileName, const QStringList &lines, QString *error);
// Appends the file's lines to *lines; on a read error the lines read so far stay appended.
bool read(const QString &fileName, QStringList *lines, QString *error);
} // namespace apl

} // namespace zuv
