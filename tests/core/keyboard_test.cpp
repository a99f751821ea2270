#include "support/app_fixture.h"
#include "support/clips.h"
#include "support/recordinghotkeys.h"

#include "core/keyboard.h"
#include "core/playercore.h"
#include "platform/filtergraph.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

using namespace zuv;
using namespace zuv::test;

namespace {

const QStringList kSimulated{QStringLiteral("--simulated-devices")};

class FakeHost : public KeyboardHost {
public:
    int brightness() const override { return m_brightness; }
    void setBrightness(int value) override { m_brightness = value; }
    void resetColors() override { ++resets; }
    bool statusBarVisible() const override { return statusBar; }
    bool fileInformationVisible() const override { return information; }
    void hideFileInformation() override { information = false; }
    void showFileInformation(const QString &file) override {
        information = true;
        informationFile = file;
    }
    void showOnScreenPanel(const QString &text) override {
        panel = text;
        panelVisible = true;
    }
    void hideOnScreenPanel() override { panelVisible = false; }

    int m_brightness = 5000;
    int resets = 0;
    bool statusBar = true;
    bool information = false;
    QString informationFile;
    QString panel;
    bool panelVisible = false;
};

class FakeChannels : public ChannelListPort {
public:
    int channelCount() const override { return int(names.size()); }
    QString channelName(int index) const override { return names.value(index); }
    int selectedChannel() const override { return selected; }
    void changeChannel(int index) override {
        selected = index;
        changes.append(index);
    }
    QList<ChannelNumberRecord> channelTable() const override { return table; }

    // n channels named "C0".."C<n-1>".
    void make(int n) {
        names.clear();
        for (int i = 0; i < n; ++i)
            names << QStringLiteral("C%1").arg(i);
    }

    QStringList names;
    int selected = -1;
    QList<int> changes;
    QList<ChannelNumberRecord> table;
};

// A core without a window with the keyboard on doubles of the window and the channel list.
struct Keys {
    explicit Keys(AppFixture &app, const QStringList &arguments = {})
        : core(app.services, arguments) {
        timer5.setSingleShot(true);
        timer5.setInterval(KeyboardControl::kPanelInterval_ms);
        QObject::connect(&timer5, &QTimer::timeout, [this] { keyboard.Timer5Timer(); });
    }
    // Every command, enabled, runs a recorder instead of its behaviour.
    void recordCommands() {
        for (const QString &id : core.commands().ids()) {
            core.commands().bind(id, [this, id] { ran << id; });
            core.commands().setEnabled(id, true);
        }
    }
    void press(int key, Qt::KeyboardModifiers modifiers = {}, bool keypad = false) {
        keyboard.FormKeyDown({key, modifiers, keypad});
    }
    void type(const char *digits) {
        for (const char *d = digits; *d; ++d)
            press(Qt::Key_0 + (*d - '0'));
    }
    // Starts TV on the simulated card.
    bool startTv() {
        core.captureDevices().enumerateCaptureDevices();
        core.captureDevices().OnSelectDevice(0);
        core.tv().Capture1Click();
        return waitFor(
            [this] {
                return core.source().playState() == PlayState::Playing &&
                       core.graph().state() == GraphState::Running;
            },
            20000);
    }

    PlayerCore core;
    FakeHost host;
    FakeChannels channels;
    QTimer timer5;
    KeyboardControl keyboard{core, host, channels, timer5};
    QStringList ran;
};

} // namespace

// Each key reaches its command; named modifiers must be exactly the ones down, other keys do not
// look at them; the keypad keys and Ctrl+B end the checks.
TEST(Keyboard, KeyTableAndModifierRules) {
    AppFixture app;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool keypad;
        QStringList commands;
    };
    const auto l = [](std::initializer_list<const char *> ids) {
        QStringList list;
        for (const char *id : ids)
            list << QString::fromLatin1(id);
        return list;
    };
    const Qt::KeyboardModifiers none;
    const Case cases[] = {
        {Qt::Key_X, none, false, l({"Play1"})},
        {Qt::Key_X, Qt::ControlModifier, false, l({"Play1"})},
        {Qt::Key_X, Qt::ShiftModifier | Qt::AltModifier, false, l({"Play1"})},
        {Qt::Key_Space, none, false, l({"Pause1"})},
        {Qt::Key_C, none, false, l({"Pause1"})},
        {Qt::Key_V, none, false, l({"Stop1"})},
        {Qt::Key_Z, none, false, l({"SpeedButton6"})},
        {Qt::Key_B, none, false, l({"SpeedButton7"})},
        {Qt::Key_B, Qt::ControlModifier, false, l({"HideBorder1"})},
        {Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier, false, l({"SpeedButton7"})},
        {Qt::Key_A, none, false, l({"SpeedButton11"})},
        {Qt::Key_S, none, false, l({"SpeedButton14"})},
        {Qt::Key_D, none, false, l({"SpeedButton12"})},
        {Qt::Key_N, none, false, l({"imeline1"})},
        {Qt::Key_M, Qt::ControlModifier, false, l({"CompactMode1"})},
        {Qt::Key_O, Qt::ControlModifier, false, l({"Open1"})},
        {Qt::Key_O, none, false, {}},
        {Qt::Key_O, Qt::ControlModifier | Qt::AltModifier, false, {}},
        {Qt::Key_U, Qt::ControlModifier, false, l({"Url1"})},
        {Qt::Key_P, Qt::ControlModifier, false, l({"FileProprieties1"})},
        {Qt::Key_P, none, false, {}},
        {Qt::Key_Y, none, false, l({"Broadcast1"})},
        {Qt::Key_G, none, false, l({"FromDesktop1"})},
        {Qt::Key_T, none, false, l({"Capture1"})},
        {Qt::Key_F, none, false, l({"Radio1"})},
        {Qt::Key_Q, none, false, l({"ShowSubtitle1"})},
        {Qt::Key_W, none, false, l({"HideSubtitle1"})},
        {Qt::Key_H, none, false, l({"SpeedButton13"})},
        {Qt::Key_I, none, false, l({"StayOnTop1"})},
        {Qt::Key_J, none, false, l({"SpeedButton15"})},
        // Recall Channel only in a capture graph; none here.
        {Qt::Key_L, none, false, {}},
        // Keypad keys change sliders and nothing else; "+" on the main row is no key here.
        {Qt::Key_Plus, none, true, {}},
        {Qt::Key_Plus, none, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << QKeySequence(c.key).toString().toStdString()
                                        << " modifiers " << c.modifiers.toInt());
        Keys keys(app);
        keys.recordCommands();
        keys.press(c.key, c.modifiers, c.keypad);
        EXPECT_EQ(keys.ran, c.commands);
    }

    Keys keys(app);
    keys.recordCommands();
    keys.host.statusBar = false;
    keys.press(Qt::Key_J);
    EXPECT_EQ(keys.ran, QStringList{QStringLiteral("restore1")});
}

// The sliders, the brightness and the "Auto SD" box move in their steps and stop at their ends.
TEST(Keyboard, SlidersBrightnessAndAutoShutdown) {
    AppFixture app;
    Keys keys(app);
    FakeHost &host = keys.host;

    keys.core.setFileVolume(9950);
    keys.press(Qt::Key_Plus, {}, true);
    EXPECT_EQ(keys.core.fileVolume(), FilterGraph::MaxVolume);
    keys.core.setFileVolume(50);
    keys.press(Qt::Key_Minus, Qt::ShiftModifier, true);
    EXPECT_EQ(keys.core.fileVolume(), 0);
    keys.press(Qt::Key_Minus, {}, true);
    EXPECT_EQ(keys.core.fileVolume(), 0);

    PanelState &panel = keys.core.panel();
    panel.setZoom(97);
    keys.press(Qt::Key_Asterisk, {}, true);
    EXPECT_EQ(panel.zoom(), 99);
    panel.setZoom(3);
    keys.press(Qt::Key_Slash, {}, true);
    EXPECT_EQ(panel.zoom(), 0);

    struct Step {
        int key;
        int from;
        int to;
    };
    for (const Step s : {Step{Qt::Key_E, 9800, 10000}, Step{Qt::Key_E, 9801, 9801},
                         Step{Qt::Key_R, 200, 0}, Step{Qt::Key_R, 199, 199}}) {
        host.m_brightness = s.from;
        keys.press(s.key);
        EXPECT_EQ(host.m_brightness, s.to) << "from " << s.from;
    }
    // The hot keys step the same way.
    host.m_brightness = 9800;
    keys.keyboard.HotKeyManager1HotKeyPressed(QStringLiteral("HotKey9"));
    EXPECT_EQ(host.m_brightness, 10000);
    keys.keyboard.HotKeyManager1HotKeyPressed(QStringLiteral("HotKey10"));
    EXPECT_EQ(host.m_brightness, 9800);

    const QString enabled = QStringLiteral("AutoShutdown1");
    keys.press(Qt::Key_K);
    EXPECT_TRUE(panel.autoShutdownBox());
    EXPECT_TRUE(keys.core.commands().isChecked(enabled));
    keys.press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(panel.autoShutdownBox());
    EXPECT_FALSE(keys.core.commands().isChecked(enabled));
}

TEST(Keyboard, FileInformationNeedsAnOpenedFile) {
    AppFixture app;
    Keys keys(app);
    keys.press(Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(app.dialogs.messageTexts(),
              QStringList{QStringLiteral("Please open a file first...")});
    EXPECT_FALSE(keys.host.information);
}

// On a playing file: the arrows move five seconds from where it is, the on-screen information
// toggles, and Ctrl+\ twice gives back the exact volume.
TEST(Keyboard, FileStepsInformationAndHotKeyMute) {
    AppFixture app;
    Keys keys(app);
    std::optional<bool> playing;
    keys.core.playback().file->PlayFile(clip(ClipKind::Long20Min), [&](bool ok) { playing = ok; });
    ASSERT_TRUE(waitFor([&] { return playing.has_value(); }, 20000));
    ASSERT_TRUE(*playing);
    FilterGraph &graph = keys.core.graph();

    constexpr qint64 second = 10000000;
    keys.core.transport().seekTo(57 * second);
    ASSERT_TRUE(waitFor([&] { return graph.currentPosition_100ns() >= 57 * second; }));
    keys.press(Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return graph.currentPosition_100ns() >= 62 * second; }));
    EXPECT_LT(graph.currentPosition_100ns(), 63 * second);
    EXPECT_EQ(keys.core.source().playState(), PlayState::Playing);
    keys.keyboard.HotKeyManager1HotKeyPressed(QStringLiteral("HotKey13")); // Ctrl+,
    ASSERT_TRUE(waitFor([&] { return graph.currentPosition_100ns() < 60 * second; }));
    EXPECT_GE(graph.currentPosition_100ns(), 57 * second);

    keys.press(Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(keys.host.information);
    EXPECT_EQ(keys.host.informationFile, keys.core.playback().file->currentFile());
    keys.press(Qt::Key_P, Qt::AltModifier);
    EXPECT_FALSE(keys.host.information);

    graph.setVolume(7337);
    keys.keyboard.HotKeyManager1HotKeyPressed(QStringLiteral("HotKey12"));
    EXPECT_TRUE(keys.keyboard.hotKeyMuted());
    EXPECT_EQ(graph.volume(), 0);
    keys.keyboard.HotKeyManager1HotKeyPressed(QStringLiteral("HotKey12"));
    EXPECT_FALSE(keys.keyboard.hotKeyMuted());
    EXPECT_EQ(graph.volume(), 7337);
}

// In TV mode the arrows, the step hot keys and the wheel step the channel list with wrap; the
// wheel at most once per guard interval; typed numbers pick channels by their typed number.
TEST(Keyboard, ChannelsStepWrapAndTypedNumbers) {
    AppFixture app;
    Keys keys(app, kSimulated);
    ASSERT_TRUE(keys.startTv());
    FakeChannels &channels = keys.channels;

    struct Step {
        int selected;
        bool forward;
        int to;
    };
    channels.make(3);
    for (const Step s : {Step{2, true, 0}, Step{0, false, 2}, Step{1, true, 2}, Step{-1, true, 0},
                         Step{-1, false, 2}}) {
        channels.selected = s.selected;
        keys.press(s.forward ? Qt::Key_Right : Qt::Key_Left);
        EXPECT_EQ(channels.selected, s.to) << "from " << s.selected << " forward " << s.forward;
    }
    channels.selected = 2;
    keys.keyboard.HotKeyManager1HotKeyPressed(QStringLiteral("HotKey14"));
    EXPECT_EQ(channels.selected, 0);

    // The wheel: three quick turns make one step; after the guard another one.
    channels.changes.clear();
    channels.selected = 0;
    for (int i = 0; i < 3; ++i)
        keys.keyboard.mouseWheel(true);
    EXPECT_EQ(channels.changes, QList<int>{1});
    ASSERT_TRUE(waitFor([&] { return !keys.core.channelStepGuard().running(); }, 2000));
    keys.keyboard.mouseWheel(false);
    EXPECT_EQ(channels.changes, (QList<int>{1, 0}));

    // Typed numbers against the channel table.
    struct Entry {
        const char *digits;
        QString panel;      // what the panel shows after the last digit
        int interval;       // the timer's interval then
        int channels;       // entries of the channel list
        int expectedChange; // list index changed to; -1 none
    };
    channels.make(130);
    channels.table = {{QStringLiteral("C40"), 7},
                      {QStringLiteral("C41"), 73},
                      {QStringLiteral("C42"), 100},
                      {QStringLiteral("C43"), 12}};
    const Entry entries[] = {
        {"7", QStringLiteral("7"), 3000, 130, 40},   {"73", QStringLiteral("73"), 500, 130, 41},
        {"735", QStringLiteral("73"), 500, 130, 41}, {"100", QStringLiteral("100"), 500, 130, 42},
        {"55", QStringLiteral("55"), 500, 130, -1}, // no record carries 55
        {"73", QStringLiteral("73"), 500, 73, -1},  // not below the list's size
        {"00", QStringLiteral("0"), 3000, 130, -1}, // a second zero after "0" is not added
    };
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.digits);
        channels.make(e.channels);
        channels.changes.clear();
        keys.type(e.digits);
        EXPECT_EQ(keys.host.panel, e.panel);
        EXPECT_TRUE(keys.host.panelVisible);
        EXPECT_TRUE(keys.keyboard.channelEntryPending());
        EXPECT_EQ(keys.timer5.interval(), e.interval);
        EXPECT_TRUE(keys.timer5.isActive());
        keys.keyboard.Timer5Timer();
        EXPECT_FALSE(keys.host.panelVisible);
        EXPECT_FALSE(keys.keyboard.channelEntryPending());
        EXPECT_TRUE(keys.keyboard.panelText().isEmpty());
        EXPECT_EQ(keys.timer5.interval(), KeyboardControl::kPanelInterval_ms);
        EXPECT_EQ(channels.changes,
                  e.expectedChange < 0 ? QList<int>{} : QList<int>{e.expectedChange});
    }

    // The second digit commits half a second later by itself.
    channels.make(130);
    channels.changes.clear();
    keys.type("73");
    ASSERT_TRUE(waitFor([&] { return !channels.changes.isEmpty(); }, 2000));
    EXPECT_EQ(channels.changes, QList<int>{41});

    // The walk ends after the first record named as the last one.
    channels.changes.clear();
    channels.table = {
        {QStringLiteral("C5"), 1}, {QStringLiteral("C6"), 2}, {QStringLiteral("C5"), 3}};
    keys.type("2");
    keys.keyboard.Timer5Timer();
    EXPECT_TRUE(channels.changes.isEmpty());

    // Text that is not a typed number ("Playing") takes no digit but a zero, and commits nothing.
    emit keys.core.onScreenText(QStringLiteral("Playing"), true);
    keys.type("50");
    EXPECT_EQ(keys.host.panel, QStringLiteral("Playing0"));
    keys.keyboard.Timer5Timer();
    EXPECT_TRUE(channels.changes.isEmpty());
}

// Outside a capture graph digits, the wheel and Recall Channel do nothing.
TEST(Keyboard, ChannelKeysNeedACaptureGraph) {
    AppFixture app;
    Keys keys(app);
    keys.recordCommands();
    keys.channels.make(5);
    keys.channels.table = {{QStringLiteral("C1"), 1}};
    keys.type("1");
    keys.keyboard.mouseWheel(true);
    keys.press(Qt::Key_L);
    EXPECT_FALSE(keys.host.panelVisible);
    EXPECT_FALSE(keys.timer5.isActive());
    EXPECT_TRUE(keys.channels.changes.isEmpty());
    EXPECT_TRUE(keys.ran.isEmpty());
}

// Every row is registered and each press runs its action.
TEST(Keyboard, HotKeysRegisterAndRunTheirActions) {
    AppFixture app;
    Keys keys(app);
    keys.recordCommands();
    RecordingHotKeys hotKeys;
    const QList<int> ids = keys.keyboard.registerHotKeys(hotKeys);
    EXPECT_EQ(ids.size(), hotKeyRows().size());
    EXPECT_FALSE(ids.contains(0));
    struct Press {
        QKeyCombination keys;
        const char *command;
    };
    const Press presses[] = {
        {QKeyCombination(Qt::ControlModifier, Qt::Key_F1), "Open1"},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_F2), "Play1"},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_F3), "Pause1"},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_F4), "Stop1"},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_F5), "Capture1"},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_F6), "Radio1"},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_F7), "SpeedButton4"},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_F8), "SpeedButton13"},
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F5), "Broadcast1"},
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F6), "FromDesktop1"},
        {QKeyCombination(Qt::AltModifier, Qt::Key_Return), "SpeedButton4"},
    };
    for (const Press &p : presses) {
        keys.ran.clear();
        ASSERT_TRUE(hotKeys.press(p.keys)) << p.command;
        EXPECT_EQ(keys.ran, QStringList{QString::fromLatin1(p.command)});
    }
    ASSERT_TRUE(
        hotKeys.press(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F9)));
    EXPECT_EQ(keys.host.resets, 1);
    // Esc comes and goes with full screen; it is not one of these.
    EXPECT_FALSE(hotKeys.isRegistered(QKeyCombination(Qt::Key_Escape)));
}
