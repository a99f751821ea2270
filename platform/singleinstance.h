#pragma once

#include <QString>

namespace zuv {

// The named mutex "Marlowen_ZUVPlayer": a lock file in the runtime folder that every running
// copy holds a shared flock on for the life of this object. The first holder finds nobody else;
// any later one finds the lock "already existing" for as long as at least one other copy (even
// a later one) holds it, as with a named mutex whose handles stay open.
class SingleInstanceLock {
public:
    static constexpr const char *name = "Marlowen_ZUVPlayer";

    explicit SingleInstanceLock(const QString &runtimeFolder);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    bool anotherInstanceRunning() const { return m_anotherInstanceRunning; }
    // False when no lock file could be made; the program then runs as a first copy.
    bool isHeld() const { return m_fd >= 0; }
    QString lockFilePath() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
    bool m_anotherInstanceRunning = false;
};

} // namespace zuv
