#pragma once

#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QString>

class QTimer;

namespace zuv {

class GlobalHotKeys;
class PlayerCore;

// One record of the channel table as typed channel numbers see it.
struct ChannelNumberRecord {
    QString name;
    int channelHotkey = -1; // the typed number; -1 when the record carries none
};

// The channel list and the channel table, as the keys, the wheel and the chat server step and
// pick channels.
class ChannelListPort {
public:
    virtual ~ChannelListPort() = default;
    virtual int channelCount() const = 0;
    virtual QString channelName(int index) const = 0;
    // -1 when no entry is selected.
    virtual int selectedChannel() const = 0;
    // Selects the list entry and changes to its channel.
    virtual void changeChannel(int index) = 0;
    // The channel table's records in table order.
    virtual QList<ChannelNumberRecord> channelTable() const = 0;
};

// What the keys reach of the window: the picture, the status bar and on-screen texts.
class KeyboardHost {
public:
    virtual ~KeyboardHost() = default;
    // The overlay window's brightness; setting it also notes it as the user's brightness and
    // refreshes the image settings pop-up.
    virtual int brightness() const = 0;
    virtual void setBrightness(int value) = 0;
    virtual void resetColors() = 0;
    virtual bool statusBarVisible() const = 0;
    // The on-screen file information.
    virtual bool fileInformationVisible() const = 0;
    virtual void hideFileInformation() = 0;
    virtual void showFileInformation(const QString &file) = 0;
    // The on-screen text panel.
    virtual void showOnScreenPanel(const QString &text) = 0;
    virtual void hideOnScreenPanel() = 0;
};

// A key as the window's key handler sees it.
struct KeyPress {
    int key = 0; // Qt::Key; letters as upper case whatever Shift or Caps Lock
    Qt::KeyboardModifiers modifiers;
    bool keypad = false;
};

// The hot-key controls: which combination each holds.
struct HotKeyRow {
    const char *control;
    QKeyCombination keys;
};
const QList<HotKeyRow> &hotKeyRows();

// The entry one step reaches in a list of `count` (> 0) entries, with wrap: forward from the last
// entry or from no selection to the first; back from the first or from no selection to the last.
int steppedChannel(int selected, int count, bool forward);

// The keyboard, the mouse wheel and the global hot keys of the main window: the key table, step
// back and forward for files and channels, typed channel numbers with their on-screen panel, and
// the hot-key mute.
class KeyboardControl : public QObject {
    Q_OBJECT
public:
    // onScreenTimer: the one-shot timer that hides the panel and commits a typed number.
    KeyboardControl(PlayerCore &core, KeyboardHost &host, ChannelListPort &channels,
                    QTimer &onScreenTimer, QObject *parent = nullptr);
    ~KeyboardControl() override;

    static constexpr int kPanelInterval_ms = 3000;
    static constexpr int kSecondDigitInterval_ms = 500;

    // The window's key-down handler.
    void FormKeyDown(const KeyPress &press);
    // A wheel turn over the window or a video window; down: true for a turn towards the user.
    void mouseWheel(bool down);
    // The on-screen timer fired.
    void Timer5Timer();

    void stepBack() { step(false); }
    void stepForward() { step(true); }
    // Ctrl+\: the graph's own volume to 0 and back.
    void toggleHotKeyMute();
    bool hotKeyMuted() const;

    // The hot-key handler: runs the action of the control's row.
    void HotKeyManager1HotKeyPressed(const QString &control);
    // Registers every row but Esc (which comes and goes with full screen); a combination another
    // program holds stays unregistered and is logged. Returns the ids in row order (0: failed).
    QList<int> registerHotKeys(GlobalHotKeys &hotKeys);

    QString panelText() const { return m_panelText; }
    bool channelEntryPending() const { return ChannelEntryPending; }

private:
    void step(bool forward);
    void stepChannel(bool forward);
    void channelDigit(int digit);
    void fileInformation();
    void changeBrightness(int delta);
    void adjustVolume(bool up);
    bool captureGraph() const;
    bool runCommand(const char *id);

    PlayerCore &m_core;
    KeyboardHost &m_host;
    ChannelListPort &m_channels;
    QTimer &m_onScreenTimer;
    QString m_panelText;
    bool ChannelEntryPending = false;
};

} // namespace zuv
