/*
 * Keeps the TV channels in step across the Channel Setup lines, the live list built from them, the
 * auto-tune values in the registry and the per-channel records in channels.xml. Reading the
 * Channels key fills only the setup lines; CanaleREG then turns them into live entries and
 * auto-tune values. A channel change hands the entry's number to the tuner, which looks the
 * frequency up in those values, so the value must be written before the tune. Manual tuning and
 * the scan take the same route through the scratch channel. Live entries and table records are
 * joined by name, the player is reached through ChannelHost, and views follow the signals.
 */
#include "capture/channelunit.h"

#include "capture/channeltuner.h"
#include "model/program.h"
#include "platform/registry.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCapture)

namespace zuv {

namespace {

// What FindInterface answers when the device lacks the interface.
constexpr ResultCode E_NOINTERFACE = qint32(0x80004002u);
// More entries than this in the Channels key is a damaged count, not a channel list.
constexpr qint64 kMaxSetupEntries = 10000;

QString channelsKey() {
    return settingsSubKeyPath(QStringLiteral("Channels"));
}

} // namespace

ChannelUnit::ChannelUnit(ChannelHost &host, QObject *parent) : QObject(parent), m_host(host) {
    // With an interval of 0 the timer fires whenever the event loop is free, so a scan advances
    // one frequency per tick and the window can still react between ticks.
    m_scanTimer.setInterval(0);
    connect(&m_scanTimer, &QTimer::timeout, this, [this] { scanStep(); });
}

ChannelUnit::~ChannelUnit() = default;

// --- The live list -----------------------------------------------------------------------------

QStringList ChannelUnit::names() const {
    QStringList list;
    for (const TChannel &channel : m_channels)
        list.append(channel.name);
    return list;
}

// An index outside the list counts as no selection. The new index is stored before the signal goes
// out and an unchanged one emits nothing, so a view that answers selectionChanged by calling
// select with the same index does not loop.
void ChannelUnit::select(int index) {
    if (index < -1 || index >= m_channels.size())
        index = -1;
    if (index == m_selected)
        return;
    m_selected = index;
    emit selectionChanged(index);
}

// The list is emptied before the selection is dropped, so a slot on selectionChanged already sees
// no channels. The current channel and the current and previous indexes are left as they were.
void ChannelUnit::clearList() {
    m_channels.clear();
    select(-1);
    emit listChanged();
}

// The result speaks only for the frequency: a missing store or a failed write still gives true.
// For example, count 20325 is 203250000 Hz, stored as a DWORD under the channel's number in the
// key of tuning space 0, the space the tuning code here selects.
bool ChannelUnit::writeAutoTune(const QString &number, qint64 count) {
    const std::optional<quint32> hertz = countToHertz(count);
    if (!hertz)
        return false;
    if (RegistryStore *store = m_host.registry()) {
        // Failed writes are ignored: the tuner then finds no frequency for the channel.
        if (!WriteRegValue(*store, Hive::LocalMachine,
                           AutoTuneTable::keyPath(0) + QLatin1Char('\\') + number, RegType::Dword,
                           encodeRegDword(*hertz)))
            qCInfo(lcCapture).noquote() << "auto-tune value" << number << "not written";
    }
    return true;
}

// The entry is added even when its count gives no frequency. The number is passed in rather than
// taken from the list position, because the two can differ: if the second of three setup lines has
// no bar, the live entries 0 and 1 carry the numbers 1 and 3.
void ChannelUnit::channelreg(const QString &number, qint64 count, const QString &name) {
    if (!writeAutoTune(number, count))
        qCWarning(lcCapture).noquote() << "channel" << number << "has no tuner frequency";
    m_current = TChannel{name, number};
    m_channels.append(m_current);
    emit listChanged();
}

void ChannelUnit::ChangeChannel(int index) {
    if (index < 0 || index >= m_channels.size()) {
        qCInfo(lcCapture) << "channel change: no list entry" << index;
        return;
    }
    if (!m_host.enhancedAudioMode()) {
        changeChannelNow(index);
        return;
    }
    // The line falls quiet first; the change follows once it has.
    m_host.muteForSwitch(true);
    // Passing this as the context drops the call if the unit is destroyed within the 100 ms. Only
    // the index is captured, so changeChannelNow checks it again against the list as it is by
    // then.
    QTimer::singleShot(100, this, [this, index] { changeChannelNow(index); });
}

void ChannelUnit::changeChannelNow(int index) {
    const bool silent = m_host.enhancedAudioMode();
    if (index < 0 || index >= m_channels.size()) {
        // The list was rebuilt meanwhile.
        if (silent)
            m_host.muteForSwitch(false);
        return;
    }
    select(index);
    m_host.setLastChannel(index);
    m_current = m_channels.at(index);
    ChannelTuner *tuner = m_host.findTuner();
    // This records only whether a tuner was there; the result of put_Channel below is not passed
    // on. Without a tuner the rest still runs, so the list, the status text and the saved settings
    // follow the choice.
    m_host.setLastResult(tuner ? S_OK : E_NOINTERFACE);
    showChannel();
    if (tuner)
        tuner->put_Channel(m_current.number.toLong(), 1, 1);
    m_tunedAway = false;
    if (silent)
        m_host.muteForSwitch(false);
    // The pair lets RecallChannel1Click toggle: going from 2 to 5 leaves previous 2 and current 5,
    // and a recall then tunes 2 and leaves previous 5.
    m_previousIndex = m_currentIndex;
    m_currentIndex = index;
    bool saved = false;
    const bool keepVolume = m_host.muteBoxChecked();
    // Stored settings are found by name, not by index, since the table's order is independent of
    // the live list. With no open table nothing counts as saved, and the picture from before is
    // given back below.
    if (m_table.isOpen())
        m_table.walk(m_current.name, [this, keepVolume, &saved](ChannelRecord &record) {
            saved = true;
            if (!keepVolume)
                m_host.setMixerVolume(record.channel_volume);
            // The levels are remembered only on the first channel with saved settings. If
            // brightness was 50, channel A sets 70 and channel B sets 30, a following channel
            // without a record gets 50 back, not 70.
            if (!m_pictureBeforeChannels)
                m_pictureBeforeChannels = m_host.imageLevels();
            m_host.setImageLevels({record.channel_brightness, record.channel_contrast,
                                   record.channel_hue, record.channel_saturation});
            m_host.putFormatTv(record.channel_tvformat);
        });
    // Another channel's picture is not this one's.
    if (!saved)
        restorePictureBeforeChannels();
}

void ChannelUnit::noteChannel(int index) {
    if (index < 0 || index >= m_channels.size()) {
        qCInfo(lcCapture) << "channel noted: no list entry" << index;
        return;
    }
    select(index);
    m_host.setLastChannel(index);
    m_current = m_channels.at(index);
    showChannel();
    // The indexes move as in a real change, so a recall works from here too. m_tunedAway is left
    // alone because the tuner has not moved.
    m_previousIndex = m_currentIndex;
    m_currentIndex = index;
}

void ChannelUnit::showChannel() {
    m_host.setStatusText(m_current.name);
    if (m_host.osdChannelNames())
        emit channelNameOnScreen(m_current.name);
}

void ChannelUnit::restorePictureBeforeChannels() {
    if (!m_pictureBeforeChannels)
        return;
    const ImageLevels before = *m_pictureBeforeChannels;
    // Cleared before the levels are applied, so a second call finds nothing to restore and the
    // next channel with saved settings takes a fresh copy.
    m_pictureBeforeChannels.reset();
    m_host.setImageLevels(before);
}

void ChannelUnit::nextChannel() {
    if (m_channels.isEmpty())
        return;
    // Without a selection the step starts from the channel last switched to. With five entries,
    // index 4 gives (4 + 1) % 5 = 0; the empty list is ruled out above because the modulo would
    // divide by zero.
    const int from = m_selected >= 0 ? m_selected : m_currentIndex;
    ChangeChannel((from + 1) % int(m_channels.size()));
}

void ChannelUnit::previousChannel() {
    if (m_channels.isEmpty())
        return;
    const int from = m_selected >= 0 ? m_selected : m_currentIndex;
    ChangeChannel(from <= 0 ? int(m_channels.size()) - 1 : from - 1);
}

void ChannelUnit::RecallChannel1Click() {
    ChangeChannel(m_previousIndex);
}

int ChannelUnit::indexOfName(const QString &name) const {
    for (int i = 0; i < m_channels.size(); ++i)
        if (m_channels.at(i).name == name)
            return i;
    return -1;
}

// The hot key leads to a table record, the record to its name and the name to a live entry. A
// record whose channel is no longer in the live list therefore gives nullopt.
std::optional<int> ChannelUnit::hotkeyChannelIndex(int number) const {
    if (!m_table.isOpen())
        return std::nullopt;
    const std::optional<int> record = m_table.hotkeyIndex(number);
    if (!record)
        return std::nullopt;
    const int index = indexOfName(m_table.records().at(*record).channel_name);
    if (index < 0)
        return std::nullopt;
    return index;
}

// The selection acts as the switch here: CanaleREG sets it from the last channel when that index
// is still in the list, and without it nothing is tuned at start.
void ChannelUnit::restoreChannel(const QString &startupName) {
    if (m_selected < 0)
        return;
    if (startupName.isEmpty()) {
        ChangeChannel(m_host.lastChannel());
        return;
    }
    for (int i = 0; i < m_channels.size(); ++i)
        if (m_channels.at(i).name == startupName)
            ChangeChannel(i);
}

void ChannelUnit::OnSelectCanale(int tag) {
    // Selected at once so that the list shows the choice even while ChangeChannel waits for the
    // line to fall quiet. Tag 1 is index 0; a tag outside the list clears the selection and tunes
    // nothing.
    select(tag - 1);
    ChangeChannel(tag - 1);
}

// --- Tuning ------------------------------------------------------------------------------------

void ChannelUnit::ManualTune(int mhz) {
    // Dropping the first character of the decimals leaves the part from the point on: 203 with
    // "0.25" becomes "203.25".
    const QString text = QString::number(mhz) + m_decimals.mid(1);
    const std::optional<qint64> count = frequencyCount(text, m_frequencyFix);
    if (!count || !writeAutoTune(QString::number(kScratchChannel), *count)) {
        m_host.showMessage(conversionErrorText(text));
        return;
    }
    ChannelTuner *tuner = m_host.findTuner();
    m_host.setLastResult(tuner ? S_OK : E_NOINTERFACE);
    if (tuner) {
        // The tuner must look in space 0, where writeAutoTune has just put the frequency. This
        // result is replaced by that of AutoTune two lines on, which is the one that remains.
        m_host.setLastResult(tuner->put_TuningSpace(0));
        long found = 0;
        m_host.setLastResult(tuner->AutoTune(kScratchChannel, &found));
        m_tunedAway = true;
    }
    emit setupStatus(QStringLiteral("Current: ") + text);
    emit frequencyTuned(text);
}

// The flag is cleared by the channel change itself, so a second call does not tune again unless a
// setup frequency was tuned in between.
void ChannelUnit::returnToSelectedChannel() {
    if (m_tunedAway && m_selected >= 0)
        ChangeChannel(m_selected);
}

void ChannelUnit::AutoTune(int first, int last) {
    if (scanning() || first > last)
        return;
    // The decimals are fixed for the whole scan, so changing them meanwhile cannot shift the
    // spacing between two finds, which the merging in scanStep relies on.
    m_scanDecimals = m_decimals.mid(1);
    emit scanRange(first, last);
    m_lastFoundCount = 0;
    m_scanValue = first;
    m_scanLast = last;
    m_scanTimer.start();
}

// Each tick writes one frequency to the scratch value, tunes it and sets up the next. A frequency
// that cannot be converted ends the scan with a message, and scanFinished is emitted on that path
// as well so that listeners are not left waiting.
void ChannelUnit::scanStep() {
    const int v = m_scanValue;
    const QString text = QString::number(v) + m_scanDecimals;
    const std::optional<qint64> count = frequencyCount(text, m_frequencyFix);
    if (!count || !writeAutoTune(QString::number(kScratchChannel), *count)) {
        m_scanTimer.stop();
        m_host.showMessage(conversionErrorText(text));
        emit scanFinished();
        return;
    }
    emit setupStatus(QStringLiteral("Current: ") + text);
    const bool found = MyAutoTune(kScratchChannel, true);
    m_tunedAway = m_tunedAway || m_host.findTuner() != nullptr;
    emit scanProgress(v);
    // Counts are 10 kHz steps, so a difference of 100 is 1 MHz: finds at 203.25 (20325) and 204.25
    // (20425) leave only the second. The row removed is the selected one, and each find selects
    // its new row. As the last count moves along with every find, a run of three neighbours also
    // shrinks to its last.
    if (found) {
        // Neighbouring whole MHz both carrying signal are one station: the later one stays.
        if (m_moreAccurate && *count == m_lastFoundCount + 100 && m_setupSelection >= 0 &&
            m_setupSelection < m_setup.size()) {
            m_setup.removeAt(m_setupSelection);
            m_setupSelection = -1;
        }
        m_setup.append(QStringLiteral("ChannelFound ") + text + QStringLiteral(" | ") + text);
        emit setupEntriesChanged();
        setSetupSelection(int(m_setup.size()) - 1);
        m_lastFoundCount = *count;
    }
    // Compared before the step, so the last value is scanned too and a scan with first equal to
    // last makes exactly one tick.
    if (v >= m_scanLast) {
        m_scanTimer.stop();
        emit setupStatus(QStringLiteral("Scan complete..."));
        emit scanFinished();
        return;
    }
    m_scanValue = v + 1;
}

// True means that a signal was found. Without a tuner it is false, which lets a scan run to its
// end without adding entries.
bool ChannelUnit::MyAutoTune(long channel, bool autoTune) {
    ChannelTuner *tuner = m_host.findTuner();
    if (!tuner)
        return false;
    tuner->put_TuningSpace(0);
    if (autoTune) {
        // The starting value is anything but 1, so a call that leaves it untouched reads as not
        // found.
        long found = -8;
        tuner->AutoTune(channel, &found);
        return found == 1;
    }
    const ResultCode tuned = tuner->put_Channel(channel, 1, 1);
    AMTunerSignalStrength strength = AMTUNER_NOSIGNAL;
    tuner->SignalPresent(&strength);
    // S_FALSE means tuned but without signal, so only S_OK counts; a test for mere success would
    // accept empty frequencies.
    return tuned == S_OK;
}

void ChannelUnit::TuningSpace() {
    if (ChannelTuner *tuner = m_host.findTuner())
        tuner->put_TuningSpace(0);
}

// --- The Channel Setup list and its stores -----------------------------------------------------

void ChannelUnit::setSetupEntries(const QStringList &entries) {
    m_setup.clear();
    for (const QString &entry : entries)
        m_setup.append(cleanChannelText(entry));
    if (m_setupSelection >= m_setup.size())
        m_setupSelection = -1;
    emit setupEntriesChanged();
}

void ChannelUnit::setSetupSelection(int index) {
    if (index < -1 || index >= m_setup.size())
        index = -1;
    m_setupSelection = index;
    emit setupSelectionChanged(index);
}

// Fills only the setup list; the live list and the auto-tune values follow when CanaleREG runs.
// The stored count is the number of entries less one, so a count of 4 stands for the values "1" to
// "5".
void ChannelUnit::readChannelsKey() {
    m_countAtStartup = -1;
    RegistryStore *store = m_host.registry();
    if (!store || !store->keyExists(Hive::CurrentUser, channelsKey()))
        return;
    const std::optional<RegValue> canale =
        store->value(Hive::CurrentUser, channelsKey(), QStringLiteral("canale"));
    std::optional<qint64> n;
    if (canale && canale->type == RegType::Dword) {
        // Read as signed, so that 0xFFFFFFFF becomes -1, an empty list, instead of a huge count
        // that would be taken for damage.
        if (const auto dword = decodeRegDword(canale->data))
            n = qint32(*dword);
    } else if (canale && (canale->type == RegType::Sz || canale->type == RegType::ExpandSz)) {
        bool ok = false;
        const qint64 number = decodeRegText(canale->data).trimmed().toLongLong(&ok);
        if (ok)
            n = number;
    }
    QStringList entries;
    const auto entryText = [&](qint64 i) -> std::optional<QString> {
        const std::optional<RegValue> value =
            store->value(Hive::CurrentUser, channelsKey(), QString::number(i));
        if (!value)
            return std::nullopt;
        if (value->type == RegType::Sz || value->type == RegType::ExpandSz) {
            // An imported file can hold anything; the list keeps only what it can show and store.
            const QString text = decodeRegText(value->data);
            const QString clean = cleanChannelText(text);
            if (clean != text)
                qCWarning(lcCapture)
                    << "Channels value" << i << "holds control characters; they are read as blanks";
            return clean;
        }
        qCWarning(lcCapture) << "Channels value" << i << "is not text; read as an empty line";
        // An empty line rather than nullopt: nullopt would end the one-by-one reading below at
        // this value and lose the entries after it.
        return QString();
    };
    if (!n || *n > kMaxSetupEntries) {
        // The count is damaged: the entries that are there still make the list, and the key
        // stays as it is until the list is saved.
        m_host.showMessage(QStringLiteral(
            "The channel list in the settings has a damaged count (\"canale\"); the channels "
            "stored under it were read one by one. Press OK in Channel Setup to store it again."));
        for (qint64 i = 1; i <= kMaxSetupEntries; ++i) {
            const std::optional<QString> text = entryText(i);
            if (!text)
                break;
            entries.append(*text);
        }
        m_countAtStartup = int(entries.size()) - 1;
    } else {
        m_countAtStartup = int(*n);
        // A missing value becomes an empty line instead of being skipped. The place in the list is
        // the channel number, so closing the gap would renumber every later channel.
        for (qint64 i = 1; i <= *n + 1; ++i)
            entries.append(entryText(i).value_or(QString()));
    }
    m_setup = entries;
    m_setupSelection = -1;
    emit setupEntriesChanged();
}

// Rebuilds the live list from the setup lines while storing them. The return value covers only the
// frequencies; a failed commit is logged and does not change it.
bool ChannelUnit::CanaleREG() {
    RegistryStore *store = m_host.registry();
    if (store)
        store->createKey(Hive::CurrentUser, channelsKey());
    clearList();
    std::optional<RegistryStore::Batch> batch;
    if (store)
        batch.emplace(*store);
    bool complete = true;
    const QString key = channelsKey() + QLatin1Char('\\');
    for (int n = 1; n <= m_setup.size(); ++n) {
        const QString &line = m_setup.at(n - 1);
        if (store)
            WriteRegNumber(*store, Hive::CurrentUser, key + QStringLiteral("canale"),
                           qint32(m_setup.size() - 1));
        const SetupLine split = splitSetupLine(line);
        // A line without a bar is stored like the others but gives no live channel. It still uses
        // up its number, so the channels after it keep theirs.
        if (split.hasBar) {
            const std::optional<qint64> count = frequencyCount(split.frequency, m_frequencyFix);
            // Both conversions are checked before channelreg, which would add the entry
            // regardless. On failure the loop ends before this line is written, while the entries
            // registered so far stay in the live list.
            if (!count || !countToHertz(*count)) {
                m_host.showMessage(conversionErrorText(split.frequency));
                complete = false;
                break;
            }
            channelreg(QString::number(n), *count, split.name);
        }
        if (store)
            WriteRegText(*store, Hive::CurrentUser, key + QString::number(n), line);
    }
    if (batch && !batch->commit())
        qCWarning(lcCapture) << "the channel list was not stored";
    // The batch is ended before the key is deleted or looked up, so neither happens while it is
    // still open.
    batch.reset();
    // The key was created at the top whatever the list held; for an empty list it is removed
    // again, so the next start finds no key.
    if (complete && m_setup.isEmpty() && store)
        store->deleteKey(Hive::CurrentUser, channelsKey());
    // The list is in the registry now, so the next TV start of this run rebuilds it too rather
    // than leaving the channel list empty until the program starts again.
    if (store && store->keyExists(Hive::CurrentUser, channelsKey()))
        m_countAtStartup = int(m_setup.size()) - 1;
    m_overrideCount = int(m_setup.size());
    // Clearing the list dropped the selection, so it is taken again from the last channel. This
    // does not tune, and an index beyond the new list leaves nothing selected.
    const int last = m_host.lastChannel();
    if (last >= 0 && last < m_channels.size())
        select(last);
    return complete;
}

void ChannelUnit::DataFill() {
    const QString path = m_host.channelTablePath();
    // Only a missing file is created. One that exists but cannot be read goes straight to the load
    // below, so its contents are not replaced by defaults.
    if (!QFileInfo::exists(path)) {
        m_table.NewTable();
        const ImageLevels levels = m_host.imageLevels();
        // Each setup line gets a record holding the present volume, picture and TV standard, with
        // -1 for no hot key, so the first visit to a channel changes nothing until its own values
        // are saved.
        for (const QString &line : std::as_const(m_setup)) {
            ChannelRecord record;
            record.channel_name = splitSetupLine(line).name;
            record.channel_volume = m_host.mixerVolume();
            record.channel_brightness = levels.brightness;
            record.channel_contrast = levels.contrast;
            record.channel_hue = levels.hue;
            record.channel_saturation = levels.saturation;
            record.channel_tvformat = m_host.getFormatTv();
            record.channel_hotkey = -1;
            m_table.records().append(record);
        }
        QString error;
        if (!m_table.save(path, &error))
            qCWarning(lcCapture).noquote() << "channels.xml not written:" << error;
    }
    QString error;
    // Loaded even right after being written, so the table in use always comes from the file. If
    // the write failed and there is no file, the failure is reported here.
    if (m_table.load(path, &error)) {
        m_tableError.clear();
        return;
    }
    // A closed table is what the other methods test for: channel changes then apply no stored
    // settings, and both save methods stop before writing to the file.
    m_table.close();
    m_tableError = error;
    m_host.showMessage(QStringLiteral("%1 could not be read: %2. It is kept as it is; the "
                                      "channels' own settings wait until it is repaired or "
                                      "moved away.")
                           .arg(path, error));
}

bool ChannelUnit::saveTable() {
    QString error;
    if (m_table.save(m_host.channelTablePath(), &error))
        return true;
    m_host.showMessage(QStringLiteral("The channel settings could not be saved to %1: %2")
                           .arg(m_host.channelTablePath(), error));
    return false;
}

bool ChannelUnit::saveSettings(const QString &typedName, const ChannelRecord &values) {
    if (!m_table.isOpen())
        DataFill();
    if (!m_table.isOpen())
        return false; // unreadable: DataFill has said so, and the file stays
    const QString name = cleanChannelText(typedName);
    bool matched = false;
    m_table.walk(name, [&](ChannelRecord &record) {
        // Assigning the values overwrites the name as well, so the record's own is put back; it is
        // what ties the record to its live channel.
        const QString keep = record.channel_name;
        record = values;
        record.channel_name = keep;
        matched = true;
    });
    if (!matched) {
        ChannelRecord record = values;
        record.channel_name = name;
        m_table.records().append(record);
    }
    return saveTable();
}

bool ChannelUnit::saveToAll(const ChannelRecord &values) {
    if (!m_table.isOpen())
        DataFill();
    if (!m_table.isOpen())
        return false;
    for (ChannelRecord &record : m_table.records()) {
        const QString name = record.channel_name;
        // The hot key belongs to one channel. Copied to all, the same number would stand in every
        // record and no longer tell hotkeyChannelIndex which channel is meant.
        const qint32 hotkey = record.channel_hotkey;
        record = values;
        record.channel_name = name;
        record.channel_hotkey = hotkey;
    }
    return saveTable();
}

} // namespace zuv
