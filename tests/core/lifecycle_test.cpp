#include "support/app_fixture.h"

#include "core/commandtable.h"
#include "core/lifecycle.h"
#include "core/playercore.h"
#include "core/settings.h"
#include "platform/dialogs.h"
#include "platform/registry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

using namespace zuv;
using namespace zuv::test;

namespace {

// Records what the sequences ask of the window, in order.
class RecordingView : public LifecycleView {
public:
    // One text per request, with the argument after a space where it matters, so a single list
    // comparison checks order and values together. Geometry and opacity stay out of it and can
    // change without disturbing those comparisons.
    QStringList calls;
    QList<double> opacities;
    // The tests count on this size: showing must keep 647 x 560, and closing must store numbers
    // derived from it.
    QRect window{100, 80, 647, 560};
    bool statusBar = true;

    void hideOnScreenPanel() override { calls << QStringLiteral("hidePanel"); }
    void stopShutdownTimers() override { calls << QStringLiteral("stopTimers"); }
    void applyFileLayout() override { calls << QStringLiteral("fileLayout"); }
    void setTrayHint(const QString &hint) override { calls << QStringLiteral("tray ") + hint; }
    void centreOnScreen() override { calls << QStringLiteral("centre"); }
    void fillLanguageMenu() override { calls << QStringLiteral("languages"); }
    void selectLanguage(const QString &name) override {
        calls << QStringLiteral("language ") + name;
    }
    void buildDeviceMenus() override { calls << QStringLiteral("devices"); }
    void buildRecentFiles() override { calls << QStringLiteral("recent"); }
    void showLogo() override { calls << QStringLiteral("logo"); }
    void startTrayHintTimer() override { calls << QStringLiteral("trayTimer"); }
    QRect placement() const override { return window; }
    // Setting the size keeps the top left corner and moving keeps the size, so the two calls give
    // the same rectangle in either order.
    void resizeWindow(int width, int height) override { window.setSize({width, height}); }
    void moveWindow(int left, int top) override { window.moveTo(left, top); }
    void setWindowGeometry(const QRect &geometry) override { window = geometry; }
    void setOpacity(double opacity) override { opacities << opacity; }
    void reselectCaptureDevices() override { calls << QStringLiteral("reselect"); }
    void setWindowTitle(const QString &title) override {
        calls << QStringLiteral("title ") + title;
    }
    bool smallWindowActive() const override { return false; }
    void checkForUpdatesAtStartup() override { calls << QStringLiteral("update check"); }
    void setImageSettings(int, int, int, int) override { calls << QStringLiteral("image"); }
    bool statusBarVisible() const override { return statusBar; }
    // Leaves the settings untouched, so the sizes the closing test finds there were not put in by
    // the view.
    void collectWindowSettings(Settings &) override { calls << QStringLiteral("collect"); }
    void closeForGood() override { calls << QStringLiteral("closed"); }
};

// ASSERT_TRUE needs a function returning void, and a failure leaves only this helper: the caller
// runs on with its test marked as failed. The file is closed, and its bytes written out, when the
// helper returns.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// An update's hand-over waits without holding the event loop, then creation goes on in order.
TEST(Lifecycle, CreationWaitsForTheUpdateHandOverWhileEventsRun) {
    AppFixture app;
    const QString info = app.programFile(QStringLiteral("updateinfo.zuv"));
    const QString old = app.programFile(QStringLiteral("zuvplayer067.exe")); // the release
    writeFile(old, "x");
    // The info file holds the old program's path on a line ending in CR LF; both files must be
    // gone once creation has answered.
    writeFile(info, old.toUtf8() + "\r\n");
    PlayerCore core(app.services, {});
    RecordingView view;
    Lifecycle life(core, view);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);

    // Empty means no answer yet, which a plain bool could not tell from a creation that failed.
    std::optional<bool> created;
    life.FormCreate([&](bool ok) { created = ok; });
    EXPECT_FALSE(created.has_value());
    EXPECT_EQ(app.dialogs.applicationTitle(), QStringLiteral("Loading..."));
    // The hand-over is still pending here, so neither file is deleted and the view has not been
    // asked for anything.
    EXPECT_TRUE(QFile::exists(info) && QFile::exists(old));
    EXPECT_TRUE(view.calls.isEmpty());

    ASSERT_TRUE(waitFor([&] { return created.has_value(); }));
    EXPECT_TRUE(*created);
    // Half the ticks that fit into the wait are enough, which leaves room for late timers. A wait
    // of 1000 ms, for example, would fit 50 ticks and require 25.
    EXPECT_GE(ticks, Lifecycle::kUpdateHandOverWait_ms / 20 / 2) << "the event loop stood still";
    EXPECT_FALSE(QFile::exists(info));
    EXPECT_FALSE(QFile::exists(old));
    // The whole list is compared, so an extra, missing or reordered step fails. The panel is
    // hidden twice, first of all and again just before the tray timer.
    EXPECT_EQ(view.calls,
              (QStringList{QStringLiteral("hidePanel"), QStringLiteral("stopTimers"),
                           QStringLiteral("fileLayout"), QStringLiteral("tray ZUV Player 0.66"),
                           QStringLiteral("centre"), QStringLiteral("languages"),
                           QStringLiteral("language English"), QStringLiteral("devices"),
                           QStringLiteral("recent"), QStringLiteral("hidePanel"),
                           QStringLiteral("trayTimer")}));
    EXPECT_EQ(core.log().lines().last(), QStringLiteral("initialization complete, standing by"));
    EXPECT_TRUE(core.commands().isChecked(QStringLiteral("LetterBox1")));
    EXPECT_TRUE(life.firstRun());
}

// A run killed while it replaced one of its files left the temporary file beside it; the next
// start removes such files once they are old enough not to be another copy's write.
TEST(Lifecycle, CreationRemovesStaleTemporaryFilesOfOurOwn) {
    AppFixture app;
    const QString config = app.services.paths.configFolder();
    ASSERT_TRUE(QDir().mkpath(config));
    const auto file = [](const QString &path, int ageSeconds) {
        writeFile(path, "partial");
        QFile touched(path);
        if (ageSeconds > 0) {
            EXPECT_TRUE(touched.open(QIODevice::ReadWrite) &&
                        touched.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                            QFileDevice::FileModificationTime));
        }
        return path;
    };
    const int hour = 3600;
    const QStringList stale = {
        file(app.programFile(QStringLiteral("bcast_presets.apr.sXYKOP")), hour),
        file(app.programFile(QStringLiteral("channels.xml.a1B2c3")), hour),
        file(app.programFile(QStringLiteral(".gsf-save-Q9w8E7")), hour),
        file(config + QStringLiteral("/protect.key.zz09AA"), hour),
    };
    const QStringList kept = {
        file(app.programFile(QStringLiteral("channels.xml.Fresh1")), 0), // a write going on
        file(app.programFile(QStringLiteral("channels.xml")), hour),
        file(app.programFile(QStringLiteral("channels.xml.old")), hour),
        file(app.programFile(QStringLiteral("channels.xml.abc-ef")), hour),
        file(app.programFile(QStringLiteral("notes.txt.ABCDEF")), hour),
        file(app.programFile(QStringLiteral("bcast_presets.apr.sXYKOPQ")), hour),
        file(config + QStringLiteral("/registry.sqlite.ABCDEF"), hour),
    };
    PlayerCore core(app.services, {});
    RecordingView view;
    Lifecycle life(core, view);
    std::optional<bool> created;
    life.FormCreate([&](bool ok) { created = ok; });
    ASSERT_TRUE(waitFor([&] { return created.has_value(); }));
    for (const QString &path : stale)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    for (const QString &path : kept)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

// A question about the stored settings waits for its answer without holding the event loop;
// creation goes on after it.
TEST(Lifecycle, CreationWaitsForTheSettingsQuestionWhileEventsRun) {
    AppFixture app;
    // A stored version differing from the running 0.66 is what raises the question, and its text
    // quotes this value.
    WriteRegText(*app.registry, Hive::CurrentUser, settingsKeyPath() + QStringLiteral("\\VALUE0"),
                 QStringLiteral("0.65"));
    PlayerCore core(app.services, {});
    RecordingView view;
    Lifecycle life(core, view);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);

    std::optional<bool> created;
    life.FormCreate([&](bool ok) { created = ok; });
    ASSERT_EQ(app.dialogs.openQuestionTexts().size(), 1);
    EXPECT_TRUE(app.dialogs.openQuestionTexts().at(0).startsWith(
        QStringLiteral("Detected a new version of ZUV Player (previous version: 0.65")));
    // Here running out of time is the pass: for 300 ms the unanswered question must hold creation
    // back. About 30 ticks fit in, of which 10 are required.
    EXPECT_FALSE(waitFor([&] { return created.has_value(); }, 300));
    EXPECT_GE(ticks, 10) << "the event loop stood still";
    EXPECT_FALSE(view.calls.contains(QStringLiteral("languages")));

    // Keeping the settings; the key holds nothing else, so the read-error question follows.
    ASSERT_TRUE(app.dialogs.answerQuestion(true));
    // Still one, not two: the answered question has left the list and the next one opened before
    // answerQuestion returned.
    ASSERT_EQ(app.dialogs.openQuestionTexts().size(), 1);
    EXPECT_FALSE(created.has_value());
    ASSERT_TRUE(app.dialogs.answerQuestion(true));
    ASSERT_TRUE(waitFor([&] { return created.has_value(); }));
    EXPECT_TRUE(*created);
    EXPECT_TRUE(view.calls.contains(QStringLiteral("languages")));
}

// Creation answers once the device lists, taken away from the event loop, are in; the first
// paint runs the deferred start-up once, fading in when asked.
TEST(Lifecycle, FirstShowAndPaintRunOnce) {
    AppFixture app;
    PlayerCore core(app.services, {});
    RecordingView view;
    Lifecycle life(core, view);
    std::optional<bool> created;
    life.FormCreate([&](bool ok) { created = ok; });
    EXPECT_FALSE(created.has_value());
    EXPECT_FALSE(view.calls.contains(QStringLiteral("devices")));
    ASSERT_TRUE(waitFor([&] { return created.has_value(); }));
    ASSERT_EQ(created, true);
    // The recent files must follow the devices directly. Were both missing, 0 would be compared
    // with -1 and the check would still fail.
    EXPECT_EQ(view.calls.indexOf(QStringLiteral("devices")) + 1,
              view.calls.indexOf(QStringLiteral("recent")));

    // Drops what creation recorded, so the next comparison sees the requests of FormShow alone.
    view.calls.clear();
    life.FormShow();
    EXPECT_EQ(view.window.size(), QSize(647, 560));
    EXPECT_EQ(view.calls, QStringList{QStringLiteral("reselect")});
    EXPECT_EQ(view.opacities, QList<double>{0.0}); // "Fade In When Starting" is on by default

    // Only the first paint gets true; the fade it starts runs on timers, so start-up is not
    // finished yet.
    EXPECT_TRUE(life.painted());
    EXPECT_FALSE(life.painted());
    EXPECT_FALSE(life.startupFinished());
    ASSERT_TRUE(waitFor([&] { return life.startupFinished(); }));
    // 0, then 51 steps from 5 to 255, then fully opaque.
    ASSERT_EQ(view.opacities.size(), 1 + 51 + 1);
    // Entry i from 1 to 51 is 5 * i / 255: the first is about 0.02, and entry 51 is 255 / 255 = 1.
    // The size check above must stop the test before these indexes could run past the end.
    EXPECT_DOUBLE_EQ(view.opacities[1], 5 / 255.0);
    EXPECT_DOUBLE_EQ(view.opacities[51], 1.0);
    EXPECT_EQ(app.dialogs.applicationTitle(), QStringLiteral("ZUV Player"));
    EXPECT_TRUE(view.calls.contains(QStringLiteral("title ZUV Player")));

    // A later show places the window again but chooses nothing.
    view.calls.clear();
    life.FormShow();
    // The capture devices are chosen again on the first show only.
    EXPECT_TRUE(view.calls.isEmpty());
    EXPECT_FALSE(life.painted());
}

// Closing runs the sequence once, saves, and closes only after its wait.
TEST(Lifecycle, CloseRunsOnceAndClosesAfterItsWait) {
    AppFixture app;
    PlayerCore core(app.services, {});
    RecordingView view;
    view.statusBar = false; // the small-window layout: its geometry is noted
    Lifecycle life(core, view);
    bool created = false;
    life.FormCreate([&](bool) { created = true; });
    ASSERT_TRUE(waitFor([&] { return created; }));
    view.calls.clear();

    // False means the window may not close yet; the request has started the sequence instead.
    EXPECT_FALSE(life.closeRequested());
    EXPECT_FALSE(life.closeRequested()); // a second request while the first runs
    // One title and one collect for two requests show that the second did not start the sequence
    // again.
    EXPECT_EQ(view.calls, (QStringList{QStringLiteral("title ZUV Player is closing ..."),
                                       QStringLiteral("collect")}));
    EXPECT_EQ(core.settings().smallWidth, 647);
    // The height is stored with 26 added, here 586, while the width is stored as it is.
    EXPECT_EQ(core.settings().smallHeightPlus26, 560 + 26);
    EXPECT_TRUE(app.registry->keyExists(Hive::CurrentUser, settingsKeyPath()));
    // Read before any events run: the settings are saved and the last message logged within the
    // first request, and only the closing itself waits.
    const QStringList log = core.log().lines();
    EXPECT_LT(log.indexOf(QStringLiteral("ZUV Player is shutting down...")),
              log.indexOf(QStringLiteral("all settings saved succesfully")));
    EXPECT_TRUE(log.contains(QStringLiteral("session terminated, over and out!")));

    ASSERT_TRUE(waitFor([&] { return view.calls.contains(QStringLiteral("closed")); }));
    EXPECT_EQ(view.calls.count(QStringLiteral("closed")), 1);
    // Once closeForGood has been called, a further request is granted.
    EXPECT_TRUE(life.closeRequested());
}
