#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace zuv {

// The navigator state a bookmark keeps: which disc, and where in it.
struct DvdNavigatorState {
    QString device; // the disc folder or drive the navigator opened
    int title = 0;
    int chapter = 0;
    qint64 position_100ns = 0; // within the title

    friend bool operator==(const DvdNavigatorState &, const DvdNavigatorState &) = default;
};

// bookmark.bmk: an OLE compound file holding one stream "BookMark", which holds the state as a
// persisted object (class identifier, then the object's data). Saving replaces the file.
bool saveDvdBookmark(const QString &fileName, const DvdNavigatorState &state);
// Nothing for a missing, unreadable or damaged file.
std::optional<DvdNavigatorState> loadDvdBookmark(const QString &fileName);

// The stream's bytes, exposed for tests of damaged files.
QByteArray encodeDvdNavigatorState(const DvdNavigatorState &state);
std::optional<DvdNavigatorState> decodeDvdNavigatorState(const QByteArray &bytes);

} // namespace zuv
