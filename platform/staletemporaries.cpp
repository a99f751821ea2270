#include "platform/staletemporaries.h"

#include "platform/platformlog.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace zuv {

namespace {

const QLatin1String kPlaceholder("XXXXXX");

bool fitsTemplate(const QString &name, const QString &pattern) {
    const qsizetype at = pattern.indexOf(kPlaceholder);
    if (at < 0 || name.size() != pattern.size())
        return false;
    if (!name.startsWith(pattern.left(at)) || !name.endsWith(pattern.mid(at + kPlaceholder.size())))
        return false;
    for (qsizetype i = at; i < at + kPlaceholder.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

QString withPlaceholder(const QString &fileName) {
    return fileName + QLatin1Char('.') + kPlaceholder;
}

} // namespace

QStringList removeStaleTemporaries(const QString &folder, const QStringList &templates,
                                   std::chrono::seconds minimumAge) {
    QStringList removed;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const std::time_t now = std::time(nullptr);
    for (const QString &name : names) {
        if (std::none_of(templates.cbegin(), templates.cend(),
                         [&name](const QString &pattern) { return fitsTemplate(name, pattern); }))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        if (now - info.st_mtime <= std::time_t(minimumAge.count()))
            continue;
        if (::unlink(path.constData()) != 0) {
            qCWarning(lcPlatform).noquote() << "cannot remove the stale temporary file"
                                            << dir.filePath(name) << ":" << std::strerror(errno);
            continue;
        }
        qCInfo(lcPlatform).noquote() << "removed the stale temporary file" << dir.filePath(name);
        removed.append(name);
    }
    return removed;
}

QStringList programFolderTemporaries() {
    QStringList templates;
    for (const char *name : {"channels.xml", "bcast_presets.apr", "updateinfo.zuv"})
        templates.append(withPlaceholder(QString::fromLatin1(name)));
    templates.append(QStringLiteral(".gsf-save-") + kPlaceholder); // the DVD bookmark's writer
    return templates;
}

QStringList configFolderTemporaries() {
    return {withPlaceholder(QStringLiteral("protect.key"))};
}

} // namespace zuv
