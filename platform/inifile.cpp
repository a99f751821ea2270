#include "platform/inifile.h"

#include "platform/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace zuv {

namespace {

QString fold(const QString &name) {
    return name.trimmed().toCaseFolded();
}

QString unquote(QString value) {
    value = value.trimmed();
    if (value.size() >= 2 &&
        ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) ||
         (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))))
        value = value.mid(1, value.size() - 2);
    return value.left(IniFile::kMaxValueLength);
}

} // namespace

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName)) {
    reload();
}

void IniFile::reload() {
    m_lines.clear();
    m_encoding = Encoding::Utf8;
    m_refusal.clear();
    TextFileRead read = readTextFile(m_fileName, kIniFileLimits);
    if (!read.ok()) {
        // A file that is merely missing is empty; one we refused must not be written over.
        if (!read.missing && QFileInfo::exists(m_fileName))
            m_refusal = read.refusal;
        return;
    }
    const QByteArray bytes = std::move(read.bytes);
    QString text;
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
        const bool little = bytes.at(0) == '\xff';
        m_encoding = little ? Encoding::Utf16Le : Encoding::Utf16Be;
        QStringDecoder decode(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = decode(bytes.mid(2));
    } else if (bytes.startsWith("\xef\xbb\xbf")) {
        m_encoding = Encoding::Utf8WithBom;
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        // Files written on Windows are often in the ANSI code page; take UTF-8 when it is valid.
        // Stateless: a sequence cut off by the end of the file is an error too.
        QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = decode(bytes);
        if (decode.hasError()) {
            m_encoding = Encoding::Latin1;
            text = QString::fromLatin1(bytes);
        }
    }
    QString section;
    int block = 0;
    const QStringList rawLines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < rawLines.size(); ++i) {
        QString raw = rawLines.at(i);
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        if (i == rawLines.size() - 1 && raw.isEmpty())
            break;
        Line line{raw, section, {}, false, block};
        const QString trimmed = raw.trimmed();
        const qsizetype close = trimmed.lastIndexOf(QLatin1Char(']'));
        if (trimmed.startsWith(QLatin1Char('[')) && close > 0) {
            section = fold(trimmed.mid(1, close - 1));
            line.section = section;
            line.header = true;
            line.block = ++block;
        } else if (!trimmed.startsWith(QLatin1Char(';')) && !trimmed.startsWith(QLatin1Char('['))) {
            const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
            if (eq > 0)
                line.key = fold(trimmed.left(eq));
        }
        m_lines.append(line);
    }
}

int IniFile::firstBlock(const QString &foldedSection) const {
    for (const Line &line : m_lines)
        if (line.header && line.section == foldedSection)
            return line.block;
    return -1;
}

const IniFile::Line *IniFile::find(const QString &section, const QString &key) const {
    const int block = firstBlock(fold(section));
    const QString k = fold(key);
    if (block < 0 || k.isEmpty())
        return nullptr;
    for (const Line &line : m_lines)
        if (!line.header && line.block == block && line.key == k)
            return &line;
    return nullptr;
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const {
    const Line *line = find(section, key);
    if (!line)
        return defaultValue.left(kMaxValueLength);
    return unquote(line->text.mid(line->text.indexOf(QLatin1Char('=')) + 1));
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const {
    const QString text = readString(section, key);
    bool ok = false;
    const int value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                          ? text.mid(2).toInt(&ok, 16)
                          : text.toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QStringList IniFile::sections() const {
    QStringList names;
    for (const Line &line : m_lines)
        if (line.header) {
            const QString trimmed = line.text.trimmed();
            names.append(trimmed.mid(1, trimmed.lastIndexOf(QLatin1Char(']')) - 1).trimmed());
        }
    return names;
}

QList<std::pair<QString, QString>> IniFile::readSection(const QString &section) const {
    QList<std::pair<QString, QString>> pairs;
    const int block = firstBlock(fold(section));
    if (block < 0)
        return pairs;
    for (const Line &line : m_lines)
        if (!line.header && line.block == block && !line.key.isEmpty()) {
            const qsizetype eq = line.text.indexOf(QLatin1Char('='));
            pairs.append({line.text.left(eq).trimmed(), unquote(line.text.mid(eq + 1))});
        }
    return pairs;
}

QStringList IniFile::keys(const QString &section) const {
    QStringList names;
    for (const auto &[key, value] : readSection(section))
        names.append(key);
    return names;
}

bool IniFile::hasSection(const QString &section) const {
    return firstBlock(fold(section)) >= 0;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value) {
    const auto lineBreak = [](const QString &text) {
        return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
               text.contains(QChar(0));
    };
    const QString s = fold(section);
    const QString k = fold(key);
    if (!m_refusal.isEmpty())
        return false;
    if (k.isEmpty() || key.contains(QLatin1Char('=')) || section.contains(QLatin1Char(']')) ||
        lineBreak(section) || lineBreak(key) || lineBreak(value))
        return false;
    const QString text = key.trimmed() + QLatin1Char('=') + value;
    int block = firstBlock(s);
    for (Line &line : m_lines)
        if (!line.header && line.block == block && line.key == k) {
            line.text = text;
            return save();
        }
    // Append after the last line of the section, or start the section at the end.
    qsizetype insertAt = -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).block == block && !m_lines.at(i).text.trimmed().isEmpty())
            insertAt = i + 1;
    if (insertAt < 0) {
        block = m_lines.isEmpty() ? 1 : m_lines.last().block + 1;
        m_lines.append(
            Line{QLatin1Char('[') + section.trimmed() + QLatin1Char(']'), s, {}, true, block});
        insertAt = m_lines.size();
    }
    m_lines.insert(insertAt, Line{text, s, k, false, block});
    return save();
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value) {
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::save() const {
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QString text;
    for (const Line &line : m_lines)
        text += line.text + QLatin1String("\r\n");
    QByteArray bytes;
    switch (m_encoding) {
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        const bool little = m_encoding == Encoding::Utf16Le;
        QStringEncoder encode(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        bytes = (little ? QByteArray("\xff\xfe") : QByteArray("\xfe\xff")) + encode(text);
        break;
    }
    case Encoding::Latin1: {
        // Stays in its single-byte encoding unless a new value cannot be written in it, or the
        // bytes left are UTF-8, which the next read would take them for: other text.
        QStringEncoder encode(QStringConverter::Latin1);
        bytes = encode(text);
        QStringDecoder asUtf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString asRead = asUtf8(bytes);
        if (encode.hasError() || QString::fromLatin1(bytes) != text || !asUtf8.hasError())
            bytes = text.toUtf8();
        break;
    }
    case Encoding::Utf8WithBom:
        bytes = "\xef\xbb\xbf" + text.toUtf8();
        break;
    case Encoding::Utf8:
        bytes = text.toUtf8();
        break;
    }
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

} // namespace zuv
