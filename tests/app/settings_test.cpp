#include "core/settings.h"
#include "model/debuglog.h"
#include "platform/dataprotection.h"
#include "platform/registry.h"
#include "support/app_fixture.h"
#include "support/scripteddialogservice.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

using namespace zuv;

namespace {

const QString kVersionText = QStringLiteral("Detected a new version of ZUV Player");
const QString kReadError =
    QStringLiteral("An error has occured while reading data from the registry. Do you want to "
                   "revert to default settings or quit the program (choosing No will quit)?");

QString path(const QString &name) {
    return settingsKeyPath() + QLatin1Char('\\') + name;
}

// Settings that differ from the defaults in every kind of value.
Settings changedSettings() {
    Settings s;
    s.captureWidth = 640;
    s.timeRemaining = false;
    s.crossbarRouting = {2, 0, 1};
    s.language = QStringLiteral("Deutsch");
    s.smallWindowActive = false;
    s.windowTop = 44;
    s.videoCaptureItem = 3;
    s.audioRendererChosen = 2;
    s.controlPanelHelp = false;
    s.chatPort = QStringLiteral("4000");
    s.remotePassword = QStringLiteral("s3cret");
    s.lastFmStation = 5;
    s.unused401 = true;
    return s;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store = RegistryStore::openInMemory();
    DataProtector protector{dir.path()};
    ScriptedDialogService dialogs;
    DebugLog log;

    void store_(const Settings &s, bool firstRun = true) {
        ASSERT_TRUE(writeSettings(*store, &protector, log, s, {firstRun, false, -1, {}}));
    }
    // The read's result once its questions, answered from the dialogs' queue, are through.
    SettingsReadResult read(Settings &s) {
        std::optional<SettingsReadResult> result;
        readSettings(*store, dialogs, &protector, log, s,
                     [&result](const SettingsReadResult &read) { result = read; });
        EXPECT_TRUE(test::waitFor([&result] { return result.has_value(); }));
        return result.value_or(SettingsReadResult{});
    }
};

} // namespace

TEST(Settings, NoKeyReadsNothingAndCreatesNothing) {
    Fixture f;
    Settings s;
    const auto result = f.read(s);
    EXPECT_EQ(result.outcome, SettingsReadResult::Outcome::Continue);
    EXPECT_TRUE(result.firstRun);
    EXPECT_FALSE(f.store->keyExists(Hive::CurrentUser, settingsKeyPath()));
    EXPECT_TRUE(f.dialogs.messages().isEmpty());
    EXPECT_EQ(s.chatPort, QStringLiteral("2033"));
}

TEST(Settings, SameVersionRoundTripsEveryValue) {
    Fixture f;
    const Settings written = changedSettings();
    f.store_(written);
    Settings s;
    const auto result = f.read(s);
    EXPECT_TRUE(result.completed);
    EXPECT_FALSE(result.firstRun);
    EXPECT_EQ(s.captureWidth, 640);
    EXPECT_FALSE(s.timeRemaining);
    EXPECT_EQ(s.crossbarRouting, (QList<int>{2, 0, 1}));
    EXPECT_EQ(s.language, QStringLiteral("Deutsch"));
    EXPECT_EQ(s.windowTop, 44);
    EXPECT_EQ(s.videoCaptureItem, 3);
    EXPECT_EQ(s.chatPort, QStringLiteral("4000"));
    EXPECT_EQ(s.remotePassword, QStringLiteral("s3cret"));
    EXPECT_EQ(s.lastFmStation, 5);
    EXPECT_TRUE(s.unused401);
    EXPECT_TRUE(f.log.lines().contains(QStringLiteral("all settings loaded succesfully")));
    // Nothing of the password is stored in clear.
    EXPECT_FALSE(ReadRegText(*f.store, Hive::CurrentUser, path(QStringLiteral("VALUE84")))
                     ->contains(QStringLiteral("s3cret")));
}

TEST(Settings, StoredPasswordInClearIsTakenAsItIs) {
    Fixture f;
    f.store_(changedSettings());
    WriteRegText(*f.store, Hive::CurrentUser, path(QStringLiteral("VALUE84")),
                 QStringLiteral("plain-old"));
    Settings s;
    f.read(s);
    EXPECT_EQ(s.remotePassword, QStringLiteral("plain-old"));
}

// Each row changes the stored key, answers the questions, and checks what was kept.
struct ReadCase {
    const char *name;
    std::function<void(RegistryStore &)> damage;
    QList<bool> answers;
    QStringList expectedQuestions; // prefixes, in order
    SettingsReadResult::Outcome outcome;
    std::function<void(const Settings &, const SettingsReadResult &)> check;
};

TEST(Settings, ReadEdgeCases) {
    const Settings defaults;
    const QList<ReadCase> cases = {
        {"older version, No: defaults stand",
         [](RegistryStore &r) {
             WriteRegText(r, Hive::CurrentUser, path(QStringLiteral("VALUE0")),
                          QStringLiteral("0.65"));
         },
         {false},
         {kVersionText},
         SettingsReadResult::Outcome::Continue,
         [&](const Settings &s, const SettingsReadResult &res) {
             EXPECT_EQ(s.captureWidth, defaults.captureWidth);
             EXPECT_TRUE(res.firstRun);
         }},
        {"older version, Yes: values kept, last step skipped",
         [](RegistryStore &r) {
             WriteRegText(r, Hive::CurrentUser, path(QStringLiteral("VALUE0")),
                          QStringLiteral("0.65"));
         },
         {true},
         {kVersionText},
         SettingsReadResult::Outcome::Continue,
         [](const Settings &s, const SettingsReadResult &res) {
             EXPECT_EQ(s.captureWidth, 640);
             EXPECT_EQ(s.chatPort, QStringLiteral("2033"));
             EXPECT_FALSE(res.completed);
         }},
        {"older version without VALUE113, Yes twice",
         [](RegistryStore &r) {
             WriteRegText(r, Hive::CurrentUser, path(QStringLiteral("VALUE0")),
                          QStringLiteral("0.65"));
             DeleteRegValue(r, Hive::CurrentUser, path(QStringLiteral("VALUE113")));
         },
         {true, true},
         {kVersionText, kReadError},
         SettingsReadResult::Outcome::Continue,
         [](const Settings &s, const SettingsReadResult &) {
             EXPECT_EQ(s.audioRendererChosen, 2); // VALUE112 read
             EXPECT_TRUE(s.controlPanelHelp);     // VALUE113 default
             EXPECT_EQ(s.chatPort, QStringLiteral("2033"));
         }},
        {"read error answered No quits",
         [](RegistryStore &r) {
             DeleteRegValue(r, Hive::CurrentUser, path(QStringLiteral("VALUE5")));
         },
         {false},
         {kReadError},
         SettingsReadResult::Outcome::Quit,
         [](const Settings &, const SettingsReadResult &) {}},
        {"missing second crossbar pin stops reading there",
         [](RegistryStore &r) {
             DeleteRegValue(r, Hive::CurrentUser, path(QStringLiteral("PIN2")));
         },
         {true},
         {kReadError},
         SettingsReadResult::Outcome::Continue,
         [&](const Settings &s, const SettingsReadResult &res) {
             EXPECT_EQ(s.captureWidth, 640); // before the failure
             EXPECT_TRUE(s.crossbarRouting.isEmpty());
             EXPECT_EQ(s.language, defaults.language); // after it
             EXPECT_TRUE(res.firstRun);                // failure came before VALUE40
         }},
        {"a flag stored as text is a read error",
         [](RegistryStore &r) {
             WriteRegText(r, Hive::CurrentUser, path(QStringLiteral("VALUE89")),
                          QStringLiteral("1"));
         },
         {true},
         {kReadError},
         SettingsReadResult::Outcome::Continue,
         [&](const Settings &s, const SettingsReadResult &res) {
             EXPECT_EQ(s.language, QStringLiteral("Deutsch"));
             EXPECT_EQ(s.brightness, defaults.brightness);
             EXPECT_FALSE(res.firstRun);
         }},
        {"more than ten crossbar entries: ten are read",
         [](RegistryStore &r) {
             WriteRegNumber(r, Hive::CurrentUser, path(QStringLiteral("VALUE34")), 12);
             for (int i = 1; i <= 12; ++i)
                 WriteRegNumber(r, Hive::CurrentUser, path(QStringLiteral("PIN%1").arg(i)), i);
         },
         {},
         {},
         SettingsReadResult::Outcome::Continue,
         [](const Settings &s, const SettingsReadResult &res) {
             EXPECT_EQ(s.crossbarRouting.size(), kMaxCrossbarEntries);
             EXPECT_TRUE(res.completed);
         }},
        {"small window at exit: window geometry not read",
         [](RegistryStore &r) {
             WriteRegNumber(r, Hive::CurrentUser, path(QStringLiteral("VALUE67")), 1);
             DeleteRegValue(r, Hive::CurrentUser, path(QStringLiteral("VALUE69")));
         },
         {},
         {},
         SettingsReadResult::Outcome::Continue,
         [&](const Settings &s, const SettingsReadResult &res) {
             EXPECT_TRUE(s.smallWindowActive);
             EXPECT_EQ(s.windowTop, defaults.windowTop);
             EXPECT_TRUE(res.completed);
         }},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.store_(changedSettings());
        c.damage(*f.store);
        for (bool answer : c.answers)
            f.dialogs.queueAnswer(answer);
        Settings s;
        const auto result = f.read(s);
        EXPECT_EQ(result.outcome, c.outcome);
        ASSERT_EQ(f.dialogs.messages().size(), c.expectedQuestions.size());
        for (qsizetype i = 0; i < c.expectedQuestions.size(); ++i)
            EXPECT_TRUE(f.dialogs.messages()[i].text.startsWith(c.expectedQuestions[i]))
                << f.dialogs.messages()[i].text.toStdString();
        c.check(s, result);
    }
}

TEST(Settings, ExitWritesChannelIndexesByMode) {
    Fixture f;
    Settings s;
    s.lastTvChannel = 4;
    s.lastFmStation = 2;
    // First run: the count is written as 0 and both channel indexes as their values.
    ASSERT_TRUE(writeSettings(*f.store, &f.protector, f.log, s, {true, false, -1, {}}));
    auto number = [&](const char *name) {
        return qint32(*decodeRegDword(*ReadRegValue(
            *f.store, Hive::CurrentUser, path(QString::fromLatin1(name)), RegType::Dword)));
    };
    EXPECT_EQ(number("VALUE16"), 0);
    EXPECT_EQ(number("VALUE27"), 4);
    EXPECT_EQ(number("VALUE271"), 2);
    EXPECT_EQ(*ReadRegText(*f.store, Hive::CurrentUser, path(QStringLiteral("VALUE0"))),
              QStringLiteral("0.66"));

    // In FM mode with a station selected: the station index goes to VALUE271, VALUE27 stays.
    s.lastTvChannel = 9;
    bool resumeRan = false;
    ASSERT_TRUE(writeSettings(*f.store, &f.protector, f.log, s,
                              {false, true, 7, [&] { resumeRan = true; }}));
    EXPECT_TRUE(resumeRan);
    EXPECT_EQ(number("VALUE27"), 4);
    EXPECT_EQ(number("VALUE271"), 7);
}

// The exit save waits for a database another program holds without stopping the event loop,
// within a bound; an import this run keeps the imported values; no failure is called success.
TEST(Settings, ExitSaveWaitsBoundedAndNeverClaimsAFailedSave) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("registry.sqlite"));
    auto store = RegistryStore::open(file).store;
    auto other = RegistryStore::open(file).store; // another program on the same file
    ASSERT_TRUE(store && other);
    DataProtector protector{dir.path()};
    QObject context;

    std::optional<RegistryStore::Batch> held;
    held.emplace(*other);
    std::optional<bool> writable;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    whenSettingsWritable(*store, &context, 400, [&](bool free) { writable = free; });
    ASSERT_TRUE(test::waitFor([&] { return writable.has_value(); }, 3000));
    EXPECT_FALSE(*writable);
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_GE(ticks, 10); // the loop went on meanwhile

    // Let go within the bound: the wait ends with the lock.
    writable.reset();
    whenSettingsWritable(*store, &context, 5000, [&](bool free) { writable = free; });
    QTimer::singleShot(300, [&] { held.reset(); });
    ASSERT_TRUE(test::waitFor([&] { return writable.has_value(); }, 3000));
    EXPECT_TRUE(*writable);

    DebugLog log;
    Settings s;
    s.windowTop = 44;
    ASSERT_TRUE(writeSettings(*store, &protector, log, s, {true, false, -1, {}}));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("all settings saved succesfully")));

    // After an import the values in memory are older than the stored ones.
    DebugLog afterImport;
    store->setImported();
    s.windowTop = 99;
    EXPECT_FALSE(writeSettings(*store, &protector, afterImport, s, {true, false, -1, {}}));
    EXPECT_FALSE(afterImport.lines().contains(QStringLiteral("all settings saved succesfully")));
    EXPECT_TRUE(afterImport.lines().contains(
        QStringLiteral("settings not saved: the imported settings are kept")));
    Settings read;
    ScriptedDialogService dialogs;
    bool done = false;
    readSettings(*store, dialogs, &protector, afterImport, read,
                 [&done](const SettingsReadResult &) { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(read.windowTop, 44);
}

// The relay's subkey: written with the rest, its key protected at rest, and values of the wrong
// type or out of range read as their defaults or bounds.
TEST(Settings, RelaySubkeyRoundTripsWithItsKeyProtected) {
    Fixture f;
    Settings written = changedSettings();
    written.relay = {true,
                     QStringLiteral("rtmp://example.org/live"),
                     QStringLiteral("stream-key"),
                     1200000,
                     96000,
                     4};
    f.store_(written);
    Settings s;
    f.read(s);
    EXPECT_EQ(s.relay, written.relay);
    const QString relay = settingsSubKeyPath(QStringLiteral("Relay")) + QLatin1Char('\\');
    const auto stored = ReadRegText(*f.store, Hive::CurrentUser, relay + QStringLiteral("Key"));
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->contains(QStringLiteral("stream-key")));

    WriteRegText(*f.store, Hive::CurrentUser, relay + QStringLiteral("Enabled"),
                 QStringLiteral("yes"));
    WriteRegNumber(*f.store, Hive::CurrentUser, relay + QStringLiteral("VideoBitrate"), 5);
    WriteRegNumber(*f.store, Hive::CurrentUser, relay + QStringLiteral("KeyFrameSeconds"), -3);
    const RelaySettings odd = readRelaySettings(*f.store, &f.protector);
    EXPECT_FALSE(odd.enabled);
    EXPECT_EQ(odd.videoBitrate, 100000);
    EXPECT_EQ(odd.keyFrameSeconds, 10) << "a double word is unsigned";
    EXPECT_EQ(odd.key, QStringLiteral("stream-key"));

    Fixture empty;
    EXPECT_EQ(readRelaySettings(*empty.store, &empty.protector), RelaySettings{});
}
