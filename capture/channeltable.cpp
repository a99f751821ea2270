#include "capture/channeltable.h"

#include "platform/textfile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <array>

namespace zuv {

std::optional<qint64> frequencyCount(const QString &text, bool correction) {
    QString digits = text;
    digits.remove(QLatin1Char('.'));
    // Leading blanks pass as the conversion routine lets them; anything else is not a number.
    digits = digits.trimmed();
    bool ok = false;
    const qint64 count = digits.toLongLong(&ok);
    if (!ok || digits.size() > 12)
        return std::nullopt;
    return correction ? count - 575 : count;
}

std::optional<quint32> countToHertz(qint64 count) {
    const qint64 hertz = count * 10000;
    if (hertz < 0 || hertz > qint64(0xffffffffu))
        return std::nullopt;
    return quint32(hertz);
}

QString conversionErrorText(const QString &text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QString cleanChannelText(const QString &text) {
    QString clean = text;
    for (qsizetype i = 0; i < clean.size(); ++i) {
        const QChar c = clean.at(i);
        const char16_t unit = c.unicode();
        if (c.isHighSurrogate() && i + 1 < clean.size() && clean.at(i + 1).isLowSurrogate()) {
            ++i; // a whole pair
            continue;
        }
        if (unit < 0x20 || (unit >= 0x7f && unit <= 0x9f) || unit == 0xfffe || unit == 0xffff ||
            c.isSurrogate())
            clean[i] = QLatin1Char(' ');
    }
    return clean;
}

SetupLine splitSetupLine(const QString &line) {
    SetupLine split;
    const qsizetype bar = line.lastIndexOf(QLatin1Char('|'));
    if (bar < 0) {
        split.name = line;
        return split;
    }
    split.hasBar = true;
    split.name = line.left(bar);
    if (split.name.endsWith(QLatin1Char(' ')))
        split.name.chop(1);
    split.frequency = line.mid(bar + 1);
    if (split.frequency.startsWith(QLatin1Char(' ')))
        split.frequency.remove(0, 1);
    return split;
}

QString joinSetupLine(const QString &name, const QString &frequency) {
    return name + QStringLiteral(" | ") + frequency;
}

// --- The table ---------------------------------------------------------------------------------

namespace {

struct Field {
    const char *name;
    qint32 ChannelRecord::*integer; // null for the name
};

const std::array<Field, 8> kFields{{
    {"channel_name", nullptr},
    {"channel_volume", &ChannelRecord::channel_volume},
    {"channel_brightness", &ChannelRecord::channel_brightness},
    {"channel_contrast", &ChannelRecord::channel_contrast},
    {"channel_hue", &ChannelRecord::channel_hue},
    {"channel_saturation", &ChannelRecord::channel_saturation},
    {"channel_tvformat", &ChannelRecord::channel_tvformat},
    {"channel_hotkey", &ChannelRecord::channel_hotkey},
}};

QByteArray escaped(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : cleanChannelText(text)) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    // Converted whole, so that surrogate pairs stay one character.
    return out.toUtf8();
}

} // namespace

void ChannelTable::NewTable() {
    m_records.clear();
    m_open = true;
}

void ChannelTable::walk(const QString &name, const std::function<void(ChannelRecord &)> &apply) {
    if (m_records.isEmpty())
        return;
    const QString lastName = m_records.last().channel_name;
    for (ChannelRecord &record : m_records) {
        const bool stop = record.channel_name == lastName;
        if (record.channel_name == name)
            apply(record);
        if (stop)
            break;
    }
}

std::optional<int> ChannelTable::hotkeyIndex(int number) const {
    if (m_records.isEmpty())
        return std::nullopt;
    const QString lastName = m_records.last().channel_name;
    for (int i = 0; i < m_records.size(); ++i) {
        if (m_records.at(i).channel_hotkey == number)
            return i;
        if (m_records.at(i).channel_name == lastName)
            break;
    }
    return std::nullopt;
}

QByteArray ChannelTable::toXml(const QList<ChannelRecord> &records) {
    QByteArray xml = "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\">"
                     "<METADATA><FIELDS>";
    for (const Field &field : kFields) {
        xml += "<FIELD attrname=\"" + QByteArray(field.name) + '"';
        xml += field.integer ? " fieldtype=\"i4\"/>" : " fieldtype=\"string\" WIDTH=\"250\"/>";
    }
    xml += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    for (const ChannelRecord &record : records) {
        xml += "<ROW";
        for (const Field &field : kFields) {
            xml += ' ' + QByteArray(field.name) + "=\"";
            xml += field.integer ? QByteArray::number(record.*field.integer)
                                 : escaped(record.channel_name);
            xml += '"';
        }
        xml += "/>";
    }
    xml += "</ROWDATA></DATAPACKET>\r\n";
    return xml;
}

std::optional<QList<ChannelRecord>> ChannelTable::fromXml(const QByteArray &bytes, QString *error) {
    // Without an encoding in the declaration the packet is UTF-8; a file an older program wrote
    // in the Windows code page reads as Latin-1 rather than failing.
    QString text;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8.decode(bytes);
    if (utf8.hasError()) {
        QStringDecoder latin1(QStringDecoder::Latin1);
        text = latin1.decode(bytes);
    }
    QXmlStreamReader reader(text);
    QList<ChannelRecord> records;
    bool inPacket = false, sawRowData = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = reader.name();
        if (!inPacket) {
            if (name != QLatin1String("DATAPACKET")) {
                reader.raiseError(QStringLiteral("not a data packet"));
                break;
            }
            inPacket = true;
            continue;
        }
        if (name == QLatin1String("ROWDATA")) {
            sawRowData = true;
        } else if (name == QLatin1String("ROW")) {
            ChannelRecord record;
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const Field &field : kFields) {
                const QString key = QString::fromLatin1(field.name);
                if (!attributes.hasAttribute(key))
                    continue;
                const QString value = attributes.value(key).toString();
                if (!field.integer) {
                    record.channel_name = cleanChannelText(value);
                    continue;
                }
                bool ok = false;
                const qint32 number = value.toInt(&ok);
                if (!ok) {
                    reader.raiseError(QStringLiteral("%1 is not a number in row %2")
                                          .arg(key)
                                          .arg(records.size() + 1));
                    break;
                }
                record.*field.integer = number;
            }
            records.append(record);
        }
    }
    if (!reader.hasError() && !sawRowData)
        reader.raiseError(QStringLiteral("the packet has no ROWDATA"));
    if (reader.hasError()) {
        if (error)
            *error = QStringLiteral("line %1, column %2: %3")
                         .arg(reader.lineNumber())
                         .arg(reader.columnNumber())
                         .arg(reader.errorString());
        return std::nullopt;
    }
    return records;
}

bool ChannelTable::load(const QString &path, QString *error) {
    const TextFileRead read = readTextFile(path, kChannelTableLimits);
    if (!read.ok()) {
        if (error)
            *error = read.refusal;
        return false;
    }
    auto records = fromXml(read.bytes, error);
    if (!records)
        return false;
    m_records = std::move(*records);
    m_open = true;
    return true;
}

bool ChannelTable::save(const QString &path, QString *error) const {
    QSaveFile file(path);
    const QByteArray xml = toXml(m_records);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace zuv
