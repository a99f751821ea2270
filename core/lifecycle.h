#pragma once

#include "core/devicescan.h"
#include "model/sourcemode.h"

#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace zuv {

class PlayerCore;
struct Settings;
struct SettingsReadResult;

// What the start-up and close sequences ask of the main window: what paints or shows.
class LifecycleView {
public:
    virtual ~LifecycleView() = default;

    // Creation.
    virtual void hideOnScreenPanel() = 0;
    virtual void stopShutdownTimers() = 0;
    virtual void applyFileLayout() = 0; // and repaint
    virtual void setTrayHint(const QString &hint) = 0;
    virtual void centreOnScreen() = 0;
    virtual void fillLanguageMenu() = 0;
    virtual void selectLanguage(const QString &name) = 0;
    virtual void buildDeviceMenus() = 0; // from the core's lists: capture devices, then renderers
    virtual void buildRecentFiles() = 0;
    virtual void showLogo() = 0;
    virtual void startTrayHintTimer() = 0;

    // Show and first paint. The rectangle is the frame's position with the window's size.
    virtual QRect placement() const = 0;
    virtual void resizeWindow(int width, int height) = 0;
    virtual void moveWindow(int left, int top) = 0;
    virtual void setWindowGeometry(const QRect &geometry) = 0;
    virtual void setOpacity(double opacity) = 0;
    virtual void reselectCaptureDevices() = 0;
    virtual void setWindowTitle(const QString &title) = 0;
    virtual bool smallWindowActive() const = 0;
    virtual void checkForUpdatesAtStartup() = 0;
    virtual void setImageSettings(int brightness, int contrast, int hue, int saturation) = 0;

    // Close.
    virtual bool statusBarVisible() const = 0;
    // What the window's own controls and dialogs hold.
    virtual void collectWindowSettings(Settings &settings) = 0;
    virtual void closeForGood() = 0;
};

// The main window's life from creation to close: the creation steps, the first show, the first
// paint with the deferred start-up and the close sequence, in their order. Waits are timers, so
// the event loop runs on through them.
class Lifecycle : public QObject {
    Q_OBJECT
public:
    Lifecycle(PlayerCore &core, LifecycleView &view, QObject *parent = nullptr);

    // The creation steps; `created` gets false when the user chose to quit while the settings
    // were read. It answers later: after the device lists, which are taken on a worker thread,
    // and after the wait for an update's hand-over file when there is one.
    void FormCreate(std::function<void(bool created)> created);
    // Each show; the first one also chooses the renderer and the layouts.
    void FormShow();
    // True for the first paint, after which the deferred start-up runs.
    bool painted();
    // Whether the next paint is the first one.
    bool firstPaintDue() const { return FirstPaintPending && !m_firstPaintScheduled; }
    // The close sequence, once; true when the window may close now.
    bool closeRequested();
    // Ends the event loop without the close sequence.
    void terminate();

    bool firstRun() const { return FirstRun; }
    bool anotherInstanceRunning() const { return AnotherInstanceRunning; }
    // True once the deferred start-up, command line included, has run.
    bool startupFinished() const { return m_startupFinished; }

    static constexpr int kUpdateHandOverWait_ms = 2000;
    static constexpr int kMuteSettle_ms = 100;
    static constexpr int kTeardownWait_ms = 250;
    // How long the exit waits for a settings database that another program holds.
    static constexpr int kExitSaveWait_ms = 5000;

private:
    void createRest(std::function<void(bool created)> created);
    void settingsRead(const SettingsReadResult &read, std::function<void(bool created)> created);
    void FirstPaint();
    void FormClose();
    void finishSaving();
    void finishClose();

    PlayerCore &m_core;
    LifecycleView &m_view;
    bool AnotherInstanceRunning = false;
    bool FirstRun = true;
    bool FirstPaintPending = true;
    bool m_firstPaintScheduled = false;
    bool m_closing = false;
    bool m_closed = false; // the close sequence has run to its end
    bool m_startupFinished = false;
    SourceMode LastSourceMode = SourceMode::None;
    bool m_windowGeometryKnown = false;
    std::optional<DeviceLists> m_deviceLists;
    std::function<void()> m_afterDeviceScan; // the rest of creation, waiting for the lists
};

} // namespace zuv
