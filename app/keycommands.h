#pragma once

#include "core/keyboard.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QMainWindow;

namespace zuv {

class GlobalHotKeys;
class PlayerCore;
class ToolCommands;
class VideoDisplay;
struct MainWindowUi;

// The main window's keyboard: every key pressed while the window or one of its controls has the
// focus goes through the key table first, the wheel over the window and its video windows steps
// channels, and the global hot keys are registered for the life of the window.
class KeyCommands : public QObject, private KeyboardHost {
    Q_OBJECT
public:
    KeyCommands(MainWindowUi &ui, QMainWindow &window, PlayerCore &core, VideoDisplay &display,
                ToolCommands &tools);
    ~KeyCommands() override;

    KeyboardControl &keyboard() { return *m_keyboard; }
    // The channel list the keys and the wheel step through; by default the window's list, whose
    // selection is all a change does until channels can be tuned.
    void setChannelPort(ChannelListPort *port);
    ChannelListPort &channelPort() { return *m_channels; }
    // Ids of the registered hot keys in row order (0: not registered).
    const QList<int> &hotKeyIds() const { return m_hotKeyIds; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class ChannelPortRelay;

    // KeyboardHost
    int brightness() const override;
    void setBrightness(int value) override;
    void resetColors() override;
    bool statusBarVisible() const override;
    bool fileInformationVisible() const override;
    void hideFileInformation() override;
    void showFileInformation(const QString &file) override;
    void showOnScreenPanel(const QString &text) override;
    void hideOnScreenPanel() override;

    bool ownWidget(QObject *object) const;

    MainWindowUi &ui;
    QMainWindow &m_window;
    PlayerCore &m_core;
    VideoDisplay &m_display;
    ToolCommands &m_tools;
    std::unique_ptr<ChannelListPort> m_coreChannels; // the player's channel list
    std::unique_ptr<ChannelPortRelay> m_relay;
    ChannelListPort *m_channels = nullptr;
    std::unique_ptr<KeyboardControl> m_keyboard;
    std::unique_ptr<GlobalHotKeys> m_ownHotKeys;
    QList<int> m_hotKeyIds;
    // The key or wheel event last handled: a child that ignores an event hands it to its parent,
    // and the filter sees it again.
    const QEvent *m_lastEvent = nullptr;
    quint64 m_lastTimestamp = 0;
    QPointer<QWidget> m_lastWidget;
    bool m_inKeyDown = false; // a press is being handled (a box it opens waits meanwhile)
};

} // namespace zuv
