#pragma once

#include <QObject>
#include <QPointer>

class QMainWindow;

namespace zuv {

class CaptureCommands;
class PlayerCore;
class TForm9;
class ToolCommands;
class VideoDisplay;
struct MainWindowUi;

// The main window's side of the channels: the channel list and the "Channels" menu mirror the
// channel unit, the on-screen channel name, and the Channel Setup window.
class ChannelCommands : public QObject {
    Q_OBJECT
public:
    ChannelCommands(MainWindowUi &ui, QMainWindow &window, PlayerCore &core, VideoDisplay &display,
                    ToolCommands &tools, CaptureCommands &capture);

    // Settings > "Channel Setup", the pop-up's and a double click on the TV channel list.
    void ChannelSetup1Click();
    // The Capture View Options button: the tab control stays as it was.
    void showChannelSetup();
    TForm9 *channelSetup();
    ChannelCommands(const ChannelCommands &) = delete;
    ChannelCommands &operator=(const ChannelCommands &) = delete;
    void ListBox2DblClick();

private:
    void refreshList();
    void refreshSelection(int index);
    void showChannelName(const QString &name);

    MainWindowUi &ui;
    QMainWindow &m_window;
    PlayerCore &m_core;
    VideoDisplay &m_display;
    ToolCommands &m_tools;
    CaptureCommands &m_capture;
    QPointer<TForm9> m_form9;
    bool m_mirroring = false;
};

} // namespace zuv
