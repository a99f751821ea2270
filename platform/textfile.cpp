#include "platform/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcTextFile, "zuv.platform.textfile")

namespace zuv {

namespace {

constexpr qint64 kChunk = 64 * 1024;

QString sizeText(qint64 bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Reads the file in chunks, handing each to the sink; stops at the first refusal.
template <typename Sink>
QString scan(const QString &path, const TextFileLimits &limits, bool *missing, Sink sink) {
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that opening a named pipe without a writer does not wait for one.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (missing)
            *missing = error == ENOENT;
        return QString::fromLocal8Bit(std::strerror(error));
    }
    struct Closer {
        int handle;
        ~Closer() { ::close(handle); }
    } closer{fd};
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("it is not a regular file");
    if (status.st_size > limits.maxBytes)
        return QStringLiteral("it is larger than %1").arg(sizeText(limits.maxBytes));
    qint64 total = 0;
    qint64 line = 0;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), size_t(chunk.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return QString::fromLocal8Bit(std::strerror(errno));
        }
        if (got == 0)
            break;
        total += got;
        // The file may grow while it is read.
        if (total > limits.maxBytes)
            return QStringLiteral("it is larger than %1").arg(sizeText(limits.maxBytes));
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk.at(i) == '\n') {
                line = 0;
            } else if (++line > limits.maxLineLength) {
                return QStringLiteral("it has a line longer than %1 characters")
                    .arg(limits.maxLineLength);
            }
        }
        sink(chunk.constData(), got);
    }
    return {};
}

} // namespace

TextFileRead readTextFile(const QString &path, const TextFileLimits &limits) {
    TextFileRead result;
    result.refusal = scan(path, limits, &result.missing, [&result](const char *data, qint64 size) {
        result.bytes.append(data, size);
    });
    if (!result.ok()) {
        result.bytes.clear();
        if (!result.missing)
            qCWarning(lcTextFile) << path << "refused:" << result.refusal;
    }
    return result;
}

QString checkTextFile(const QString &path, const TextFileLimits &limits) {
    const QString refusal = scan(path, limits, nullptr, [](const char *, qint64) {});
    if (!refusal.isEmpty())
        qCWarning(lcTextFile) << path << "refused:" << refusal;
    return refusal;
}

QString textFileRefusedMessage(const QString &path, const QString &refusal) {
    return QStringLiteral("%1 was not read: %2.").arg(QFileInfo(path).fileName(), refusal);
}

} // namespace zuv
