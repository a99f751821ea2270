#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

namespace zuv {

// A write that replaces a file goes to a temporary file beside it first (QSaveFile and mkstemp
// name it "<file>.XXXXXX", libgsf ".gsf-save-XXXXXX"); a kill in the middle leaves that file.
//
// Removes from `folder` the regular files of this user whose names fit one of `templates`, in
// which "XXXXXX" stands for six ASCII letters or digits, and that were last written more than
// `minimumAge` ago: a younger one may be another running copy's write in progress. Symbolic
// links and other people's files stay. Returns the names removed.
QStringList removeStaleTemporaries(const QString &folder, const QStringList &templates,
                                   std::chrono::seconds minimumAge);

// What our own writes leave in the program folder and in the configuration folder.
QStringList programFolderTemporaries();
QStringList configFolderTemporaries();

// No write of ours takes anywhere near this long.
inline constexpr std::chrono::seconds kStaleTemporaryAge{600};

} // namespace zuv
