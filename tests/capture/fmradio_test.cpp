/*
 * Checks FM radio from the bottom up. First come the conversions between hertz, bar steps and
 * station lines, then the station list as it is written to and read from an in-memory registry,
 * then the list commands of FmRadio on such a store. The last tests run a whole PlayerCore on the
 * simulated card: the device is chosen, the settings are applied, Radio1Click() starts FM, and the
 * outcome is read from the log, the message boxes, the signal spies and a second handle on the
 * same card.
 */
#include "support/app_fixture.h"

#include "capture/fmradio.h"
#include "capture/simulatedcard.h"
#include "core/playercore.h"
#include "core/settingsbridge.h"
#include "model/program.h"
#include "platform/filtergraph.h"
#include "platform/registry.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::test;

namespace {

QString stationsKey() {
    return settingsSubKeyPath(QStringLiteral("FMStations"));
}

QStringList texts(std::initializer_list<const char *> items) {
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

// The card as another program sees it.
CaptureDeviceInterfaces theCard() {
    return openSimulatedTvCard(AutoTuneTable(nullptr), {});
}

// A core without a window on the simulated card and its sound.
struct FmCore {
    explicit FmCore(AppFixture &app, bool choose = true)
        : core(app.services, {QStringLiteral("--simulated-devices")}) {
        // The device lists are read before index 0 is picked from them. With choose false the
        // lists are still read, but no device is selected.
        core.captureDevices().enumerateCaptureDevices();
        if (choose) {
            core.captureDevices().OnSelectDevice(0);
            core.captureDevices().OnSelectDevice2(0);
        }
        // Taken last, so that newLogLines() leaves out whatever enumeration and selection have
        // logged and starts with the test's own actions.
        first = int(core.log().lines().size());
    }
    QStringList newLogLines() { return core.log().lines().mid(first); }
    PlayerCore core;
    int first = 0;
};

} // namespace

// One bar step is 10 kHz, so 87,500,000 Hz is step 8750 and step 10450 is shown as 104.50, always
// with two decimals.
TEST(FmRadio, TuningArithmetic) {
    EXPECT_EQ(fmBarRange(87'500'000, 108'000'000), (FmBarRange{8750, 10800}));
    // Both ends drop the part below one step: 87,509,999 Hz is 8750.9999 steps and becomes 8750,
    // not 8751.
    EXPECT_EQ(fmBarRange(87'509'999, 108'009'999), (FmBarRange{8750, 10800})); // truncated
    EXPECT_EQ(fmText(10450), QStringLiteral("104.50"));
    EXPECT_EQ(fmText(9800), QStringLiteral("98.00"));

    // Only the text before the first " - " is converted. Its point is removed and the remaining
    // digits are read as one integer, so "104.50" gives 10450 while "104.5" gives 1045. An empty
    // error goes with an accepted line; a refused line gives nullopt and quotes the text that
    // failed, which for "1e4.50" is "1e450" with the point already gone.
    const struct {
        const char *line;
        std::optional<long> steps;
        const char *error;
    } lines[] = {
        {"104.50 - ZUV FM Pop", 10450, ""},
        {"104.50", 10450, ""},
        {"98.00 - a - b", 9800, ""},
        {"104.5", 1045, ""}, // one decimal: read as it stands
        {"abc - name", std::nullopt, "'abc' is not a valid integer value"},
        {"", std::nullopt, "'' is not a valid integer value"},
        {"1e4.50", std::nullopt, "'1e450' is not a valid integer value"},
    };
    for (const auto &c : lines) {
        SCOPED_TRACE(c.line);
        QString error;
        EXPECT_EQ(stationSteps(QString::fromUtf8(c.line), &error), c.steps);
        EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
}

TEST(FmRadio, StationDialogSplitsAndJoinsLines) {
    EXPECT_EQ(stationFrequencyPart(QStringLiteral("104.50 - ZUV FM Pop")),
              QStringLiteral("104.50"));
    EXPECT_EQ(stationNamePart(QStringLiteral("104.50 - ZUV FM Pop")), QStringLiteral("ZUV FM Pop"));
    EXPECT_EQ(stationFrequencyPart(QStringLiteral("89.10")), QStringLiteral("89.10"));
    // A line without the separator is all frequency; its name part is empty rather than a copy of
    // the line.
    EXPECT_EQ(stationNamePart(QStringLiteral("89.10")), QStringLiteral(""));
    EXPECT_EQ(editedStationLine(QStringLiteral("104.50"), QStringLiteral("Pop")),
              QStringLiteral("104.50 - Pop"));
    // An empty name also drops the separator, so splitting the result again gives back the same
    // two parts.
    EXPECT_EQ(editedStationLine(QStringLiteral("104.50"), QString()), QStringLiteral("104.50"));
    // A frequency typed as bare steps is refused, and nullopt tells the caller that there is no
    // line to store.
    EXPECT_EQ(editedStationLine(QStringLiteral("10450"), QStringLiteral("Pop")), std::nullopt);
}

// Each station is a text value named by its index, and "statii" tells the reader how far to go.
// The cases run on one store in turn, because the second one depends on the values that the first
// has left behind.
TEST(FmRadio, StationsRoundTripThroughTheRegistry) {
    auto store = RegistryStore::openInMemory();
    const QStringList stations{QStringLiteral("89.10 - ZUV FM Classic"),
                               QStringLiteral("104.50 - ZUV FM Pop"), QStringLiteral("98.00")};
    ASSERT_TRUE(writeFmStations(*store, stations));
    EXPECT_EQ(readFmStations(*store), stations);
    EXPECT_EQ(store->value(Hive::CurrentUser, stationsKey(), QStringLiteral("statii"))->type,
              RegType::Dword);

    // Fewer stations later: the old value "2" stays but is not listed.
    ASSERT_TRUE(writeFmStations(*store, stations.mid(0, 2)));
    EXPECT_EQ(readFmStations(*store), stations.mid(0, 2));
    EXPECT_TRUE(store->value(Hive::CurrentUser, stationsKey(), QStringLiteral("2")));

    // An empty list is stored as -1.
    ASSERT_TRUE(writeFmStations(*store, {}));
    // The Dword is compared as unsigned, where -1 reads as 0xFFFFFFFF. The reader has to take it
    // as an empty list and not as a huge count, which the next check confirms.
    EXPECT_EQ(decodeRegDword(
                  store->value(Hive::CurrentUser, stationsKey(), QStringLiteral("statii"))->data),
              0xFFFFFFFFu);
    EXPECT_TRUE(readFmStations(*store).isEmpty());
}

// Reading stops at the first station that is absent or has the wrong type, keeps the stations
// before it and reports a problem. In the second row "0" is text and "1" is a Dword, so the result
// is just 89.10, although "2" would be readable. A count of the wrong type yields no stations at
// all.
TEST(FmRadio, ForeignValuesEndTheListWithoutHarm) {
    const auto dword = [](quint32 n) { return encodeRegDword(n); };
    const struct {
        const char *name;
        QList<RegValue> values;
        QStringList stations;
        bool problem;
    } cases[] = {
        {"count of the wrong type",
         {{QStringLiteral("statii"), RegType::Sz, encodeRegText(QStringLiteral("1"))},
          {QStringLiteral("0"), RegType::Sz, encodeRegText(QStringLiteral("89.10"))}},
         {},
         true},
        {"a station of the wrong type ends the list",
         {{QStringLiteral("statii"), RegType::Dword, dword(2)},
          {QStringLiteral("0"), RegType::Sz, encodeRegText(QStringLiteral("89.10"))},
          {QStringLiteral("1"), RegType::Dword, dword(10450)},
          {QStringLiteral("2"), RegType::Sz, encodeRegText(QStringLiteral("98.00"))}},
         {QStringLiteral("89.10")},
         true},
        {"a count beyond the stations",
         {{QStringLiteral("statii"), RegType::Dword, dword(5)},
          {QStringLiteral("0"), RegType::Sz, encodeRegText(QStringLiteral("89.10"))}},
         {QStringLiteral("89.10")},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto store = RegistryStore::openInMemory();
        // The values are set one by one instead of through writeFmStations(), so that a row can
        // hold mismatched types and counts.
        store->createKey(Hive::CurrentUser, stationsKey());
        for (const RegValue &value : c.values)
            store->setValue(Hive::CurrentUser, stationsKey(), value);
        QString problem;
        EXPECT_EQ(readFmStations(*store, &problem), c.stations);
        EXPECT_EQ(!problem.isEmpty(), c.problem);
    }
}

TEST(FmRadio, ListCommandsEditInMemoryUntilSaved) {
    auto store = RegistryStore::openInMemory();
    QStringList messages;
    // Only the message callback is filled in. The other three stay empty, so the commands used
    // here must work without them.
    FmRadio radio(*store, {{}, {}, [&](const QString &text) { messages << text; }, {}});
    // The bar gets its range before it is moved; both positions used below lie within 8750 to
    // 10800.
    radio.showBar({8750, 10800});
    radio.moveBar(10450);
    // Add2Click() appends the bar's position as text, without a name: 10450 becomes "104.50".
    radio.Add2Click();
    radio.moveBar(9800);
    radio.Add2Click();
    EXPECT_EQ(radio.stations(), QStringList({QStringLiteral("104.50"), QStringLiteral("98.00")}));
    radio.setSelected(0);
    radio.acceptEditedLine(QStringLiteral("104.50 - Pop"));
    radio.setSelected(-1);
    radio.acceptEditedLine(QStringLiteral("89.10 - Classic")); // no selection: appended
    // After the append the list has three lines and index 1 is "98.00". Deleting it leaves the
    // edited line and the appended one, in that order.
    radio.setSelected(1);
    radio.Delete1Click();
    // The store is still empty after all these edits; Save1Click() is what writes the list.
    EXPECT_TRUE(readFmStations(*store).isEmpty());
    radio.Save1Click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("FM stations saved succesfully")});
    EXPECT_EQ(readFmStations(*store),
              QStringList({QStringLiteral("104.50 - Pop"), QStringLiteral("89.10 - Classic")}));
    radio.Clear2Click();
    radio.Save1Click();
    // Reading the list back from the store shows that the cleared list was saved too, and not just
    // emptied in memory.
    radio.ReadStatiiReg();
    EXPECT_TRUE(radio.stations().isEmpty());
}

// Without a selected device the start ends quietly: no box appears, the source mode stays None,
// and the log has no step between the first line and the last.
TEST(FmMode, WithoutADeviceOnlyTheEndsAreLogged) {
    AppFixture app;
    FmCore fm(app, false);
    fm.core.fm().Radio1Click();
    EXPECT_EQ(fm.newLogLines(), QStringList({QStringLiteral("initializing fm mode..."),
                                             QStringLiteral("end of fm procedure")}));
    EXPECT_EQ(fm.core.source().mode(), SourceMode::None);
    EXPECT_TRUE(app.dialogs.messageTexts().isEmpty());
}

TEST(FmMode, PlaysTheLastStationOfTheSimulatedCard) {
    AppFixture app;
    ASSERT_TRUE(writeFmStations(*app.registry, {QStringLiteral("89.10 - ZUV FM Classic"),
                                                QStringLiteral("104.50 - ZUV FM Pop")}));
    FmCore fm(app);
    // The index counts from 0, so 1 names the second stored line, 104.50.
    fm.core.settings().lastFmStation = 1;
    fm.core.settings().tvVolume = 40000;
    // Hands the changed settings to the core. It has to come before Radio1Click(), which starts
    // with the station and volume taken from them.
    applySettingsToCommands(fm.core);
    QSignalSpy layouts(&fm.core, &PlayerCore::tvLayoutEntryRequested);
    fm.core.fm().Radio1Click();

    // The whole list is compared, so a missing, extra or reordered start step fails here.
    EXPECT_EQ(fm.newLogLines(),
              texts({"initializing fm mode...", "initialization complete...", "crossbar ok",
                     "loaded additional data", "interfaces found", "setting fm mode - success",
                     "additional settings ok", "end of fm procedure"}));
    EXPECT_TRUE(app.dialogs.messageTexts().isEmpty());
    EXPECT_EQ(layouts.count(), 1);
    EXPECT_EQ(fm.core.source().mode(), SourceMode::Fm);
    const FmRadio &radio = fm.core.fmRadio();
    EXPECT_TRUE(radio.running());
    EXPECT_EQ(radio.barRange(), (FmBarRange{8750, 10800}));
    // The stored "104.50" turns up as bar step 10450, as the panel text and, further down, as
    // 104,500,000 Hz on the tuner.
    EXPECT_EQ(radio.barPosition(), 10450);
    EXPECT_EQ(radio.selected(), 1);
    EXPECT_EQ(fm.core.statusPanel(0), QStringLiteral("FM: 104.50"));
    EXPECT_EQ(fm.core.tvVolume(), 40000);
    EXPECT_TRUE(fm.core.commands().isVisible(QStringLiteral("Stations1")));
    EXPECT_FALSE(fm.core.commands().isVisible(QStringLiteral("Channels1")));

    CaptureDeviceInterfaces card = theCard();
    EXPECT_EQ(card.tuner->get_Mode(), AMTUNER_MODE_FM_RADIO);
    EXPECT_EQ(card.tuner->frequency_hz(), 104'500'000);
    // Starts from the opposite of the expected value, so a call that leaves it untouched cannot
    // pass.
    AMTunerSignalStrength signal = AMTUNER_NOSIGNAL;
    card.tuner->SignalPresent(&signal);
    EXPECT_EQ(signal, AMTUNER_SIGNALPRESENT);
    // The card's sound plays, as TV's does.
    EXPECT_TRUE(waitFor([&] { return fm.core.graph().state() == GraphState::Running; }, 15000));
    EXPECT_EQ(fm.core.source().playState(), PlayState::Playing);

    // Moving the bar tunes once per position; leaving FM hides it.
    fm.core.fmRadio().moveBar(8910);
    // 8910 steps of 10 kHz are 89,100,000 Hz.
    EXPECT_EQ(card.tuner->frequency_hz(), 89'100'000);
    EXPECT_EQ(fm.core.statusPanel(0), QStringLiteral("FM: 89.10"));
    fm.core.FilterCleanup(SourceMode::None);
    EXPECT_FALSE(fm.core.fmRadio().running());
}

TEST(FmMode, FaultsOfTheStart) {
    {
        SCOPED_TRACE("a card without a tuner");
        // Set before the core is built and removed straight after the start. No fatal assertion
        // stands between the two calls, so an early return cannot leave the fault set for the next
        // test.
        qputenv("ZUVPLAYER_SIMULATED_FAULTS", "no-tuner");
        AppFixture app;
        FmCore fm(app);
        QSignalSpy layouts(&fm.core, &PlayerCore::layoutRequested);
        fm.core.fm().Radio1Click();
        qunsetenv("ZUVPLAYER_SIMULATED_FAULTS");
        EXPECT_EQ(
            app.dialogs.messageTexts(),
            QStringList{QStringLiteral("An error occured while trying to engage FM mode...")});
        EXPECT_TRUE(fm.newLogLines().contains(QStringLiteral("problem finding interfaces")));
        EXPECT_FALSE(fm.newLogLines().contains(QStringLiteral("end of fm procedure")));
        // Makes sure that there is a last layout request before it is read; its first argument
        // being false means the layout was left.
        ASSERT_GE(layouts.count(), 1);
        EXPECT_FALSE(layouts.last().at(0).toBool());
        EXPECT_FALSE(fm.core.fmRadio().running());
    }
    {
        SCOPED_TRACE("a stored station that is not a number");
        AppFixture app;
        // "FM4" stands where the frequency belongs and cannot be converted, so choosing this line
        // makes the start fail.
        ASSERT_TRUE(writeFmStations(*app.registry, {QStringLiteral("FM4 - no frequency")}));
        FmCore fm(app);
        fm.core.settings().lastFmStation = 0;
        applySettingsToCommands(fm.core);
        QSignalSpy layouts(&fm.core, &PlayerCore::layoutRequested);
        fm.core.fm().Radio1Click();
        // The start's own error, not the conversion's, and the start undone.
        EXPECT_EQ(
            app.dialogs.messageTexts(),
            QStringList{QStringLiteral("An error occured while trying to engage FM mode...")});
        EXPECT_FALSE(fm.newLogLines().contains(QStringLiteral("end of fm procedure")));
        ASSERT_GE(layouts.count(), 1);
        EXPECT_FALSE(layouts.last().at(0).toBool());
        EXPECT_FALSE(fm.core.fmRadio().running());
        // The line is not chosen again, so the next start reaches the list to mend it.
        app.dialogs.clear();
        fm.core.fm().Radio1Click();
        EXPECT_TRUE(app.dialogs.messageTexts().isEmpty());
        EXPECT_EQ(fm.core.source().mode(), SourceMode::Fm);
        EXPECT_EQ(fm.core.fmRadio().stations(), QStringList{QStringLiteral("FM4 - no frequency")});
    }
}
