#include "core/keyboard.h"

#include "core/commands.h"
#include "core/playercore.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/globalhotkeys.h"

#include <QKeySequence>
#include <QTimer>

#include <algorithm>

namespace zuv {

namespace {

constexpr int kBrightnessStep = 200;
constexpr int kBrightnessTop = 9800;   // the last value a step up starts from
constexpr int kBrightnessBottom = 200; // the last value a step down starts from
constexpr int kZoomStep = 5;
constexpr int kFileVolumeStep = 100;
constexpr int kTvVolumeStep = 1000;
constexpr int kTvVolumeMaximum = 65535;

constexpr Qt::KeyboardModifiers kWatchedModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

QKeyCombination keys(Qt::KeyboardModifiers modifiers, Qt::Key key) {
    return QKeyCombination(modifiers, key);
}

} // namespace

const QList<HotKeyRow> &hotKeyRows() {
    // Esc (HotKey15) is not here: it comes and goes with full screen.
    static const QList<HotKeyRow> rows{
        {"HotKey5", keys(Qt::ControlModifier, Qt::Key_F1)},
        {"HotKey3", keys(Qt::ControlModifier, Qt::Key_F2)},
        {"HotKey4", keys(Qt::ControlModifier, Qt::Key_F3)},
        {"HotKey6", keys(Qt::ControlModifier, Qt::Key_F4)},
        {"HotKey2", keys(Qt::ControlModifier, Qt::Key_F5)},
        {"HotKey7", keys(Qt::ControlModifier, Qt::Key_F6)},
        {"HotKey1", keys(Qt::ControlModifier, Qt::Key_F7)},
        {"HotKey8", keys(Qt::ControlModifier, Qt::Key_F8)},
        {"HotKey9", keys(Qt::ControlModifier, Qt::Key_F9)},
        {"HotKey10", keys(Qt::ControlModifier, Qt::Key_F10)},
        {"HotKey11", keys(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F9)},
        {"HotKey12", keys(Qt::ControlModifier, Qt::Key_Backslash)},
        {"HotKey13", keys(Qt::ControlModifier, Qt::Key_Comma)},
        {"HotKey14", keys(Qt::ControlModifier, Qt::Key_Period)},
        {"HotKey17", keys(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F5)},
        {"HotKey18", keys(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F6)},
        {"HotKey21", keys(Qt::AltModifier, Qt::Key_Return)},
    };
    return rows;
}

int steppedChannel(int selected, int count, bool forward) {
    if (forward)
        return selected < 0 || selected >= count - 1 ? 0 : selected + 1;
    return selected <= 0 ? count - 1 : selected - 1;
}

KeyboardControl::KeyboardControl(PlayerCore &core, KeyboardHost &host, ChannelListPort &channels,
                                 QTimer &onScreenTimer, QObject *parent)
    : QObject(parent), m_core(core), m_host(host), m_channels(channels),
      m_onScreenTimer(onScreenTimer) {
    // The panel's text is whatever was put there last ("Playing" too), so typed digits know what
    // they follow.
    connect(&core, &PlayerCore::onScreenText, this,
            [this](const QString &text, bool) { m_panelText = text; });
}

KeyboardControl::~KeyboardControl() = default;

bool KeyboardControl::captureGraph() const {
    return m_core.graph().mode() == GraphMode::Capture;
}

bool KeyboardControl::runCommand(const char *id) {
    return m_core.commands().trigger(QString::fromLatin1(id));
}

void KeyboardControl::FormKeyDown(const KeyPress &press) {
    const Qt::KeyboardModifiers modifiers = press.modifiers & kWatchedModifiers;
    const auto only = [modifiers](Qt::KeyboardModifiers wanted) { return modifiers == wanted; };
    const int key = press.key;

    if (press.keypad) {
        switch (key) {
        case Qt::Key_Plus:
            adjustVolume(true);
            return;
        case Qt::Key_Minus:
            adjustVolume(false);
            return;
        case Qt::Key_Asterisk:
        case Qt::Key_Slash:
            m_core.playerCommands().run({QStringLiteral("zoom"), QStringLiteral("add"),
                                         key == Qt::Key_Asterisk ? kZoomStep : -kZoomStep});
            return;
        default:
            break;
        }
    }
    if (key == Qt::Key_B && only(Qt::ControlModifier)) {
        runCommand("HideBorder1");
        return;
    }

    switch (key) {
    case Qt::Key_Space:
        runCommand("Pause1");
        break;
    case Qt::Key_Z:
        runCommand("SpeedButton6");
        break;
    case Qt::Key_X:
        runCommand("Play1");
        break;
    case Qt::Key_C:
        runCommand("Pause1");
        break;
    case Qt::Key_V:
        runCommand("Stop1");
        break;
    case Qt::Key_B:
        runCommand("SpeedButton7");
        break;
    case Qt::Key_A:
        runCommand("SpeedButton11");
        break;
    case Qt::Key_N:
        runCommand("imeline1");
        break;
    case Qt::Key_M:
        // Compact mode reshapes the window; nothing after it looks at this key.
        runCommand("CompactMode1");
        return;
    case Qt::Key_S:
        runCommand("SpeedButton14");
        break;
    case Qt::Key_D:
        runCommand("SpeedButton12");
        break;
    case Qt::Key_O:
        if (only(Qt::ControlModifier))
            runCommand("Open1");
        break;
    case Qt::Key_U:
        if (only(Qt::ControlModifier))
            runCommand("Url1");
        break;
    case Qt::Key_P:
        if (only(Qt::AltModifier))
            fileInformation();
        else if (only(Qt::ControlModifier))
            runCommand("FileProprieties1");
        break;
    case Qt::Key_Y:
        runCommand("Broadcast1");
        break;
    case Qt::Key_G:
        runCommand("FromDesktop1");
        break;
    case Qt::Key_T:
        runCommand("Capture1");
        break;
    case Qt::Key_F:
        runCommand("Radio1");
        break;
    case Qt::Key_K: {
        // The box and "Enabled" together, from the box's state.
        PanelState &panel = m_core.panel();
        const bool checked = !panel.autoShutdownBox();
        panel.setAutoShutdownBox(checked);
        m_core.playerCommands().run(
            {QStringLiteral("option"), QStringLiteral("auto-shutdown"), checked});
        break;
    }
    case Qt::Key_Q:
        runCommand("ShowSubtitle1");
        break;
    case Qt::Key_W:
        runCommand("HideSubtitle1");
        break;
    case Qt::Key_E:
        if (m_host.brightness() <= kBrightnessTop)
            changeBrightness(kBrightnessStep);
        break;
    case Qt::Key_R:
        if (m_host.brightness() >= kBrightnessBottom)
            changeBrightness(-kBrightnessStep);
        break;
    case Qt::Key_Left:
        stepBack();
        break;
    case Qt::Key_Right:
        stepForward();
        break;
    case Qt::Key_J:
        runCommand(m_host.statusBarVisible() ? "SpeedButton15" : "restore1");
        break;
    case Qt::Key_H:
        runCommand("SpeedButton13");
        break;
    case Qt::Key_I:
        runCommand("StayOnTop1");
        break;
    case Qt::Key_L:
        if (captureGraph())
            runCommand("RecallChannel1");
        break;
    default:
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            channelDigit(key - Qt::Key_0);
        break;
    }
}

void KeyboardControl::adjustVolume(bool up) {
    // A capture-mode graph takes the card's line, anything else the file volume, each by its own
    // step; neither moves past its end.
    const bool tv = captureGraph();
    const double step = tv ? kTvVolumeStep * 100.0 / kTvVolumeMaximum
                           : kFileVolumeStep * 100.0 / FilterGraph::MaxVolume;
    m_core.playerCommands().run({QStringLiteral("volume"), QStringLiteral("add"), up ? step : -step,
                                 tv ? QStringLiteral("tv") : QStringLiteral("file")});
}

void KeyboardControl::changeBrightness(int delta) {
    m_host.setBrightness(m_host.brightness() + delta);
}

void KeyboardControl::fileInformation() {
    const QString file = m_core.playback().file->currentFile();
    if (file.isEmpty()) {
        m_core.services().dialogs->showMessage(QStringLiteral("Please open a file first..."));
        return;
    }
    if (m_host.fileInformationVisible())
        m_host.hideFileInformation();
    else
        m_host.showFileInformation(file);
}

void KeyboardControl::step(bool forward) {
    FilterGraph &graph = m_core.graph();
    if (!graph.isActive())
        return;
    switch (graph.mode()) {
    case GraphMode::Normal:
        m_core.playerCommands().run({QStringLiteral("seek"), forward ? 5.0 : -5.0,
                                     QStringLiteral("relative"), QStringLiteral("play")});
        break;
    case GraphMode::Capture:
        stepChannel(forward);
        break;
    case GraphMode::Dvd:
        break;
    }
}

void KeyboardControl::stepChannel(bool forward) {
    const int count = m_channels.channelCount();
    if (count <= 0)
        return;
    m_channels.changeChannel(steppedChannel(m_channels.selectedChannel(), count, forward));
}

void KeyboardControl::mouseWheel(bool down) {
    if (!captureGraph() || m_channels.channelCount() <= 0)
        return;
    if (!m_core.channelStepGuard().tryStart())
        return;
    stepChannel(down);
}

void KeyboardControl::channelDigit(int digit) {
    if (!captureGraph())
        return;
    // Typing a number brings the picture back: a paused graph runs again.
    if (!m_core.graph().run())
        return;
    bool appended = false;
    if (digit == 0) {
        if (m_panelText != QLatin1String("0")) {
            m_panelText.append(QLatin1Char('0'));
            appended = true;
        }
    } else if (m_panelText.size() <= 1) {
        m_panelText.append(QChar(u'0' + digit));
        appended = true;
    }
    if (!appended)
        return;
    m_host.showOnScreenPanel(m_panelText);
    ChannelEntryPending = true;
    m_onScreenTimer.stop();
    if (m_panelText.size() == 2)
        m_onScreenTimer.setInterval(kSecondDigitInterval_ms);
    m_onScreenTimer.start();
}

void KeyboardControl::Timer5Timer() {
    m_onScreenTimer.stop();
    m_host.hideOnScreenPanel();
    bool isNumber = false;
    const int number = m_panelText.toInt(&isNumber);
    if (ChannelEntryPending && isNumber && number < m_channels.channelCount()) {
        const QList<ChannelNumberRecord> table = m_channels.channelTable();
        const QString lastName = table.isEmpty() ? QString() : table.last().name;
        for (const ChannelNumberRecord &record : table) {
            if (record.channelHotkey == number) {
                for (int index = 0; index < m_channels.channelCount(); ++index) {
                    if (m_channels.channelName(index) == record.name) {
                        m_channels.changeChannel(index);
                        break;
                    }
                }
                break;
            }
            if (record.name == lastName)
                break;
        }
    }
    ChannelEntryPending = false;
    m_panelText.clear();
    m_onScreenTimer.setInterval(kPanelInterval_ms);
}

void KeyboardControl::toggleHotKeyMute() {
    m_core.playerCommands().run({QStringLiteral("mute"), QStringLiteral("toggle")});
}

bool KeyboardControl::hotKeyMuted() const {
    return m_core.playerCommands().muted();
}

void KeyboardControl::HotKeyManager1HotKeyPressed(const QString &control) {
    static const std::pair<const char *, const char *> commands[] = {
        {"HotKey5", "Open1"},         {"HotKey3", "Play1"},         {"HotKey4", "Pause1"},
        {"HotKey6", "Stop1"},         {"HotKey2", "Capture1"},      {"HotKey7", "Radio1"},
        {"HotKey1", "SpeedButton4"},  {"HotKey8", "SpeedButton13"}, {"HotKey17", "Broadcast1"},
        {"HotKey18", "FromDesktop1"}, {"HotKey21", "SpeedButton4"},
    };
    for (const auto &[name, command] : commands) {
        if (control == QLatin1String(name)) {
            runCommand(command);
            return;
        }
    }
    if (control == QLatin1String("HotKey9")) {
        if (m_host.brightness() <= kBrightnessTop)
            changeBrightness(kBrightnessStep);
    } else if (control == QLatin1String("HotKey10")) {
        if (m_host.brightness() >= kBrightnessBottom)
            changeBrightness(-kBrightnessStep);
    } else if (control == QLatin1String("HotKey11")) {
        m_host.resetColors();
    } else if (control == QLatin1String("HotKey12")) {
        toggleHotKeyMute();
    } else if (control == QLatin1String("HotKey13")) {
        stepBack();
    } else if (control == QLatin1String("HotKey14")) {
        stepForward();
    }
}

QList<int> KeyboardControl::registerHotKeys(GlobalHotKeys &hotKeys) {
    QList<GlobalHotKeys::Request> requests;
    for (const HotKeyRow &row : hotKeyRows()) {
        const QString control = QString::fromLatin1(row.control);
        requests.append({row.keys, [this, control] { HotKeyManager1HotKeyPressed(control); }});
    }
    const QList<int> ids = hotKeys.registerKeys(requests);
    for (qsizetype i = 0; i < ids.size(); ++i)
        if (ids[i] == 0)
            m_core.log().add(QStringLiteral("hot key %1 not registered")
                                 .arg(QKeySequence(requests[i].key).toString().toLower()));
    return ids;
}

} // namespace zuv
