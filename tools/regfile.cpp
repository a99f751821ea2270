#include "tools/regfile.h"

#include <QLoggingCategory>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcRegFile, "zuv.regfile")

using namespace Qt::StringLiterals;

namespace zuv {

namespace {

const QString kCrLf = u"\r\n"_s;
const QString kVersion4 = u"REGEDIT4"_s;
const QString kVersion5 = u"Windows Registry Editor Version 5.00"_s;

// A binary value's line ends after the comma that follows these byte indexes: 25, 50, 75...
constexpr int kBytesPerLineBreak = 25;

// Quoted names and texts: backslash and double quote escaped, and the line ends that would
// split the line written as the reader's \n and \r.
QString quoted(const QString &text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += u"\\\\"_s;
            break;
        case u'"':
            out += u"\\\""_s;
            break;
        case u'\n':
            out += u"\\n"_s;
            break;
        case u'\r':
            out += u"\\r"_s;
            break;
        default:
            out += c;
        }
    }
    out += u'"';
    return out;
}

QString hexBytes(const QByteArray &data) {
    QString text;
    text.reserve(data.size() * 3 + data.size() / kBytesPerLineBreak * 3);
    for (qsizetype i = 0; i < data.size(); ++i) {
        text += QString::asprintf("%02X", uint(quint8(data.at(i))));
        if (i + 1 == data.size())
            break;
        text += u',';
        if (i > 0 && i % kBytesPerLineBreak == 0)
            text += u'\\' + kCrLf;
    }
    return text;
}

// UTF-16 units of a text value, zeros included; nullopt when the data is not UTF-16 text.
std::optional<QString> registryUnits(const QByteArray &data) {
    if (data.size() % 2 != 0)
        return std::nullopt;
    QString units(data.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < units.size(); ++i)
        units[i] = QChar(qFromLittleEndian<quint16>(data.constData() + i * 2));
    if (!units.isValidUtf16())
        return std::nullopt;
    return units;
}

// A REG_SZ goes out quoted when reading the quotes gives back the very same data: one
// terminating zero and no control characters (which would end or bend the line).
bool quotable(const QByteArray &data, const QString &text) {
    if (encodeRegText(text) != data || !text.isValidUtf16())
        return false;
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20; });
}

// REGEDIT4 keeps the texts of hex(1), hex(2) and hex(7) in the file's own encoding, UTF-8 here.
QByteArray narrowText(const QByteArray &data) {
    if (const auto units = registryUnits(data))
        return units->toUtf8();
    qCWarning(lcRegFile) << "a text value is not UTF-16 text; it is exported as near as REGEDIT4 "
                            "allows";
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData()), data.size() / 2)
        .toUtf8();
}

QString typedHex(quint32 type, const QByteArray &bytes) {
    return u"hex("_s + QString::number(type, 16) + u"):"_s + hexBytes(bytes);
}

} // namespace

QString regeditValueLine(const RegValue &value) {
    QString line = value.name.isEmpty() ? u"@"_s : quoted(value.name);
    line += u'=';
    const auto type = quint32(value.type);
    switch (value.type) {
    case RegType::Sz: {
        const QString text = decodeRegText(value.data);
        if (quotable(value.data, text))
            return line + quoted(text);
        return line + typedHex(type, narrowText(value.data));
    }
    case RegType::ExpandSz:
    case RegType::MultiSz:
        return line + typedHex(type, narrowText(value.data));
    case RegType::Dword:
        if (const auto number = decodeRegDword(value.data))
            return line + u"dword:"_s + QString::asprintf("%08X", uint(*number));
        break;
    case RegType::Binary:
        return line + u"hex:"_s + hexBytes(value.data);
    default:
        break;
    }
    return line + typedHex(type, value.data);
}

QByteArray regeditText(const RegistryStore &store, Hive root, const QString &keyPath) {
    QString start = keyPath;
    while (start.endsWith(u'\\'))
        start.chop(1);

    QString text = kVersion4 + kCrLf;
    // Depth first without recursion: a registry can nest deeper than a call stack should.
    QList<QString> pending{start};
    while (!pending.isEmpty()) {
        const QString path = pending.takeLast();
        text += kCrLf + u'[' + hiveName(root) + u'\\' + path + u']' + kCrLf;
        for (const RegValue &value : store.values(root, path))
            text += regeditValueLine(value) + kCrLf;
        const QStringList children = store.subKeys(root, path);
        for (auto child = children.crbegin(); child != children.crend(); ++child)
            pending.append(path + u'\\' + *child);
    }
    return text.toUtf8();
}

bool ExportKeyTree(const RegistryStore &store, Hive root, const QString &keyPath,
                   const QString &fileName) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcRegFile) << "cannot create" << fileName << file.errorString();
        return false;
    }
    const QByteArray bytes = regeditText(store, root, keyPath);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcRegFile) << "cannot write" << fileName << file.errorString();
        return false;
    }
    return true;
}

// --- Reading ------------------------------------------------------------------------------------

namespace {

enum class TextEncoding { Utf8, Latin1, Utf16 };

QString decodeFile(const QByteArray &bytes, TextEncoding &encoding) {
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
        encoding = TextEncoding::Utf16;
        QStringDecoder decode(bytes.at(0) == '\xff' ? QStringConverter::Utf16LE
                                                    : QStringConverter::Utf16BE);
        return decode(bytes.mid(2));
    }
    if (bytes.size() >= 2 && bytes.at(0) != 0 && bytes.at(1) == 0) {
        encoding = TextEncoding::Utf16; // UTF-16 without its byte order mark
        QStringDecoder decode(QStringConverter::Utf16LE);
        return decode(bytes);
    }
    const QByteArray body = bytes.startsWith("\xef\xbb\xbf") ? bytes.mid(3) : bytes;
    QStringDecoder decode(QStringConverter::Utf8);
    QString text = decode(body);
    encoding = TextEncoding::Utf8;
    if (decode.hasError()) {
        encoding = TextEncoding::Latin1;
        text = QString::fromLatin1(body);
    }
    return text;
}

bool isHexNumber(const QString &text, qsizetype maxDigits) {
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Reads a quoted text starting at text[pos] == '"'; pos ends after the closing quote.
std::optional<QString> readQuoted(const QString &text, qsizetype &pos) {
    QString result;
    for (++pos; pos < text.size(); ++pos) {
        const QChar c = text.at(pos);
        if (c == u'"') {
            ++pos;
            return result;
        }
        if (c != u'\\' || pos + 1 >= text.size()) {
            result += c;
            continue;
        }
        const QChar next = text.at(++pos);
        if (next == u'\\' || next == u'"')
            result += next;
        else if (next == u'n')
            result += u'\n';
        else if (next == u'r')
            result += u'\r';
        else
            result += u'\\' + QString(next); // not an escape: both characters stay
    }
    return std::nullopt;
}

void skipBlanks(const QString &text, qsizetype &pos) {
    while (pos < text.size() && isBlank(text.at(pos)))
        ++pos;
}

void skipBlanksAtStart(QString &text) {
    qsizetype pos = 0;
    skipBlanks(text, pos);
    text.remove(0, pos);
}

bool onlyBlanksFrom(const QString &text, qsizetype pos) {
    skipBlanks(text, pos);
    return pos == text.size();
}

std::optional<QByteArray> parseHexList(const QString &list) {
    QByteArray bytes;
    const QStringList tokens = list.split(u',');
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString token = tokens.at(i).trimmed();
        if (token.isEmpty()) {
            // "hex:" alone, or a comma before the end, is fine; a gap inside is not.
            if (i == tokens.size() - 1)
                continue;
            return std::nullopt;
        }
        if (!isHexNumber(token, 2))
            return std::nullopt;
        bytes.append(char(token.toUInt(nullptr, 16)));
    }
    return bytes;
}

// Texts kept as bytes in a REGEDIT4 file are in the file's own single-byte encoding; the
// registry holds them as UTF-16.
QByteArray widenText(const QByteArray &bytes, TextEncoding encoding) {
    const QString text =
        encoding == TextEncoding::Latin1 ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    QStringEncoder encode(QStringConverter::Utf16LE);
    return encode(text);
}

class RegFileReader {
public:
    RegFileReader(QStringList lines, TextEncoding encoding, bool version5)
        : m_lines(std::move(lines)), m_encoding(encoding), m_version5(version5) {}

    void read(qsizetype firstLine, RegFileContents &contents) {
        bool haveKey = false;
        for (m_index = firstLine; m_index < m_lines.size(); ++m_index) {
            const QString line = m_lines.at(m_index).trimmed();
            if (line.isEmpty() || line.startsWith(u';'))
                continue;
            if (line.startsWith(u'[')) {
                auto key = readKeyLine(line);
                haveKey = key.has_value();
                if (key)
                    contents.keys.append(*key);
                else
                    contents.brokenLines.append(int(m_index + 1));
                continue;
            }
            const qsizetype lineNumber = m_index + 1;
            std::optional<RegFileContents::Value> value;
            if (haveKey && (line.startsWith(u'"') || line.startsWith(u'@')))
                value = readValueLine(line);
            if (value)
                contents.keys.last().values.append(*value);
            else
                contents.brokenLines.append(int(lineNumber));
        }
    }

private:
    std::optional<RegFileContents::Key> readKeyLine(const QString &line) {
        if (!line.endsWith(u']'))
            return std::nullopt;
        // Key names may hold blanks at either end and brackets of their own: everything between
        // the first "[" and the last "]" is the key, and only the root name is trimmed.
        QString inner = line.mid(1, line.size() - 2);
        skipBlanksAtStart(inner);
        RegFileContents::Key key;
        if (inner.startsWith(u'-')) {
            key.remove = true;
            inner = inner.mid(1);
        }
        QStringList parts = inner.split(u'\\', Qt::SkipEmptyParts);
        if (parts.isEmpty())
            return std::nullopt;
        key.rootName = parts.takeFirst().trimmed();
        key.path = parts.join(u'\\');
        return key;
    }

    std::optional<RegFileContents::Value> readValueLine(const QString &line) {
        RegFileContents::Value result;
        qsizetype pos = 0;
        if (line.startsWith(u'@')) {
            pos = 1;
        } else {
            const auto name = readQuoted(line, pos);
            if (!name)
                return std::nullopt;
            result.name = *name;
        }
        skipBlanks(line, pos);
        if (pos >= line.size() || line.at(pos) != u'=')
            return std::nullopt;
        ++pos;
        skipBlanks(line, pos);
        const QString data = line.mid(pos);
        result.value.name = result.name;

        if (data.startsWith(u'-')) {
            if (!onlyBlanksFrom(data, 1))
                return std::nullopt;
            result.remove = true;
            return result;
        }
        if (data.startsWith(u'"')) {
            qsizetype end = 0;
            const auto text = readQuoted(data, end);
            if (!text || !onlyBlanksFrom(data, end))
                return std::nullopt;
            result.value.type = RegType::Sz;
            result.value.data = encodeRegText(*text);
            return result;
        }
        if (data.startsWith(u"dword:"_s, Qt::CaseInsensitive)) {
            const QString digits = data.mid(6).trimmed();
            if (!isHexNumber(digits, 8))
                return std::nullopt;
            const uint number = digits.toUInt(nullptr, 16);
            result.value.type = RegType::Dword;
            result.value.data = encodeRegDword(number);
            return result;
        }
        if (data.startsWith(u"hex"_s, Qt::CaseInsensitive))
            return readHexValue(data, result);
        return std::nullopt;
    }

    std::optional<RegFileContents::Value> readHexValue(const QString &data,
                                                       RegFileContents::Value &result) {
        qsizetype colon = data.indexOf(u':');
        if (colon < 0)
            return std::nullopt;
        const QString kind = data.left(colon).trimmed();
        quint32 type = quint32(RegType::Binary);
        if (kind.compare(u"hex"_s, Qt::CaseInsensitive) != 0) {
            if (!kind.startsWith(u"hex("_s, Qt::CaseInsensitive) || !kind.endsWith(u')'))
                return std::nullopt;
            const QString number = kind.mid(4, kind.size() - 5);
            if (!isHexNumber(number, 8))
                return std::nullopt;
            type = number.toUInt(nullptr, 16);
        }
        // The list goes on over the following lines while a line ends with "\".
        QString list = data.mid(colon + 1).trimmed();
        while (list.endsWith(u'\\') && m_index + 1 < m_lines.size()) {
            list.chop(1);
            list += m_lines.at(++m_index).trimmed();
        }
        auto bytes = parseHexList(list);
        if (!bytes)
            return std::nullopt;
        const bool textType = type == quint32(RegType::Sz) || type == quint32(RegType::ExpandSz) ||
                              type == quint32(RegType::MultiSz);
        if (textType && !m_version5)
            *bytes = widenText(*bytes, m_encoding);
        result.value.type = RegType(type);
        result.value.data = *bytes;
        return result;
    }

    QStringList m_lines;
    TextEncoding m_encoding;
    bool m_version5;
    qsizetype m_index = 0;
};

} // namespace

RegFileContents parseRegFile(const QByteArray &bytes) {
    RegFileContents contents;
    TextEncoding encoding = TextEncoding::Utf8;
    const QString text = decodeFile(bytes, encoding);
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    qsizetype first = 0;
    while (first < lines.size() && lines.at(first).trimmed().isEmpty())
        ++first;
    const QString header = first < lines.size() ? lines.at(first).trimmed() : QString();
    if (header != kVersion4 && header != kVersion5) {
        contents.status = RegFileContents::Status::NotARegistryFile;
        return contents;
    }
    RegFileReader reader(std::move(lines), encoding, header == kVersion5);
    reader.read(first + 1, contents);
    return contents;
}

bool applyRegFile(RegistryStore &store, Hive root, const RegFileContents &contents) {
    RegistryStore::Batch batch(store);
    bool written = true;
    for (const RegFileContents::Key &key : contents.keys) {
        if (key.remove) {
            if (store.keyExists(root, key.path))
                written = store.deleteKey(root, key.path) && written;
            continue;
        }
        written = store.createKey(root, key.path) && written;
        for (const RegFileContents::Value &value : key.values) {
            if (!value.remove)
                written = store.setValue(root, key.path, value.value) && written;
            else if (store.value(root, key.path, value.name))
                written = store.deleteValue(root, key.path, value.name) && written;
        }
    }
    return written && batch.commit();
}

} // namespace zuv
