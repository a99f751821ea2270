#pragma once

#include <QString>
#include <QStringList>

#include <utility>

namespace zuv {

// An INI file read and written the way the Windows profile functions do it: section and key
// names compare without regard to case, blanks around names and values are trimmed, one pair of
// surrounding quotes is dropped from a value, values are cut at 2047 characters, lines that are
// neither a section nor a key are ignored, and writing keeps every other line of the file.
// When a section appears twice only the first one counts. Files in UTF-16 (with a byte order
// mark) or UTF-8 are read, anything else as Latin-1; writing keeps the file's encoding.
class IniFile {
public:
    static constexpr int kMaxValueLength = 2047;

    explicit IniFile(QString fileName);

    QString fileName() const { return m_fileName; }

    // Reads the file again; a missing or unreadable file reads as empty.
    void reload();
    // Why the file that is there was not read (not a regular file, too large, a line too
    // long, no permission); empty when it was read or is missing. Such a file is never written.
    QString refusal() const { return m_refusal; }

    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = {}) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    // Section names in file order, as written.
    QStringList sections() const;
    // Key names of the section in file order, as written.
    QStringList keys(const QString &section) const;
    // The whole section at once: key names (as written) and their values in file order.
    QList<std::pair<QString, QString>> readSection(const QString &section) const;
    bool hasSection(const QString &section) const;

    // Changes the value and saves the file at once; false when it cannot be written or when a
    // name or the value holds a line break (it would add lines of its own to the file), a
    // section name holds "]" or a key name "=" or is empty.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeBool(const QString &section, const QString &key, bool value);

private:
    enum class Encoding { Utf8, Utf8WithBom, Utf16Le, Utf16Be, Latin1 };
    struct Line {
        QString text;
        QString section; // folded section this line belongs to (or names, for a header)
        QString key;     // folded key when this is a key line
        bool header = false;
        int block = 0; // number of the section header this line follows (0: none yet)
    };
    int firstBlock(const QString &foldedSection) const;
    const Line *find(const QString &section, const QString &key) const;
    bool save() const;

    QString m_fileName;
    QList<Line> m_lines;
    Encoding m_encoding = Encoding::Utf8;
    QString m_refusal;
};

} // namespace zuv
