#include "platform/singleinstance.h"

#include "platform/platformlog.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zuv {

using namespace Qt::StringLiterals;

namespace {

int retryOnInterrupt(auto call) {
    int result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

// Serialises the probe-then-share step between copies: converting an exclusive flock into a
// shared one is not atomic, and a copy starting in that gap would also think it was first.
// An open-file-description record lock does not interact with flock locks.
bool setGuard(int fd, bool locked) {
    struct flock guard {};
    guard.l_type = locked ? F_WRLCK : F_UNLCK;
    guard.l_whence = SEEK_SET;
    guard.l_start = 0;
    guard.l_len = 1;
    return retryOnInterrupt([&] { return ::fcntl(fd, F_OFD_SETLKW, &guard); }) == 0;
}

} // namespace

SingleInstanceLock::SingleInstanceLock(const QString &runtimeFolder)
    : m_path(runtimeFolder + u'/' + QLatin1String(name) + u".lock"_s) {
    const QByteArray path = QFile::encodeName(m_path);
    m_fd = retryOnInterrupt(
        [&] { return ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600); });
    if (m_fd < 0) {
        qCWarning(lcPlatform) << "cannot create the instance lock" << m_path << std::strerror(errno)
                              << "- running as the first copy";
        return;
    }

    const bool guarded = setGuard(m_fd, true);
    if (!guarded)
        qCWarning(lcPlatform) << "instance lock guard failed:" << std::strerror(errno);

    // Nobody else holds the lock exactly when an exclusive lock is granted at once.
    if (retryOnInterrupt([&] { return ::flock(m_fd, LOCK_EX | LOCK_NB); }) == 0) {
        if (retryOnInterrupt([&] { return ::flock(m_fd, LOCK_SH | LOCK_NB); }) != 0)
            qCWarning(lcPlatform) << "cannot share the instance lock:" << std::strerror(errno);
    } else if (errno == EWOULDBLOCK) {
        m_anotherInstanceRunning = true;
        // Hold a share too so that copies started later see one running while this one runs;
        // a holder of an exclusive lock (not one of ours) refuses it, which changes nothing.
        retryOnInterrupt([&] { return ::flock(m_fd, LOCK_SH | LOCK_NB); });
    } else {
        qCWarning(lcPlatform) << "cannot lock" << m_path << std::strerror(errno)
                              << "- running as the first copy";
    }

    if (guarded)
        setGuard(m_fd, false);
}

SingleInstanceLock::~SingleInstanceLock() {
    // Closing the descriptor drops the lock. The file stays: removing it would let a copy that
    // opened it a moment ago lock a name no longer in the folder.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace zuv
