#pragma once

#include <QString>
#include <QStringList>

namespace zuv::test {

// Keeps the program's log lines (Qt's messages, from any thread) while it lives, and passes them
// on as before. One at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    // The first line that holds every one of the texts; empty when none does.
    QString lineWith(const QStringList &texts) const;
};

} // namespace zuv::test
