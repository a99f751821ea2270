#pragma once

#include "capture/captureresult.h"
#include "capture/channeltable.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace zuv {

class ChannelTuner;
class RegistryStore;

// One live channel: its name and its number as decimal text (its 1-based place in the Channel
// Setup list, which is both the tuner's channel number and the name of its auto-tune value).
struct TChannel {
    QString name;
    QString number;
};

// The image settings bars.
struct ImageLevels {
    int brightness = 0;
    int contrast = 0;
    int hue = 0;
    int saturation = 0;
    bool operator==(const ImageLevels &) const = default;
};

// What the channels need from the player around them.
class ChannelHost {
public:
    virtual ~ChannelHost() = default;
    virtual RegistryStore *registry() = 0;
    // The running card's tuner; null when there is none.
    virtual ChannelTuner *findTuner() = 0;
    virtual void setLastResult(ResultCode result) = 0;
    virtual bool enhancedAudioMode() const = 0;
    virtual void muteForSwitch(bool silence) = 0;
    virtual bool osdChannelNames() const = 0;
    virtual QString statusText() const = 0;
    virtual void setStatusText(const QString &text) = 0;
    // The main window's Mute box.
    virtual bool muteBoxChecked() const = 0;
    // The mixer volume slider (0..65535).
    virtual int mixerVolume() const = 0;
    virtual void setMixerVolume(int volume) = 0;
    virtual ImageLevels imageLevels() const = 0;
    virtual void setImageLevels(const ImageLevels &levels) = 0;
    virtual qint32 getFormatTv() = 0;
    virtual void putFormatTv(qint32 standard) = 0;
    virtual void showMessage(const QString &text) = 0;
    virtual QString channelTablePath() const = 0;
    // The last channel (stored at exit).
    virtual void setLastChannel(int index) = 0;
    virtual int lastChannel() const = 0;
};

// The TV channels: the live channel list and its switching, the tuning through the auto-tune
// table (by hand and by scan), the Channel Setup list with its registry store and the per-channel
// settings table. Widgets only show this state.
class ChannelUnit : public QObject {
    Q_OBJECT
public:
    static constexpr long kScratchChannel = 199;

    explicit ChannelUnit(ChannelHost &host, QObject *parent = nullptr);
    ~ChannelUnit() override;

    // --- The live list ---
    QStringList names() const;
    const QList<TChannel> &channels() const { return m_channels; }
    int selectedIndex() const { return m_selected; }
    // Selects without tuning (-1: none).
    void select(int index);
    void clearList();
    TChannel currentChannel() const { return m_current; }
    int currentIndex() const { return m_currentIndex; }
    int previousIndex() const { return m_previousIndex; }
    // Registers channel `number` at `count` (10 kHz steps) as the live entry `name`.
    void channelreg(const QString &number, qint64 count, const QString &name);
    // Tunes list entry `index` and applies its stored settings; with Enhanced Audio Mode the
    // card's line falls quiet for 100 ms first.
    void ChangeChannel(int index);
    // A channel chosen while no card picture is shown: the list, the last channel, the status
    // text and the on-screen name follow, but nothing is tuned and its saved settings, which
    // belong to the card's picture and line, stay off whatever plays now.
    void noteChannel(int index);
    // Gives back the picture settings a channel's saved ones replaced, once the card's picture
    // is no longer shown; nothing when none are in force.
    void restorePictureBeforeChannels();
    void nextChannel();     // wraps to the first
    void previousChannel(); // wraps to the last
    void RecallChannel1Click();
    // The first live entry of that name; -1 when none.
    int indexOfName(const QString &name) const;
    // The live entry whose table record carries hot key `number`; nullopt when none.
    std::optional<int> hotkeyChannelIndex(int number) const;
    QString statusText() const { return m_host.statusText(); }
    // The channel restore of a TV or broadcast start: with a list selection, every entry named
    // `startupName` in list order (the last one wins), or without a name the last channel.
    void restoreChannel(const QString &startupName);
    // A selection in the channel menu (tag = number) or the list, which starts TV first when a
    // file graph is current (the caller does that); both tune.
    void OnSelectCanale(int tag);

    // --- Tuning ---
    // The "frecv. fix" correction and the decimals of the scan and the manual tuning bar.
    bool frequencyFix() const { return m_frequencyFix; }
    void setFrequencyFix(bool on) { m_frequencyFix = on; }
    QString decimals() const { return m_decimals; }
    void setDecimals(const QString &decimals) { m_decimals = decimals; }
    bool moreAccurate() const { return m_moreAccurate; }
    void setMoreAccurate(bool on) { m_moreAccurate = on; }
    // Writes `hertz` of the count into auto-tune value `number`; false when the count is not a
    // tuner frequency.
    bool writeAutoTune(const QString &number, qint64 count);
    void ManualTune(int mhz);
    // After the Channel Setup tuned frequencies of its own (by hand or by a scan), tunes the
    // selected list entry again, so that the picture is the channel the list shows.
    void returnToSelectedChannel();
    // The scan of first..last whole MHz, one frequency per timer tick.
    void AutoTune(int first, int last);
    bool scanning() const { return m_scanTimer.isActive(); }
    bool MyAutoTune(long channel, bool autoTune);
    void TuningSpace();

    // --- The Channel Setup list and its stores ---
    const QStringList &setupEntries() const { return m_setup; }
    void setSetupEntries(const QStringList &entries);
    int setupSelection() const { return m_setupSelection; }
    void setSetupSelection(int index);
    // Reads the Channels key (start-up); the count found, -1 without a key.
    void readChannelsKey();
    int channelCountAtStartup() const { return m_countAtStartup; }
    // Saves the list to the Channels key and rebuilds the live list and the auto-tune values;
    // false when a frequency is not a number (the message has been shown).
    bool CanaleREG();
    int ChannelOverrideCount() const { return m_overrideCount; }
    // Creates channels.xml when missing and opens the table.
    void DataFill();
    void NewTable() { m_table.NewTable(); }
    ChannelTable &table() { return m_table; }
    // False when the table could not be read: it is kept, and not written over.
    bool tableReadable() const { return m_tableError.isEmpty(); }
    // Stores the values in every record named `name`, or in a new one; saves channels.xml.
    bool saveSettings(const QString &name, const ChannelRecord &values);
    // Every record takes the values but keeps its hot key; saves channels.xml.
    bool saveToAll(const ChannelRecord &values);

signals:
    void listChanged();
    void selectionChanged(int index);
    // "OSD Channel Names": the name on screen for a while.
    void channelNameOnScreen(const QString &name);
    void setupEntriesChanged();
    void setupSelectionChanged(int index);
    void setupStatus(const QString &text);
    void scanRange(int first, int last);
    void scanProgress(int value);
    void scanFinished();
    // Manual tuning reached this frequency text.
    void frequencyTuned(const QString &text);

private:
    void changeChannelNow(int index);
    // The name in the first status panel and, when chosen, on screen.
    void showChannel();
    void scanStep();
    bool saveTable();

    ChannelHost &m_host;
    QList<TChannel> m_channels;
    int m_selected = -1;
    TChannel m_current;
    int m_currentIndex = 0;
    int m_previousIndex = 0;
    bool m_frequencyFix = false;
    QString m_decimals = QStringLiteral("0.25");
    bool m_moreAccurate = false;
    bool m_tunedAway = false; // the tuner left the current channel for a setup frequency
    // The picture settings before a channel's saved ones were applied; none while no channel's
    // are in force.
    std::optional<ImageLevels> m_pictureBeforeChannels;

    QStringList m_setup;
    int m_setupSelection = -1;
    int m_countAtStartup = -1;
    int m_overrideCount = 0;
    ChannelTable m_table;
    QString m_tableError;

    QTimer m_scanTimer;
    int m_scanValue = 0;
    int m_scanLast = 0;
    QString m_scanDecimals;
    qint64 m_lastFoundCount = 0;
};

} // namespace zuv
