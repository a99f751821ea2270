#pragma once

#include "core/windowstate.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>
#include <optional>

class QAction;
class QEvent;
class QMainWindow;
class QWidget;

namespace zuv {

class GlobalHotKeys;
class LanguageTexts;
class PlayerCore;
class TColorControlForm;
class VideoRenderer;
class VideoScreen;
class WindowLayout;
struct ImageLevels;
struct MainWindowUi;

// The main window's pictures and shapes: the two video windows and their renderers, aspect
// ratio, zoom, full screen, desktop mode, monitors, image settings, the file and TV layouts,
// compact mode, the small window, the border, the tray and staying on top.
class VideoDisplay : public QObject {
    Q_OBJECT
public:
    // How long leaving the small window waits before the card mode starts again.
    static constexpr int kCardRestartWait_ms = 250;

    VideoDisplay(MainWindowUi &ui, QMainWindow &window, PlayerCore &core, LanguageTexts &texts);
    ~VideoDisplay() override;

    void Renderer(const QString &which);
    void Overlay1Click();
    void VMR1Click();
    VideoRenderer &overlayRenderer() { return *m_overlayRenderer; }
    VideoRenderer &vmrRenderer() { return *m_vmrRenderer; }
    void Stretched1Click();
    void LetterBox1Click();
    void Crop1Click();
    void TrackBar1Change();
    void SpeedButton4Click();
    void SpeedButton13Click();
    bool overlayFullScreen() const;
    bool desktopMode() const;
    void DetectMonitors();
    void OnSelectMonitor(QAction *item);
    int monitorIndex() const { return MonitorIndex; }
    void storeform();
    void recallform();
    void PopupMenu1Popup();
    void SpeedButton5Click();
    void CheckColorControlSupport();
    TColorControlForm *colorForm();
    // The overlay picture's brightness, contrast, hue and saturation, which the image settings
    // pop-up mirrors; nothing without the pop-up, whose levels they are.
    std::optional<ImageLevels> imageLevels();
    void setImageLevels(const ImageLevels &levels);
    // One of them by its place in that order.
    void setImageLevel(int level, int value);
    void Timer7Timer();
    void StayOnTop1Click();

    // The file layout (false) or the TV layout (true).
    void Canale(bool tv);
    void TVComponents(bool tv);
    void FormResize();
    void CompactMode1Click();
    void SpeedButton15Click();
    void restore1Click();
    void HideBorder1Click();
    void HideWindow1Click();
    void SendToTray1Click();
    void ShowMainWindow1Click();
    void CoolTrayIcon1DblClick();
    bool smallWindowActive() const { return m_state.smallWindow(); }
    // The window's shape, which the widgets mirror.
    WindowState &windowState() { return m_state; }
    const WindowState &windowState() const { return m_state; }
    // Remove or add the window's title bar, keeping its bounds; each acts only on a window with
    // a border, and only when the bar is there (or missing).
    void HideTitle();
    void ShowTitle();
    bool titleBarShown() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void wireVideo();
    void bindCommands();
    void pointerOverDisc(const QWidget &surface, const QEvent &event);
    bool releaseGraph();
    void takeBackGraph();
    QWidget *activeVideoWindow() const;
    void setEscapeHotKey(bool registered);
    // New window flags, keeping the window's bounds (a flag change re-creates the window).
    void changeFlags(Qt::WindowFlags flags);

    MainWindowUi &ui;
    QMainWindow &m_window;
    WindowState m_state;
    PlayerCore &m_core;
    LanguageTexts &m_texts;
    std::unique_ptr<VideoRenderer> m_overlayRenderer;
    std::unique_ptr<VideoRenderer> m_vmrRenderer;
    std::unique_ptr<WindowLayout> m_layout;
    VideoScreen *m_videoScreen = nullptr; // owned by the window tree
    QPointer<TColorControlForm> m_colorForm;
    std::unique_ptr<GlobalHotKeys> m_ownHotKeys;
    GlobalHotKeys *m_hotKeys = nullptr;
    int m_escHotKey = 0;
    int MonitorIndex = 0;
    bool UseMonitor = false;
    QRect StoredBounds;
    QRect RememberedBounds;
    bool m_vmrFullScreen = false;
};

} // namespace zuv
