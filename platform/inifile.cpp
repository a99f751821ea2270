#include "platform/inifile.h"

#include <QFile>
#include <QSaveFile>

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
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // Files written on Windows are often in the ANSI code page; take UTF-8 when it is valid.
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(bytes);
    QString section;
    const QStringList rawLines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < rawLines.size(); ++i) {
        QString raw = rawLines.at(i);
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        if (i == rawLines.size() - 1 && raw.isEmpty())
            break;
        Line line{raw, section, {}, false};
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
            section = fold(trimmed.mid(1, close < 0 ? -1 : close - 1));
            line.section = section;
            line.header = true;
        } else if (!trimmed.startsWith(QLatin1Char(';'))) {
            const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
            if (eq > 0)
                line.key = fold(trimmed.left(eq));
        }
        m_lines.append(line);
    }
}

const IniFile::Line *IniFile::find(const QString &section, const QString &key) const {
    const QString s = fold(section);
    const QString k = fold(key);
    for (const Line &line : m_lines)
        if (!line.header && line.section == s && line.key == k && !k.isEmpty())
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
            const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
            names.append(trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed());
        }
    return names;
}

QStringList IniFile::keys(const QString &section) const {
    const QString s = fold(section);
    QStringList names;
    for (const Line &line : m_lines)
        if (!line.header && line.section == s && !line.key.isEmpty()) {
            const QString trimmed = line.text.trimmed();
            names.append(trimmed.left(trimmed.indexOf(QLatin1Char('='))).trimmed());
        }
    return names;
}

bool IniFile::hasSection(const QString &section) const {
    const QString s = fold(section);
    for (const Line &line : m_lines)
        if (line.header && line.section == s)
            return true;
    return false;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value) {
    const QString s = fold(section);
    const QString k = fold(key);
    const QString text = key.trimmed() + QLatin1Char('=') + value;
    for (Line &line : m_lines)
        if (!line.header && line.section == s && line.key == k) {
            line.text = text;
            return save();
        }
    // Append after the last line of the section, or start the section at the end.
    qsizetype insertAt = -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).section == s && !m_lines.at(i).text.trimmed().isEmpty())
            insertAt = i + 1;
    if (insertAt < 0) {
        m_lines.append(Line{QLatin1Char('[') + section.trimmed() + QLatin1Char(']'), s, {}, true});
        insertAt = m_lines.size();
    }
    m_lines.insert(insertAt, Line{text, s, k, false});
    return save();
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value) {
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::save() const {
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const Line &line : m_lines)
        bytes += line.text.toUtf8() + "\r\n";
    file.write(bytes);
    return file.commit();
}

} // namespace zuv
