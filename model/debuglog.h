#pragma once

#include <QObject>
#include <QStringList>

namespace zuv {

// The program's debug log: short lower-case lines kept in memory and written to dev.txt at exit
// only when Debugging Mode is on.
class DebugLog : public QObject {
    Q_OBJECT
public:
    explicit DebugLog(QObject *parent = nullptr);

    static QString banner();
    static QString rule(); // 47 hyphens

    void add(const QString &line);
    const QStringList &lines() const { return m_lines; }

    // Appends every line, each ended by CR LF, creating the file when missing.
    bool appendTo(const QString &fileName) const;

signals:
    void lineAdded(const QString &line);

private:
    QStringList m_lines;
};

} // namespace zuv
