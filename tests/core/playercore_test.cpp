#include "support/app_fixture.h"
#include "support/clips.h"
#include "support/httpserver.h"
#include "support/residentsize.h"

#include "core/commandtable.h"
#include "core/menulayout.h"
#include "core/playercore.h"
#include "core/settingsbridge.h"
#include "platform/filtergraph.h"
#include "platform/localpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sys/stat.h>

using namespace zuv;
using namespace zuv::test;

namespace {

bool corePlays(PlayerCore &core) {
    return core.source().playState() == PlayState::Playing &&
           core.graph().state() == GraphState::Running;
}

// Counts the turns of the event loop while it lives.
struct Ticker {
    Ticker() {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start(20);
    }
    QTimer timer;
    int ticks = 0;
};

// What the process holds: open descriptors, threads and resident memory in KB.
struct Holdings {
    int descriptors = 0;
    int threads = 0;
    qint64 residentKb = 0;

    static Holdings now() {
        Holdings h;
        h.descriptors = int(QDir(QStringLiteral("/proc/self/fd"))
                                .entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)
                                .size());
        h.threads = int(QDir(QStringLiteral("/proc/self/task"))
                            .entryList(QDir::NoDotAndDotDot | QDir::Dirs)
                            .size());
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmRSS:"))
                    h.residentKb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return h;
    }
};

} // namespace

// The player runs without a window: a file and a stream open, play and report through the core.
TEST(PlayerCore, OpensAFileAndAStreamWithoutAWindow) {
    AppFixture app;
    PlayerCore core(app.services, {});
    QSignalSpy statusTexts(&core, &PlayerCore::statusPanelChanged);
    QSignalSpy started(core.playback().file.get(), &FileSession::fileStarted);

    const QString file = clip(ClipKind::VideoWithAudio);
    std::optional<bool> outcome;
    core.playback().file->PlayFile(file, [&](bool playing) { outcome = playing; });
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }, 15000));
    EXPECT_TRUE(*outcome);
    EXPECT_TRUE(corePlays(core));
    EXPECT_EQ(core.source().mode(), SourceMode::Normal);
    EXPECT_EQ(core.playback().file->currentFile(), file);
    EXPECT_EQ(core.statusPanel(0), QFileInfo(file).fileName());
    EXPECT_GE(started.count(), 1);
    // A first run has nothing remembered: full volume.
    EXPECT_EQ(core.fileVolume(), FilterGraph::MaxVolume);
    // The file items show while the file plays; the card items do not.
    EXPECT_TRUE(core.commands().isVisible(QStringLiteral("Subtitles1")));
    EXPECT_FALSE(core.commands().isVisible(QStringLiteral("Channels1")));

    QFile audio(clip(ClipKind::AudioOnly));
    ASSERT_TRUE(audio.open(QIODevice::ReadOnly));
    HttpServer server;
    ASSERT_TRUE(server.listen());
    server.setPage(QStringLiteral("/radio.ogg"), {200, "audio/ogg", audio.readAll(), 500});
    const QString url = server.url(QStringLiteral("/radio.ogg"));
    Ticker ticker;
    core.playback().url->PlayUrl(url);
    EXPECT_EQ(core.statusPanel(0), QStringLiteral("Connecting to ") + url);
    ASSERT_TRUE(
        waitFor([&] { return core.source().mode() == SourceMode::Url && corePlays(core); }, 15000));
    EXPECT_EQ(core.statusPanel(0), QStringLiteral("Playing from ") + url);
    EXPECT_FALSE(core.commands().isVisible(QStringLiteral("Subtitles1")));
    EXPECT_EQ(core.settings().lastUrl, url);
    // The window's loop went on while the server took its time.
    EXPECT_GE(ticker.ticks, 10);
    EXPECT_TRUE(app.dialogs.messageTexts().isEmpty())
        << app.dialogs.messageTexts().join(u'|').toStdString();
}

// An address on the command line or in autorun.inf plays as the Open From URL dialog plays it,
// not as a file.
TEST(PlayerCore, StartUpAddressesPlayAsStreams) {
    QFile audio(clip(ClipKind::AudioOnly));
    ASSERT_TRUE(audio.open(QIODevice::ReadOnly));
    const QByteArray body = audio.readAll();
    HttpServer server;
    ASSERT_TRUE(server.listen());
    server.setPage(QStringLiteral("/radio.ogg"), {200, "audio/ogg", body, 0});
    const QString url = server.url(QStringLiteral("/radio.ogg"));

    for (const bool fromAutorun : {false, true}) {
        SCOPED_TRACE(fromAutorun ? "autorun.inf" : "command line");
        AppFixture app;
        if (fromAutorun) {
            QFile autorun(app.programFile(QStringLiteral("autorun.inf")));
            ASSERT_TRUE(autorun.open(QIODevice::WriteOnly));
            autorun.write("[PlayZUV]\r\nfile=" + url.toUtf8() + "\r\n");
        }
        PlayerCore core(app.services, fromAutorun ? QStringList{} : QStringList{url});
        bool finished = false;
        core.startUp().StartStuff([&] { finished = true; });
        EXPECT_TRUE(finished);
        ASSERT_TRUE(waitFor(
            [&] { return core.source().mode() == SourceMode::Url && corePlays(core); }, 15000));
        EXPECT_EQ(core.statusPanel(0), QStringLiteral("Playing from ") + url);
        EXPECT_TRUE(core.playback().file->currentFile().isEmpty());
        EXPECT_TRUE(app.dialogs.messageTexts().isEmpty())
            << app.dialogs.messageTexts().join(u'|').toStdString();
    }
}

// A named pipe to play, from the command line or autorun.inf, is refused with the open failure
// at once: nothing waits for a writer, the window's loop goes on.
TEST(PlayerCore, NamedPipesAreRefusedWithoutBlocking) {
    for (const bool fromAutorun : {false, true}) {
        SCOPED_TRACE(fromAutorun ? "autorun.inf" : "command line");
        AppFixture app;
        const QString pipe = app.programFile(QStringLiteral("film.avi"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        if (fromAutorun) {
            QFile autorun(app.programFile(QStringLiteral("autorun.inf")));
            ASSERT_TRUE(autorun.open(QIODevice::WriteOnly));
            autorun.write("[PlayZUV]\r\nfile=film.avi\r\n");
        }
        PlayerCore core(app.services, fromAutorun ? QStringList{} : QStringList{pipe});
        Ticker ticker;
        core.startUp().StartStuff([] {});
        ASSERT_TRUE(waitFor([&] { return !app.dialogs.messageTexts().isEmpty(); }, 5000));
        EXPECT_EQ(app.dialogs.messageTexts(),
                  QStringList{QStringLiteral("Unable to open specified file...")});
        EXPECT_NE(core.source().mode(), SourceMode::Normal);
        EXPECT_TRUE(waitFor([&] { return ticker.ticks >= 5; }, 2000));
    }
}

// Every pipeline a new file replaces is let go: opening file after file (as MPRIS OpenUri does)
// keeps descriptors, threads and memory flat.
TEST(PlayerCore, OpeningFileAfterFileHoldsNoMore) {
    AppFixture app;
    PlayerCore core(app.services, {});
    const QString file = clip(ClipKind::AudioOnly);
    const auto openAndWait = [&] {
        core.playback().file->openMediaPath(file);
        return waitFor([&] { return corePlays(core); }, 10000);
    };
    constexpr int kWarmUp = 20;
    constexpr int kOpens = 150;
    for (int i = 0; i < kWarmUp; ++i)
        ASSERT_TRUE(openAndWait()) << i;
    waitFor([] { return false; }, 500); // the last teardowns settle
    const Holdings before = Holdings::now();
    for (int i = 0; i < kOpens; ++i)
        ASSERT_TRUE(openAndWait()) << i;
    waitFor([] { return false; }, 500);
    const Holdings after = Holdings::now();
    // A leaked pipeline holds two descriptors and more than a megabyte.
    EXPECT_LE(after.descriptors, before.descriptors + 4)
        << before.descriptors << " -> " << after.descriptors;
    EXPECT_LE(after.threads, before.threads + 4) << before.threads << " -> " << after.threads;
    if (kResidentSizeIsBounded) {
        EXPECT_LE(after.residentKb, before.residentKb + 40 * 1024)
            << before.residentKb << " -> " << after.residentKb;
    }
    EXPECT_TRUE(app.dialogs.messageTexts().isEmpty())
        << app.dialogs.messageTexts().join(u'|').toStdString();
}

// Local paths are paths, whatever bytes they hold: a name that is not UTF-8 (from the command
// line or a playlist) and a folder with "://" in its name play.
TEST(PlayerCore, LocalPathsPlayWhateverTheirBytes) {
    AppFixture app;
    PlayerCore core(app.services, {});
    const QByteArray folder = QFile::encodeName(app.root.path());
    const QByteArray names[] = {
        folder + "/caf\xe9 cr\xe8me.ogg", folder + "/http://host/a.ogg", folder + "/100%25 #1?.ogg",
        folder + "/\xf0\x9f\x93\xb7.ogg", // U+1F4F7, whose second UTF-16 unit is U+DCF7
    };
    for (const QByteArray &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray parent = name.left(name.lastIndexOf('/'));
        ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(parent)));
        const QString path = decodeLocalPath(name);
        ASSERT_EQ(encodeLocalPath(path), name);
        ASSERT_TRUE(QFile::copy(clip(ClipKind::AudioOnly),
                                QStringLiteral("%1/copy").arg(QString::fromUtf8(parent))));
        ASSERT_EQ(::rename((parent + "/copy").constData(), name.constData()), 0);
        std::optional<bool> outcome;
        core.playback().file->PlayFile(path, [&](bool played) { outcome = played; });
        ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }, 15000));
        EXPECT_TRUE(*outcome);
        EXPECT_TRUE(corePlays(core));
    }
    EXPECT_TRUE(app.dialogs.messageTexts().isEmpty())
        << app.dialogs.messageTexts().join(u'|').toStdString();
}

// Commands run through the table whoever asks: a checkable one flips its mark first, a disabled
// one refuses, and the mode clean-up shows exactly the items of the prepared mode.
TEST(CommandTable, TriggerChecksEnablesAndModeItems) {
    CommandTable table;
    int runs = 0;
    table.bind(QStringLiteral("Repeat1"), [&] { ++runs; });
    QSignalSpy checked(&table, &CommandTable::checkedChanged);
    EXPECT_TRUE(table.trigger(QStringLiteral("Repeat1")));
    EXPECT_TRUE(table.isChecked(QStringLiteral("Repeat1")));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(checked.count(), 1);
    // Run keeps the mark as it is (a control that flipped it already).
    EXPECT_TRUE(table.run(QStringLiteral("Repeat1")));
    EXPECT_TRUE(table.isChecked(QStringLiteral("Repeat1")));
    EXPECT_EQ(runs, 2);

    table.setEnabled(QStringLiteral("Repeat1"), false);
    EXPECT_FALSE(table.trigger(QStringLiteral("Repeat1")));
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(table.trigger(QStringLiteral("NoSuchCommand")));
    EXPECT_FALSE(table.trigger(QStringLiteral("Play1"))); // not bound

    // Broadcasting from a file shows only its options; from the desktop also the audio devices.
    EXPECT_EQ(table.modeItems(SourceMode::FromFile),
              QStringList{QStringLiteral("BroadcastingOptions1")});
    EXPECT_EQ(table.modeItems(SourceMode::FromDesktop),
              (QStringList{QStringLiteral("Devices2"), QStringLiteral("BroadcastingOptions1")}));
    EXPECT_TRUE(table.modeItems(SourceMode::Url).isEmpty());
    EXPECT_TRUE(table.modeItems(SourceMode::Dvd).isEmpty());
    table.setModeItemsVisible(SourceMode::Fm, true);
    for (const QString &id : table.modeItems(SourceMode::Fm))
        EXPECT_TRUE(table.isVisible(id)) << id.toStdString();
    EXPECT_FALSE(table.isVisible(QStringLiteral("Channels1")));
    // A language caption key comes with the item.
    EXPECT_EQ(table.entry(QStringLiteral("Capture1"))->captionKey, QStringLiteral("TV Mode"));
}

// The layout places commands: each named row is a command whose check mark fits the row's kind,
// each radio row has a group, and no command stands in two places.
TEST(MenuLayout, EveryRowIsACommandOfItsKind) {
    using Kind = MenuLayoutRow::Kind;
    const CommandTable table;
    QSet<QString> placed{QStringLiteral("MainMenu1")};
    for (const MenuLayoutRow &row : menuLayout()) {
        const QString parent = QString::fromLatin1(row.parent);
        SCOPED_TRACE(parent.toStdString() + " > " + (row.name ? row.name : "separator"));
        EXPECT_TRUE(parent.isEmpty() || placed.contains(parent)) << "menu before its items";
        if (row.kind == Kind::Separator)
            continue;
        const QString name = QString::fromLatin1(row.name);
        EXPECT_FALSE(placed.contains(name));
        placed.insert(name);
        if (parent.isEmpty()) // a pop-up menu of its own
            continue;
        const CommandTable::Entry *entry = table.entry(name);
        ASSERT_NE(entry, nullptr);
        EXPECT_FALSE(entry->caption.isEmpty());
        EXPECT_EQ(entry->checkable, row.kind == Kind::Check || row.kind == Kind::Radio);
        EXPECT_EQ(row.group != nullptr, row.kind == Kind::Radio);
    }
}

// A language reaches the menus through the table: the caption key's text, English again after.
TEST(CommandTable, CaptionsFollowTheLanguage) {
    CommandTable table;
    QStringList changed;
    QObject::connect(&table, &CommandTable::captionChanged,
                     [&](const QString &id, const QString &) { changed.append(id); });
    table.translateCaptions([](const QString &key) { return key.toUpper(); });
    // "Broadcast" is the key of both Broadcast menus; only its English text differs.
    EXPECT_EQ(table.caption(QStringLiteral("Broadcast1")), QStringLiteral("BROADCAST"));
    EXPECT_EQ(table.caption(QStringLiteral("Broadcast2")), QStringLiteral("BROADCAST"));
    // Of two keys for one item the later wins.
    EXPECT_EQ(table.caption(QStringLiteral("ShowOSD1")), QStringLiteral("TIME SETTINGS"));
    // Items the language table does not list stay as they are.
    EXPECT_EQ(table.caption(QStringLiteral("English1")), QStringLiteral("English"));
    EXPECT_EQ(table.caption(QStringLiteral("DVD1")), QStringLiteral("DVD ..."));
    EXPECT_FALSE(changed.contains(QStringLiteral("English1")));

    table.restoreEnglishCaptions();
    EXPECT_EQ(table.caption(QStringLiteral("Broadcast1")), QStringLiteral("From TV"));
    EXPECT_EQ(table.caption(QStringLiteral("Broadcast2")), QStringLiteral("Broadcast"));
    EXPECT_EQ(table.caption(QStringLiteral("ShowOSD1")), QStringLiteral("Time Settings"));
    EXPECT_EQ(table.caption(QStringLiteral("CaptureOptions1")), QStringLiteral("Video Options"));
}

// Each stored option reaches its own check mark from the settings and goes back to its own
// setting; a check mark set in the table is the option's value, which the handler of a
// triggered entry already sees.
TEST(PlayerOptions, StoredOptionsReachTheirCheckMarksAndComeBack) {
    struct Case {
        const char *command;
        bool Settings::*value;
    };
    const Case cases[] = {
        {"AutoResume1", &Settings::offerAutoResume},
        {"AutoResume2", &Settings::autoResume},
        {"RetineModul1", &Settings::rememberMode},
        {"CompactMode1", &Settings::compactMode},
        {"SilentChannelChange1", &Settings::silentChannelChange},
        {"lastart", &Settings::checkUpdatesAtStartup},
        {"autodownload", &Settings::autoDownloadUpdates},
        {"fs", &Settings::showLogo},
        {"RememberWindowPosition1", &Settings::rememberWindowPosition},
        {"AutoFullScreenStart1", &Settings::autoFullScreenStart},
        {"OSDChannelNames1", &Settings::osdChannelNames},
        {"FadeInAtStart1", &Settings::fadeIn},
        {"ApplyDeinterlace1", &Settings::applyDeinterlace},
    };
    AppFixture app;
    PlayerCore core(app.services, {});
    CommandTable &table = core.commands();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        const QString id = QString::fromLatin1(c.command);
        for (const Case &other : cases)
            core.settings().*other.value = false;
        core.settings().*c.value = true;
        applySettingsToCommands(core);
        for (const Case &other : cases)
            EXPECT_EQ(table.isChecked(QString::fromLatin1(other.command)), &other == &c)
                << other.command;
        EXPECT_TRUE(core.options().value(PlayerOptions::find(id)->id));

        table.setChecked(id, false);
        EXPECT_FALSE(core.options().value(PlayerOptions::find(id)->id));
        core.settings().*c.value = true;
        collectSettingsFromCommands(core);
        EXPECT_FALSE(core.settings().*c.value);
    }

    bool seen = false;
    table.bind(QStringLiteral("Repeat1"), [&] { seen = core.options().repeat(); });
    EXPECT_TRUE(table.trigger(QStringLiteral("Repeat1")));
    EXPECT_TRUE(seen);
    core.options().setRepeat(false);
    EXPECT_FALSE(table.isChecked(QStringLiteral("Repeat1")));
}
