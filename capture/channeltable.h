#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zuv {

// Frequencies are MHz text with two decimals ("224.25"); the count is that text without its
// points read as a whole number of 10 kHz steps (22425); the tuner takes count x 10000 hertz.
// A text with one decimal follows the same rule ("224.5" is 2245, that is 22.45 MHz).
// The count of a frequency text, less 575 (5.75 MHz) with the frequency correction.
std::optional<qint64> frequencyCount(const QString &text, bool correction);
// The hertz of a count, nullopt when it does not fit the tuner's 32-bit unsigned value.
std::optional<quint32> countToHertz(qint64 count);
// The standard conversion error of a text that is not a number.
QString conversionErrorText(const QString &text);

// Channel names and list lines as they can be kept and shown: each character that would break
// a line of the list or of the chat, or that channels.xml cannot hold (controls, U+FFFE and
// U+FFFF, halves of a surrogate pair on their own), becomes a blank.
QString cleanChannelText(const QString &text);

// One line of the Channel Setup list: "name | 224.25". The split goes at the last bar; the
// frequency ends where a later bar would start.
struct SetupLine {
    QString name;
    QString frequency;
    bool hasBar = false;
};
SetupLine splitSetupLine(const QString &line);
QString joinSetupLine(const QString &name, const QString &frequency);

// One record of the per-channel settings table.
struct ChannelRecord {
    QString channel_name;
    qint32 channel_volume = 0;
    qint32 channel_brightness = 0;
    qint32 channel_contrast = 0;
    qint32 channel_hue = 0;
    qint32 channel_saturation = 0;
    qint32 channel_tvformat = 0;
    qint32 channel_hotkey = -1;

    bool operator==(const ChannelRecord &) const = default;
};

// The per-channel settings kept in channels.xml, records matched by name (several may share
// one). The file is the client-dataset XML data packet.
class ChannelTable {
public:
    bool isOpen() const { return m_open; }
    void close() { m_open = false; }
    // An empty open table (the eight fields are fixed).
    void NewTable();
    QList<ChannelRecord> &records() { return m_records; }
    const QList<ChannelRecord> &records() const { return m_records; }

    // Visits the records named `name` from the first; the walk stops after the first record
    // that bears the name of the last record, so records after it are never visited.
    void walk(const QString &name, const std::function<void(ChannelRecord &)> &apply);
    // The first record, in walk order, whose hot key is `number`.
    std::optional<int> hotkeyIndex(int number) const;

    // Reads the packet; rows carrying change-log markings are taken as they stand, and names
    // are cleaned as the list's are. On failure *error says why and the table is left as it was.
    bool load(const QString &path, QString *error);
    // Writes through a temporary file renamed over the old one. Names are written cleaned, so
    // the file always reads back.
    bool save(const QString &path, QString *error) const;

    static QByteArray toXml(const QList<ChannelRecord> &records);
    static std::optional<QList<ChannelRecord>> fromXml(const QByteArray &bytes, QString *error);

private:
    QList<ChannelRecord> m_records;
    bool m_open = false;
};

} // namespace zuv
