#pragma once

#include <QString>
#include <QStringList>

namespace zuv {

// An INI file read and written the way the Windows profile functions do it: section and key
// names compare without regard to case, blanks around names and values are trimmed, one pair of
// surrounding quotes is dropped from a value, values are cut at 2047 characters, lines that are
// neither a section nor a key are ignored, and writing keeps every other line of the file.
class IniFile {
public:
    static constexpr int kMaxValueLength = 2047;

    explicit IniFile(QString fileName);

    QString fileName() const { return m_fileName; }

    // Reads the file again; a missing or unreadable file reads as empty.
    void reload();

    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = {}) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    bool hasSection(const QString &section) const;

    // Changes the value and saves the file at once; false when it cannot be written.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeBool(const QString &section, const QString &key, bool value);

private:
    struct Line {
        QString text;
        QString section; // folded section this line belongs to (or names, for a header)
        QString key;     // folded key when this is a key line
        bool header = false;
    };
    const Line *find(const QString &section, const QString &key) const;
    bool save() const;

    QString m_fileName;
    QList<Line> m_lines;
};

} // namespace zuv
