#include "broadcast/broadcastpresets.h"

#include "platform/dataprotection.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <array>

namespace zuv {

namespace {

enum class FieldType { String, Boolean, Integer };

struct Field {
    const char *name;
    FieldType type;
    QString BroadcastPreset::*text = nullptr;
    bool BroadcastPreset::*flag = nullptr;
    int BroadcastPreset::*number = nullptr;
    // The relay's fields, which live in the preset's RelaySettings.
    QString RelaySettings::*relayText = nullptr;
    bool RelaySettings::*relayFlag = nullptr;
    int RelaySettings::*relayNumber = nullptr;
};

constexpr int kStringWidth = 250;

const std::array<Field, 23> kFields{{
    {"bcast_preset", FieldType::String, &BroadcastPreset::name},
    {"bcast_callvotemode", FieldType::Boolean, nullptr, &BroadcastPreset::callvoteMode},
    {"bcast_denychanchange", FieldType::Boolean, nullptr, &BroadcastPreset::remoteChangeAllowed},
    {"bcast_saveacopy", FieldType::Boolean, nullptr, &BroadcastPreset::saveCopy},
    {"bcast_codec", FieldType::Integer, nullptr, nullptr, &BroadcastPreset::codec},
    {"bcast_inputres", FieldType::Integer, nullptr, nullptr, &BroadcastPreset::inputRes},
    {"bcast_usedeint", FieldType::Boolean, nullptr, &BroadcastPreset::useDeinterlace},
    {"bcast_preview", FieldType::Boolean, nullptr, &BroadcastPreset::preview},
    {"bcast_outputres", FieldType::Integer, nullptr, nullptr, &BroadcastPreset::outputRes},
    {"bcast_vbitrate", FieldType::String, &BroadcastPreset::videoKbps},
    {"bcast_abitrate", FieldType::String, &BroadcastPreset::audioKbps},
    {"bcast_fps", FieldType::String, &BroadcastPreset::fps},
    {"bcast_port", FieldType::String, &BroadcastPreset::port},
    {"bcast_maxusers", FieldType::String, &BroadcastPreset::maxUsers},
    {"bcast_psw", FieldType::String, &BroadcastPreset::password},
    {"bcast_file", FieldType::String, &BroadcastPreset::localFile},
    {"bcast_chatport", FieldType::String, &BroadcastPreset::chatPort},
    {"relay_enabled", FieldType::Boolean, nullptr, nullptr, nullptr, nullptr,
     &RelaySettings::enabled},
    {"relay_target", FieldType::String, nullptr, nullptr, nullptr, &RelaySettings::target},
    {"relay_key", FieldType::String, nullptr, nullptr, nullptr, &RelaySettings::key},
    {"relay_vbitrate", FieldType::Integer, nullptr, nullptr, nullptr, nullptr, nullptr,
     &RelaySettings::videoBitrate},
    {"relay_abitrate", FieldType::Integer, nullptr, nullptr, nullptr, nullptr, nullptr,
     &RelaySettings::audioBitrate},
    {"relay_keyframe", FieldType::Integer, nullptr, nullptr, nullptr, nullptr, nullptr,
     &RelaySettings::keyFrameSeconds},
}};

QString &textOf(BroadcastPreset &record, const Field &field) {
    return field.text ? record.*field.text : record.relay.*field.relayText;
}
const QString &textOf(const BroadcastPreset &record, const Field &field) {
    return field.text ? record.*field.text : record.relay.*field.relayText;
}
bool &flagOf(BroadcastPreset &record, const Field &field) {
    return field.flag ? record.*field.flag : record.relay.*field.relayFlag;
}
bool flagOf(const BroadcastPreset &record, const Field &field) {
    return field.flag ? record.*field.flag : record.relay.*field.relayFlag;
}
int &numberOf(BroadcastPreset &record, const Field &field) {
    return field.number ? record.*field.number : record.relay.*field.relayNumber;
}
int numberOf(const BroadcastPreset &record, const Field &field) {
    return field.number ? record.*field.number : record.relay.*field.relayNumber;
}

const char *typeName(FieldType type) {
    switch (type) {
    case FieldType::String:
        return "string";
    case FieldType::Boolean:
        return "boolean";
    case FieldType::Integer:
        return "i4";
    }
    return "string";
}

// The remote-control password and the relay's stream key are protected in the file.
bool isSecret(const Field &field) {
    return field.text == &BroadcastPreset::password || field.relayText == &RelaySettings::key;
}

} // namespace

bool BroadcastPresets::open(const QString &path, QString *error) {
    m_path = path;
    m_records.clear();
    m_current = -1;
    m_changed = false;
    m_readError.clear();
    QFile file(path);
    m_existedAtOpen = file.exists();
    if (!m_existedAtOpen)
        return true;
    std::optional<QList<BroadcastPreset>> records;
    if (!file.open(QIODevice::ReadOnly))
        m_readError = file.errorString();
    else
        records = fromDataPacket(file.readAll(), &m_readError);
    if (!records) {
        if (error)
            *error = m_readError;
        return false;
    }
    m_records = *records;
    m_current = m_records.isEmpty() ? -1 : 0;
    return true;
}

void BroadcastPresets::setCurrent(int index) {
    if (index >= -1 && index < m_records.size())
        m_current = index;
}

const BroadcastPreset *BroadcastPresets::currentRecord() const {
    return m_current >= 0 && m_current < m_records.size() ? &m_records.at(m_current) : nullptr;
}

bool BroadcastPresets::append(const BroadcastPreset &preset, QString *error) {
    if (!m_readError.isEmpty()) {
        *error = m_readError;
        return false;
    }
    m_records.append(preset);
    m_current = int(m_records.size()) - 1;
    m_changed = true;
    return write(error);
}

bool BroadcastPresets::saveCurrent(const BroadcastPreset &preset, QString *error) {
    if (!m_readError.isEmpty()) {
        *error = m_readError;
        return false;
    }
    if (m_current < 0 || m_current >= m_records.size()) {
        *error = QStringLiteral("No preset is selected.");
        return false;
    }
    BroadcastPreset &record = m_records[m_current];
    const QString name = record.name;
    record = preset;
    record.name = name;
    m_changed = true;
    return write(error);
}

void BroadcastPresets::renameCurrent(const QString &name) {
    if (m_current < 0 || m_current >= m_records.size())
        return;
    m_records[m_current].name = name;
    m_changed = true;
}

void BroadcastPresets::removeCurrent() {
    if (m_current < 0 || m_current >= m_records.size())
        return;
    m_records.removeAt(m_current);
    m_current = std::min(m_current, int(m_records.size()) - 1);
    m_changed = true;
}

bool BroadcastPresets::close(QString *error) {
    if (!m_changed || !m_existedAtOpen || !m_readError.isEmpty())
        return true;
    return write(error);
}

bool BroadcastPresets::write(QString *error) {
    // A crash or a full disk while writing leaves the previous file whole.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray packet = toDataPacket();
    if (file.write(packet) != packet.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    m_changed = false;
    m_existedAtOpen = true;
    return true;
}

QByteArray BroadcastPresets::toDataPacket() const {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("DATAPACKET"));
    xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("METADATA"));
    xml.writeStartElement(QStringLiteral("FIELDS"));
    for (const Field &field : kFields) {
        xml.writeEmptyElement(QStringLiteral("FIELD"));
        xml.writeAttribute(QStringLiteral("attrname"), QString::fromLatin1(field.name));
        xml.writeAttribute(QStringLiteral("fieldtype"), QString::fromLatin1(typeName(field.type)));
        if (field.type == FieldType::String)
            xml.writeAttribute(QStringLiteral("WIDTH"), QString::number(kStringWidth));
    }
    xml.writeEndElement(); // FIELDS
    xml.writeEmptyElement(QStringLiteral("PARAMS"));
    xml.writeEndElement(); // METADATA
    xml.writeStartElement(QStringLiteral("ROWDATA"));
    for (const BroadcastPreset &record : m_records) {
        xml.writeEmptyElement(QStringLiteral("ROW"));
        for (const Field &field : kFields) {
            QString value;
            switch (field.type) {
            case FieldType::String:
                value = textOf(record, field);
                if (isSecret(field) && !value.isEmpty())
                    value = m_protector ? m_protector->protect(value) : QString();
                break;
            case FieldType::Boolean:
                value = flagOf(record, field) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                break;
            case FieldType::Integer:
                value = QString::number(numberOf(record, field));
                break;
            }
            xml.writeAttribute(QString::fromLatin1(field.name), value);
        }
    }
    xml.writeEndElement(); // ROWDATA
    xml.writeEndElement(); // DATAPACKET
    xml.writeEndDocument();
    return bytes;
}

std::optional<QList<BroadcastPreset>> BroadcastPresets::fromDataPacket(const QByteArray &bytes,
                                                                       QString *error) const {
    const QByteArray start = bytes.left(64).trimmed();
    if (!start.startsWith("<?xml") && !start.startsWith("<DATAPACKET")) {
        *error = QStringLiteral("The presets file is not an XML data packet; it is left as it is.");
        return std::nullopt;
    }
    QList<BroadcastPreset> records;
    QXmlStreamReader xml(bytes);
    bool packet = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("DATAPACKET")) {
            packet = true;
            continue; // into its children
        }
        if (!packet)
            break;
        if (xml.name() == QLatin1String("ROWDATA")) {
            while (xml.readNextStartElement()) {
                if (xml.name() != QLatin1String("ROW")) {
                    xml.skipCurrentElement();
                    continue;
                }
                const QXmlStreamAttributes attributes = xml.attributes();
                BroadcastPreset record;
                for (const Field &field : kFields) {
                    const QString name = QString::fromLatin1(field.name);
                    if (!attributes.hasAttribute(name))
                        continue;
                    const QString value = attributes.value(name).toString();
                    switch (field.type) {
                    case FieldType::String:
                        textOf(record, field) = value;
                        if (isSecret(field) && m_protector && !value.isEmpty()) {
                            // Text not in the protected form was stored in clear.
                            if (const std::optional<QString> clear = m_protector->unprotect(value))
                                textOf(record, field) = *clear;
                        }
                        break;
                    case FieldType::Boolean:
                        flagOf(record, field) =
                            value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
                        break;
                    case FieldType::Integer:
                        numberOf(record, field) = value.toInt();
                        break;
                    }
                }
                records.append(record);
                xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError() || !packet) {
        *error = QStringLiteral("The presets file cannot be read: %1")
                     .arg(packet ? xml.errorString() : QStringLiteral("no data packet"));
        return std::nullopt;
    }
    return records;
}

} // namespace zuv
