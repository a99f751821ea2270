#include "capture/channeltable.h"
#include "capture/channeltuner.h"
#include "capture/channelunit.h"
#include "capture/simulatedcard.h"
#include "model/program.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

using namespace zuv;
using namespace Qt::StringLiterals;

namespace {

// A tuner whose signal is wherever the test puts it; it keeps every frequency it was sent.
class RecordingTuner : public TvTuner {
public:
    // The frequencies that have a signal; a test can change them between scans.
    std::set<qint64> stations_hz;
    // Kept in the order of tuning, so a test can check the steps of a scan and not only its end.
    QList<qint64> tuned_hz;
    bool setMode(AMTunerModeType mode) override {
        m_mode = mode;
        return true;
    }
    AMTunerModeType mode() const override { return m_mode; }
    // Gives the same 44 MHz to 1 GHz for every mode, wide enough for the scans below.
    std::optional<std::pair<qint64, qint64>> range_hz(AMTunerModeType) const override {
        return std::pair<qint64, qint64>{44'000'000, 1'000'000'000};
    }
    // Accepts any frequency, also one outside the range above.
    bool setFrequency_hz(qint64 hz) override {
        tuned_hz.append(hz);
        return true;
    }
    std::optional<qint64> frequency_hz() const override {
        return tuned_hz.isEmpty() ? std::nullopt : std::optional<qint64>(tuned_hz.last());
    }
    // The signal is there only on an exact match with the last frequency sent, and never before
    // the first one.
    AMTunerSignalStrength signal() const override {
        return !tuned_hz.isEmpty() && stations_hz.count(tuned_hz.last()) ? AMTUNER_SIGNALPRESENT
                                                                         : AMTUNER_NOSIGNAL;
    }

private:
    AMTunerModeType m_mode = AMTUNER_MODE_TV;
};

// The player around the channels, keeping what they do in order.
class Host : public ChannelHost {
public:
    // Each host has a registry of its own in memory, so nothing stored by one test is seen by
    // another.
    Host() : store(RegistryStore::openInMemory()) {}
    RegistryStore *registry() override { return store.get(); }
    ChannelTuner *findTuner() override { return tuner; }
    void setLastResult(ResultCode) override {}
    bool enhancedAudioMode() const override { return silent; }
    void muteForSwitch(bool silence) override {
        effects.append(silence ? QStringLiteral("mute") : QStringLiteral("unmute"));
    }
    bool osdChannelNames() const override { return true; }
    QString statusText() const override { return status; }
    // Goes into the same list as the mute calls, which lets a test check the order of the two.
    // Volume and picture changes only set their fields.
    void setStatusText(const QString &text) override {
        status = text;
        effects.append(QStringLiteral("status ") + text);
    }
    bool muteBoxChecked() const override { return muteBox; }
    int mixerVolume() const override { return volume; }
    void setMixerVolume(int v) override { volume = v; }
    ImageLevels imageLevels() const override { return levels; }
    void setImageLevels(const ImageLevels &l) override { levels = l; }
    qint32 getFormatTv() override { return format; }
    void putFormatTv(qint32 standard) override { format = standard; }
    void showMessage(const QString &text) override { messages.append(text); }
    // Lies in the temporary folder of this host and does not exist until something writes it.
    QString channelTablePath() const override {
        return dir.filePath(QStringLiteral("channels.xml"));
    }
    void setLastChannel(int index) override { last = index; }
    int lastChannel() const override { return last; }

    // Reads back what the unit wrote for a channel number given as text.
    std::optional<qint64> autoTune(const QString &name) const {
        return AutoTuneTable(store.get()).frequency_hz(0, name.toLong());
    }

    std::unique_ptr<RegistryStore> store;
    // Borrowed: the test owns the tuner and points this at it. Null means that the player has no
    // tuner.
    ChannelTuner *tuner = nullptr;
    // While this is true, ChangeChannel mutes first and does the rest after a wait.
    bool silent = false;
    bool muteBox = false;
    QString status;
    QStringList effects;
    QStringList messages;
    // This and the next two fields are the current settings that DataFill copies into new records.
    int volume = 100;
    ImageLevels levels{1, 2, 3, 4};
    qint32 format = 0x10;
    int last = 0;
    QTemporaryDir dir;
};

// Turns the event loop for up to 10 ms at a time until the condition holds or the time is up. The
// condition is asked once more at the end, so one that came true in the last turn still counts.
bool waitUntil(const std::function<bool()> &done, int timeout_ms = 30000) {
    QDeadlineTimer deadline(timeout_ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Brightness is one above the volume, so a test can tell a picture setting from a volume setting
// and see which record it came from. A hot key of -1 means none.
ChannelRecord record(const QString &name, int volume, int hotkey = -1) {
    ChannelRecord r;
    r.channel_name = name;
    r.channel_volume = volume;
    r.channel_brightness = volume + 1;
    r.channel_hotkey = hotkey;
    return r;
}

} // namespace

// The count is the text without its decimal point, in units of 10,000 Hz: 224.25 becomes 22425,
// that is 224,250,000 Hz. The correction takes 575 off, leaving 21850. For 1.00 that gives 100 -
// 575 = -475, which has no value in hertz, and 9999999 x 10,000 is above the 4,294,967,295 that
// fit in 32 bits.
TEST(ChannelFrequency, TextToCountToHertz) {
    const struct {
        const char *text;
        bool fix;
        std::optional<qint64> count;
        std::optional<quint32> hertz;
    } cases[] = {
        {"224.25", false, 22425, 224'250'000u},
        {"224.25", true, 21850, 218'500'000u},
        {"224.5", false, 2245, 22'450'000u}, // one decimal: 22.45 MHz, as the rule goes
        {"48.25", false, 4825, 48'250'000u},
        {"1.00", true, -475, std::nullopt},         // below zero after the correction
        {"99999.99", false, 9999999, std::nullopt}, // more than the tuner's 32 bits
        {"abc", false, std::nullopt, std::nullopt},
        {"", false, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto count = frequencyCount(QString::fromLatin1(c.text), c.fix);
        EXPECT_EQ(count, c.count) << c.text;
        // Without a count there is nothing to convert, and dereferencing it would be undefined.
        if (count) {
            EXPECT_EQ(countToHertz(*count), c.hertz) << c.text;
        }
    }
    EXPECT_EQ(conversionErrorText(QStringLiteral("abc")),
              QStringLiteral("'abc' is not a valid integer value"));
}

TEST(ChannelSetupList, RegistryStoreAndLiveList) {
    Host host;
    ChannelUnit unit(host);
    unit.setSetupEntries({QStringLiteral("Alpha | 224.25"), QStringLiteral("Beta | 175.25"),
                          QStringLiteral("Gamma | 471.25")});
    // Has to be set before the rebuild, which selects the host's last channel.
    host.last = 1;
    // -1 stands for a missing key; 0 would already mean one entry.
    EXPECT_EQ(unit.channelCountAtStartup(), -1); // a fresh install
    ASSERT_TRUE(unit.CanaleREG());
    // Stored now: a later TV start of the same run rebuilds the list as well.
    EXPECT_EQ(unit.channelCountAtStartup(), 2);
    EXPECT_EQ(unit.names(), (QStringList{u"Alpha"_s, u"Beta"_s, u"Gamma"_s}));
    // Numbers are text and start at 1, so index 2 carries the number 3.
    EXPECT_EQ(unit.channels().at(2).number, QStringLiteral("3"));
    EXPECT_EQ(unit.selectedIndex(), 1); // the last channel
    EXPECT_EQ(unit.ChannelOverrideCount(), 3);
    // The auto-tune table goes by the same numbers, so the first channel is found under 1 and not
    // under 0.
    EXPECT_EQ(host.autoTune(QStringLiteral("1")), 224'250'000);
    EXPECT_EQ(host.autoTune(QStringLiteral("2")), 175'250'000);
    const QString key = settingsSubKeyPath(QStringLiteral("Channels")) + QLatin1Char('\\');
    EXPECT_EQ(ReadRegText(*host.store, Hive::CurrentUser, key + QStringLiteral("3")),
              QStringLiteral("Gamma | 471.25"));
    // The stored value is the index of the last entry, not the number of entries.
    EXPECT_EQ(decodeRegDword(*ReadRegValue(*host.store, Hive::CurrentUser,
                                           key + QStringLiteral("canale"), RegType::Dword)),
              2u);

    // The next start reads the same list back: "canale" = 2 is three entries.
    ChannelUnit next(host);
    next.readChannelsKey();
    EXPECT_EQ(next.channelCountAtStartup(), 2);
    EXPECT_EQ(next.setupEntries(), unit.setupEntries());

    // "frecv. fix" moves every channel 5.75 MHz down.
    unit.setFrequencyFix(true);
    ASSERT_TRUE(unit.CanaleREG());
    // 224.25 - 5.75 = 218.50 MHz; the setup entry itself still says 224.25.
    EXPECT_EQ(host.autoTune(QStringLiteral("1")), 218'500'000);

    // A frequency that is not a number stops the rebuild with the conversion error.
    unit.setFrequencyFix(false);
    unit.setSetupEntries({QStringLiteral("Alpha | 224.25"), QStringLiteral("Bad | 22x.25")});
    EXPECT_FALSE(unit.CanaleREG());
    EXPECT_EQ(host.messages.value(0), QStringLiteral("'22x.25' is not a valid integer value"));
    // The rebuild works through the entries in order, so the channels before the bad one are
    // already in the list when it stops.
    EXPECT_EQ(unit.names(), QStringList{u"Alpha"_s});

    // Saved empty, the key goes: the next start finds none.
    unit.setSetupEntries({});
    ASSERT_TRUE(unit.CanaleREG());
    // The whole key is gone, not only its values, and that is what makes the next start read -1
    // again.
    EXPECT_FALSE(host.store->keyExists(Hive::CurrentUser, settingsSubKeyPath(u"Channels"_s)));
    ChannelUnit fresh(host);
    fresh.readChannelsKey();
    EXPECT_EQ(fresh.channelCountAtStartup(), -1);
}

TEST(ChannelSetupList, DamagedRegistryValuesLoseNothing) {
    Host host;
    const QString key = settingsSubKeyPath(QStringLiteral("Channels")) + QLatin1Char('\\');
    // A missing entry within the count reads as an empty line.
    WriteRegNumber(*host.store, Hive::CurrentUser, key + u"canale"_s, 2);
    // Entry 2 is left out on purpose. The stored 2 promises three entries, so the gap has to
    // become an empty line for Three to keep its place.
    WriteRegText(*host.store, Hive::CurrentUser, key + u"1"_s, QStringLiteral("One | 175.25"));
    WriteRegText(*host.store, Hive::CurrentUser, key + u"3"_s, QStringLiteral("Three | 471.25"));
    ChannelUnit unit(host);
    unit.readChannelsKey();
    EXPECT_EQ(unit.setupEntries(), (QStringList{u"One | 175.25"_s, u""_s, u"Three | 471.25"_s}));
    EXPECT_TRUE(host.messages.isEmpty());

    // A count of the wrong type: said so, and the stored entries are still read.
    WriteRegText(*host.store, Hive::CurrentUser, key + u"canale"_s, QStringLiteral("lots"));
    WriteRegText(*host.store, Hive::CurrentUser, key + u"2"_s, QStringLiteral("Two | 224.25"));
    // The same unit reads again, and the new list replaces the old one instead of being added to
    // it.
    unit.readChannelsKey();
    // The first read left no message, so this one comes from the bad count.
    EXPECT_EQ(host.messages.size(), 1);
    EXPECT_EQ(unit.setupEntries(),
              (QStringList{u"One | 175.25"_s, u"Two | 224.25"_s, u"Three | 471.25"_s}));
}

// A scan walks the whole MHz from first to last, both included, and adds the chosen decimals to
// each. Every step is written to the auto-tune entry of channel 199 and tuned through it; a signal
// adds a line to the setup list.
TEST(ChannelTuning, ScanWritesEachFrequencyIntoTheScratchChannel) {
    Host host;
    auto recording = std::make_unique<RecordingTuner>();
    // Taken before the move. The ChannelTuner owns the object from then on, and the pointer stays
    // valid as long as that lives.
    RecordingTuner *tuner = recording.get();
    ChannelTuner channelTuner(std::move(recording), AutoTuneTable(host.store.get()));
    host.tuner = &channelTuner;
    ChannelUnit unit(host);
    unit.setDecimals(QStringLiteral("0.25"));
    QStringList statuses;
    QObject::connect(&unit, &ChannelUnit::setupStatus,
                     [&statuses](const QString &text) { statuses.append(text); });
    unit.AutoTune(48, 50);
    EXPECT_TRUE(unit.scanning()); // one frequency per tick, not all at once
    ASSERT_TRUE(waitUntil([&] { return !unit.scanning(); }));
    // 48.25 is the count 4825, that is 48,250,000 Hz (VHF band I).
    EXPECT_EQ(tuner->tuned_hz, (QList<qint64>{48'250'000, 49'250'000, 50'250'000}));
    // The scratch channel keeps the last frequency of the scan.
    EXPECT_EQ(host.autoTune(QStringLiteral("199")), 50'250'000);
    EXPECT_EQ(statuses, (QStringList{u"Current: 48.25"_s, u"Current: 49.25"_s, u"Current: 50.25"_s,
                                     u"Scan complete..."_s}));
    // No station has been set yet, so the scan passes without adding a line.
    EXPECT_TRUE(unit.setupEntries().isEmpty());

    // Signal at two neighbouring MHz: "More accurate results" keeps the later entry only.
    tuner->stations_hz = {224'250'000, 225'250'000, 300'250'000};
    // 224.25 and 225.25 lie one step apart, so the accurate scan drops the first when it finds the
    // second; 300.25 has no neighbour and stays in both runs.
    for (const bool accurate : {false, true}) {
        // A scan adds to the list, so the second run has to start from an empty one.
        unit.setSetupEntries({});
        unit.setMoreAccurate(accurate);
        unit.AutoTune(220, 301);
        ASSERT_TRUE(waitUntil([&] { return !unit.scanning(); }));
        const QStringList expected =
            accurate
                ? QStringList{u"ChannelFound 225.25 | 225.25"_s, u"ChannelFound 300.25 | 300.25"_s}
                : QStringList{u"ChannelFound 224.25 | 224.25"_s, u"ChannelFound 225.25 | 225.25"_s,
                              u"ChannelFound 300.25 | 300.25"_s};
        EXPECT_EQ(unit.setupEntries(), expected) << accurate;
        // The selection follows the latest find; with two entries it is index 1.
        EXPECT_EQ(unit.setupSelection(), int(expected.size()) - 1);
    }

    // Manual tuning: the whole MHz with the chosen decimals, through "199".
    unit.setDecimals(QStringLiteral("0.75"));
    QString tuned;
    QObject::connect(&unit, &ChannelUnit::frequencyTuned,
                     [&tuned](const QString &text) { tuned = text; });
    unit.ManualTune(224);
    // 224 and the decimals 0.75 make 224.75 MHz, which is sent to the tuner as 224,750,000 Hz.
    EXPECT_EQ(tuned, QStringLiteral("224.75"));
    EXPECT_EQ(tuner->tuned_hz.last(), 224'750'000);
    EXPECT_EQ(statuses.last(), QStringLiteral("Current: 224.75"));
}

TEST(ChannelTuning, ScanOnTheSimulatedCardFindsItsStations) {
    Host host;
    // The card reads its auto-tune table from the host's registry, the same one the unit writes
    // to. That is how a frequency written for a channel number reaches the tuner.
    CaptureDeviceInterfaces card = openSimulatedTvCard(AutoTuneTable(host.store.get()), {});
    ASSERT_TRUE(card.tuner);
    ASSERT_EQ(card.tuner->put_Mode(AMTUNER_MODE_TV), S_OK);
    host.tuner = card.tuner.get();
    ChannelUnit unit(host);
    unit.setDecimals(QStringLiteral("0.25"));
    unit.AutoTune(48, 999);
    // 48 to 999 are 952 steps, each on a turn of the event loop, hence the longer limit.
    ASSERT_TRUE(waitUntil([&] { return !unit.scanning(); }, 120000));
    QStringList expected;
    // Built from the card's own station list with two decimals, so 175,250,000 Hz reads 175.25.
    // The scan adds its finds in rising order, so the station list has to be in that order too.
    for (const SimulatedStation &station : simulatedTvStations()) {
        const QString mhz = QString::number(station.frequency_hz / 1e6, 'f', 2);
        expected.append(QStringLiteral("ChannelFound %1 | %1").arg(mhz));
    }
    EXPECT_EQ(unit.setupEntries(), expected);
    // MyAutoTune without the auto-tune flag: true only where put_Channel finds signal.
    ASSERT_TRUE(unit.writeAutoTune(QStringLiteral("199"), 17525));
    // The count 17525 is 175.25 MHz, where the card has a station; 18025 is 180.25 MHz, where it
    // has none.
    EXPECT_TRUE(unit.MyAutoTune(199, false));
    ASSERT_TRUE(unit.writeAutoTune(QStringLiteral("199"), 18025));
    EXPECT_FALSE(unit.MyAutoTune(199, false));
}

TEST(ChannelChange, EffectsInOrderRecallAndStoredSettings) {
    Host host;
    CaptureDeviceInterfaces card = openSimulatedTvCard(AutoTuneTable(host.store.get()), {});
    ASSERT_EQ(card.tuner->put_Mode(AMTUNER_MODE_TV), S_OK);
    host.tuner = card.tuner.get();
    ChannelUnit unit(host);
    unit.setSetupEntries({QStringLiteral("One | 175.25"), QStringLiteral("Two | 224.25"),
                          QStringLiteral("News | 471.25")});
    ASSERT_TRUE(unit.CanaleREG());
    QStringList onScreen;
    QObject::connect(&unit, &ChannelUnit::channelNameOnScreen,
                     [&onScreen](const QString &name) { onScreen.append(name); });

    // Enhanced Audio Mode: quiet first, the rest once the wait is over, then sound again.
    host.silent = true;
    unit.ChangeChannel(1);
    // When the call returns only the mute has happened. The selection must not have moved yet, as
    // the next check shows.
    EXPECT_EQ(host.effects, QStringList{u"mute"_s});
    EXPECT_NE(unit.selectedIndex(), 1);
    // Mute, status and unmute are the three effects; waiting for the third ensures that the whole
    // change is over.
    ASSERT_TRUE(waitUntil([&] { return host.effects.size() == 3; }, 2000));
    EXPECT_EQ(host.effects, (QStringList{u"mute"_s, u"status Two"_s, u"unmute"_s}));
    EXPECT_EQ(card.tuner->frequency_hz(), 224'250'000);
    EXPECT_EQ(onScreen, QStringList{u"Two"_s});
    EXPECT_EQ(host.last, 1);
    // From here on a channel change is complete when the call returns, so the checks need no
    // waiting.
    host.silent = false;

    // Recall goes back to the one before, and twice toggles.
    unit.ChangeChannel(2);
    // The channel before 2 was 1. Going back makes 2 the previous one in turn, which is why the
    // second recall returns there.
    unit.RecallChannel1Click();
    EXPECT_EQ(unit.selectedIndex(), 1);
    unit.RecallChannel1Click();
    EXPECT_EQ(unit.selectedIndex(), 2);
    EXPECT_EQ(card.tuner->frequency_hz(), 471'250'000);

    // Next and previous wrap around the list; lookups by name.
    unit.nextChannel();
    EXPECT_EQ(unit.selectedIndex(), 0);
    unit.previousChannel();
    EXPECT_EQ(unit.selectedIndex(), 2);
    EXPECT_EQ(unit.indexOfName(QStringLiteral("Two")), 1);
    // The lookup minds upper and lower case and gives -1 when nothing matches.
    EXPECT_EQ(unit.indexOfName(QStringLiteral("two")), -1);

    // Without a tuner the list, status and settings still follow.
    host.tuner = nullptr;
    unit.ChangeChannel(0);
    EXPECT_EQ(host.status, QStringLiteral("One"));
}

TEST(ChannelChange, SettingsWalkStopsAtTheLastRecordsName) {
    Host host;
    ChannelUnit unit(host);
    unit.setSetupEntries(
        {QStringLiteral("A | 175.25"), QStringLiteral("B | 224.25"), QStringLiteral("C | 471.25")});
    ASSERT_TRUE(unit.CanaleREG());
    // The table has to be there before the walk can read it; the records are then put in directly,
    // without going through a file.
    unit.table().NewTable();
    // The last record is named B: the walk ends at the first B, so C and the second B are never
    // reached; the two A records both apply, the later one winning.
    unit.table().records() = {record(u"A"_s, 10, 7), record(u"A"_s, 20), record(u"B"_s, 30),
                              record(u"C"_s, 40), record(u"B"_s, 50)};
    // Channel A takes 10 and then 20 from its two records. B takes 30 from the first B and never
    // sees the 50. C lies behind the end of the walk and keeps the 100.
    const struct {
        int index;
        int volume; // 100: left as it was
    } cases[] = {{0, 20}, {1, 30}, {2, 100}};
    for (const auto &c : cases) {
        // Reset for each row, so that a volume left by the row before cannot pass for this one's.
        host.volume = 100;
        unit.ChangeChannel(c.index);
        EXPECT_EQ(host.volume, c.volume) << c.index;
    }
    // The Mute box keeps the volume, the picture still follows.
    host.muteBox = true;
    host.volume = 100;
    unit.ChangeChannel(0);
    EXPECT_EQ(host.volume, 100);
    // 21 belongs to the second A record with its volume of 20, so the later record wins for the
    // picture as well.
    EXPECT_EQ(host.levels.brightness, 21);
    // A typed number finds its channel through the table's hot keys.
    EXPECT_EQ(unit.hotkeyChannelIndex(7), 0);
    EXPECT_EQ(unit.hotkeyChannelIndex(8), std::nullopt);
}

// A channel's saved picture holds for that channel only: a channel without saved settings, and
// whatever comes after the card's picture, get the picture from before it back.
TEST(ChannelChange, SavedPictureStaysWithItsChannel) {
    Host host;
    ChannelUnit unit(host);
    unit.setSetupEntries({QStringLiteral("Saved | 175.25"), QStringLiteral("Plain | 224.25")});
    ASSERT_TRUE(unit.CanaleREG());
    unit.table().NewTable();
    unit.table().records() = {record(u"Saved"_s, 40)};
    const ImageLevels own = host.levels;
    unit.ChangeChannel(0);
    EXPECT_EQ(host.levels.brightness, 41);
    unit.ChangeChannel(1);
    EXPECT_EQ(host.levels, own);
    unit.ChangeChannel(0);
    unit.ChangeChannel(0);
    unit.restorePictureBeforeChannels();
    EXPECT_EQ(host.levels, own);
    // The user's own change after that is kept.
    host.levels.contrast = 77;
    unit.restorePictureBeforeChannels();
    unit.ChangeChannel(1);
    EXPECT_EQ(host.levels.contrast, 77);
}

TEST(ChannelTable, XmlPacketByteForByteAndBack) {
    // The accents test the encoding, and the ampersand, quotes and angle brackets the escaping, of
    // an attribute value.
    ChannelRecord tele = record(QStringLiteral("T\u00e9l\u00e9 & \"Co\" <1>"), 40000, 5);
    tele.channel_contrast = 10000;
    tele.channel_hue = -180;
    tele.channel_saturation = 20000;
    tele.channel_tvformat = 0x10;
    const QList<ChannelRecord> records{tele, record(QStringLiteral("Two"), 0)};
    // The two blanks after the declaration, the order of the attributes and the closing line break
    // are all part of the comparison. Numbers are written in decimal, so 0x10 appears as 16, and
    // the accented letters take two UTF-8 bytes each.
    const QByteArray expected =
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA>"
        "<FIELDS><FIELD attrname=\"channel_name\" fieldtype=\"string\" WIDTH=\"250\"/>"
        "<FIELD attrname=\"channel_volume\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"channel_brightness\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"channel_contrast\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"channel_hue\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"channel_saturation\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"channel_tvformat\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"channel_hotkey\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA>"
        "<ROWDATA><ROW channel_name=\"T\xc3\xa9l\xc3\xa9 &amp; &quot;Co&quot; &lt;1&gt;\" "
        "channel_volume=\"40000\" channel_brightness=\"40001\" channel_contrast=\"10000\" "
        "channel_hue=\"-180\" channel_saturation=\"20000\" channel_tvformat=\"16\" "
        "channel_hotkey=\"5\"/><ROW channel_name=\"Two\" channel_volume=\"0\" "
        "channel_brightness=\"1\" channel_contrast=\"0\" channel_hue=\"0\" "
        "channel_saturation=\"0\" channel_tvformat=\"0\" channel_hotkey=\"-1\"/></ROWDATA>"
        "</DATAPACKET>\r\n";
    EXPECT_EQ(ChannelTable::toXml(records), expected);
    QString error;
    // Reading back has to undo the escaping and the encoding, so that the same text and numbers
    // return.
    EXPECT_EQ(ChannelTable::fromXml(expected, &error), records) << error.toStdString();

    // Rows with change-log markings read as they stand; a file in the Windows code page reads.
    const QByteArray changeLog =
        "<?xml version=\"1.0\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\"><METADATA>"
        "<FIELDS><FIELD attrname=\"channel_name\" fieldtype=\"string\" WIDTH=\"250\"/>"
        "<FIELD attrname=\"channel_volume\" fieldtype=\"i4\"/></FIELDS>"
        "<PARAMS CHANGE_LOG=\"1 0 4 2 0 4\"/></METADATA><ROWDATA>"
        "<ROW RowState=\"4\" channel_name=\"T\xe9l\xe9\" channel_volume=\"7\"/>"
        "<ROW RowState=\"4\" channel_name=\"Two\" channel_volume=\"8\"/></ROWDATA>"
        "</DATAPACKET>";
    const auto read = ChannelTable::fromXml(changeLog, &error);
    ASSERT_TRUE(read) << error.toStdString();
    ASSERT_EQ(read->size(), 2);
    // The file names no encoding and holds the letter as the single byte E9, which is not valid
    // UTF-8 at that place, yet it must be read as the accented e.
    EXPECT_EQ(read->at(0).channel_name, QStringLiteral("T\u00e9l\u00e9"));
    EXPECT_EQ(read->at(1).channel_volume, 8);
    // The rows have no hot key attribute, so the field keeps its default of -1.
    EXPECT_EQ(read->at(1).channel_hotkey, -1);

    // A file that is cut off, one with a foreign root element and one with a word in a number
    // field must each give no records at all, not a part of them.
    for (const QByteArray &damaged :
         {QByteArray("<DATAPACKET Version=\"2.0\"><ROWDATA><ROW channel_name=\"x\""),
          QByteArray("<html/>"),
          QByteArray("<DATAPACKET><ROWDATA><ROW channel_volume=\"loud\"/>"
                     "</ROWDATA></DATAPACKET>")})
        EXPECT_FALSE(ChannelTable::fromXml(damaged, &error)) << damaged.constData();
}

// Names with characters that XML cannot hold, that a registry import brings in or a name edit
// takes: channels.xml stays readable and its names still match the list's.
TEST(ChannelTable, NamesWithControlCharactersKeepTheFileReadable) {
    const QString tv = u"\U0001F4FA"_s;
    const QString awkward[] = {
        u"A\u0001B"_s, u"A\u000cB"_s, u"A\u001fB"_s, u"A\ufffeB"_s, u"A"_s + QChar(0xd800) + u"B"_s,
        u"A\tB"_s,     u"A\nB"_s};
    QList<ChannelRecord> records;
    for (const QString &name : awkward)
        records.append(record(name, 1));
    records.append(record(u"TV "_s + tv, 2)); // a pair is one character, kept
    QString error;
    const auto read = ChannelTable::fromXml(ChannelTable::toXml(records), &error);
    ASSERT_TRUE(read) << error.toStdString();
    ASSERT_EQ(read->size(), records.size());
    for (int i = 0; i < int(std::size(awkward)); ++i)
        EXPECT_EQ(read->at(i).channel_name, u"A B"_s) << i;
    EXPECT_EQ(read->last().channel_name, u"TV "_s + tv);

    Host host;
    const QString key = settingsSubKeyPath(u"Channels"_s) + QLatin1Char('\\');
    WriteRegNumber(*host.store, Hive::CurrentUser, key + u"canale"_s, 1);
    WriteRegText(*host.store, Hive::CurrentUser, key + u"1"_s, u"One\u0001 | 175.25"_s);
    WriteRegText(*host.store, Hive::CurrentUser, key + u"2"_s, u"Two\r\n | 224.25"_s);
    ChannelUnit unit(host);
    unit.readChannelsKey();
    EXPECT_EQ(unit.setupEntries(), (QStringList{u"One  | 175.25"_s, u"Two   | 224.25"_s}));
    ASSERT_TRUE(unit.CanaleREG());
    unit.DataFill();
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.value(0).toStdString();
    ASSERT_TRUE(unit.table().isOpen());
    ASSERT_TRUE(unit.saveSettings(u"Two\u0007 "_s, ChannelRecord{QString(), 9, 9, 9, 9, 9, 9, 4}));
    ChannelTable reread;
    ASSERT_TRUE(reread.load(host.channelTablePath(), &error)) << error.toStdString();
    QStringList names;
    for (const ChannelRecord &r : reread.records())
        names.append(r.channel_name);
    EXPECT_EQ(names, unit.names());
    EXPECT_EQ(reread.records().at(1).channel_hotkey, 4);
}

TEST(ChannelTable, DataFillAndSaveSettings) {
    Host host;
    ChannelUnit unit(host);
    unit.setSetupEntries({QStringLiteral("One | 175.25"), QStringLiteral("Two | 224.25"),
                          QStringLiteral("One | 471.25")});
    // Missing: made with one record per entry, all with the current settings and no hot key.
    unit.DataFill();
    ASSERT_TRUE(unit.table().isOpen());
    ASSERT_EQ(unit.table().records().size(), 3);
    // The name comes from the entry, and the numbers are the host's volume, four picture levels
    // and TV format, in the order of the record's fields.
    EXPECT_EQ(unit.table().records().at(1), (ChannelRecord{u"Two"_s, 100, 1, 2, 3, 4, 0x10, -1}));

    // The name is empty because saveSettings gets it as a separate argument.
    ChannelRecord values{QString(), 500, 5, 6, 7, 8, 9, 3};
    // A name present twice: both records (the last record is "One", so the walk stops there).
    unit.table().records().move(2, 1); // One, One, Two
    // The two records named One now stand next to each other. Both take the new volume, while Two
    // keeps its 100.
    ASSERT_TRUE(unit.saveSettings(QStringLiteral("One"), values));
    EXPECT_EQ(unit.table().records().at(0).channel_volume, 500);
    EXPECT_EQ(unit.table().records().at(1).channel_volume, 500);
    EXPECT_EQ(unit.table().records().at(2).channel_volume, 100);
    // A new name: a new record.
    ASSERT_TRUE(unit.saveSettings(QStringLiteral("Three"), values));
    // No record is named Three, so one is added at the end and the other three stay.
    ASSERT_EQ(unit.table().records().size(), 4);
    EXPECT_EQ(unit.table().records().last().channel_name, QStringLiteral("Three"));
    // Save To All keeps each record's hot key.
    unit.table().records()[2].channel_hotkey = 12;
    // The 99 must not reach any record, since hot keys belong to single channels; the other
    // numbers go to all of them.
    ASSERT_TRUE(unit.saveToAll(ChannelRecord{QString(), 1, 1, 1, 1, 1, 1, 99}));
    EXPECT_EQ(unit.table().records().at(2).channel_hotkey, 12);
    EXPECT_EQ(unit.table().records().at(2).channel_volume, 1);

    // A second table that reads the file shows that the changes above were written to disk and not
    // only kept in memory.
    ChannelTable reread;
    QString error;
    ASSERT_TRUE(reread.load(host.channelTablePath(), &error)) << error.toStdString();
    EXPECT_EQ(reread.records(), unit.table().records());
}

TEST(ChannelTable, AnUnreadableFileIsReportedAndKept) {
    Host host;
    const QByteArray damaged = "<?xml version=\"1.0\"?><DATAPACKET><ROWDATA><ROW channel_na";
    QFile file(host.channelTablePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    // Closing writes out the buffered bytes, so the unit finds the whole damaged text on disk.
    file.close();
    ChannelUnit unit(host);
    unit.setSetupEntries({QStringLiteral("One | 175.25")});
    unit.DataFill();
    // A missing file is made anew, but one that cannot be read leaves the table closed, so it is
    // not replaced by a fresh one.
    EXPECT_FALSE(unit.table().isOpen());
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages.first().contains(QStringLiteral("channels.xml")));
    // Both ways of saving have to refuse while the table is closed; otherwise they would write
    // over a file whose contents were never read.
    EXPECT_FALSE(unit.saveSettings(QStringLiteral("One"), ChannelRecord{}));
    EXPECT_FALSE(unit.saveToAll(ChannelRecord{}));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte for byte the same as before, after the failed fill and both refused saves.
    EXPECT_EQ(file.readAll(), damaged);
    file.close();

    // A huge file is refused by size before it is parsed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(9 * 1024 * 1024, ' '));
    file.close();
    // Loads without a unit, so the refusal shows in the result and the error text instead of a
    // message.
    ChannelTable table;
    QString error;
    EXPECT_FALSE(table.load(host.channelTablePath(), &error));
    EXPECT_FALSE(error.isEmpty());
}
