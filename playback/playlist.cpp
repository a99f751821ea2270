#include "playback/playlist.h"

#include "platform/localpath.h"
#include "platform/textfile.h"

#include <QCollator>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

namespace zuv {

QString TPlayListItem::path() const {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

TPlayListItem TPlayListItem::fromPath(const QString &path) {
    const qsizetype split = path.lastIndexOf(QLatin1Char('/')) + 1;
    return {path.mid(split), path.left(split)};
}

QString Playlist::path(int index) const {
    return index >= 0 && index < count() ? m_entries.at(index).path() : QString();
}

void Playlist::append(const QString &path) {
    m_entries.append(TPlayListItem::fromPath(path));
    emit appended(m_entries.last());
}

void Playlist::clear() {
    m_entries.clear();
    const bool hadSelection = m_selected != -1;
    m_selected = -1;
    emit cleared();
    if (hadSelection)
        emit selectionChanged(-1);
}

void Playlist::select(int index) {
    if (index < 0 || index >= count())
        index = -1;
    if (index == m_selected)
        return;
    m_selected = index;
    emit selectionChanged(index);
}

QStringList dialogOrder(const QStringList &files) {
    if (files.size() < 2)
        return files;
    QStringList ordered = files.mid(1);
    ordered.append(files.first());
    return ordered;
}

void sortPlaylistLines(QStringList &lines) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(lines.begin(), lines.end(), [&collator](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
}

bool moveLine(QStringList &lines, int from, int to) {
    if (from == to || from < 0 || from >= lines.size() || to < 0 || to >= lines.size())
        return false;
    const QString text = lines.takeAt(from);
    lines.insert(to, text);
    return true;
}

namespace apl {

bool write(const QString &fileName, const QStringList &lines, QString *error) {
    QByteArray data;
    // A name read from bytes that are not UTF-8 goes back as those bytes.
    for (const QString &line : lines)
        data += encodeLocalPath(line) + "\r\n";
    // A failed write leaves the previous file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool read(const QString &fileName, QStringList *lines, QString *error) {
    const TextFileRead file = readTextFile(fileName, kPlaylistLimits);
    if (!file.ok()) {
        *error = file.refusal;
        return false;
    }
    QList<QByteArray> raw = file.bytes.split('\n');
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();
    for (QByteArray &line : raw) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Lines are file names: bytes that are not UTF-8 are kept as they are.
        lines->append(decodeLocalPath(line));
    }
    return true;
}

} // namespace apl

} // namespace zuv
