#include "core/lifecycle.h"

#include "capture/soundmixer.h"
#include "core/devicescan.h"
#include "core/playercore.h"
#include "core/settings.h"
#include "core/settingsbridge.h"
#include "core/startup.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/staletemporaries.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace zuv {

namespace {

const QString kTitle = QStringLiteral("ZUV Player");

QString id(const char *name) {
    return QString::fromLatin1(name);
}

} // namespace

Lifecycle::Lifecycle(PlayerCore &core, LifecycleView &view, QObject *parent)
    : QObject(parent), m_core(core), m_view(view) {}

// --- Creation -----------------------------------------------------------------------------

void Lifecycle::FormCreate(std::function<void(bool created)> created) {
    Services &services = m_core.services();
    AnotherInstanceRunning = services.anotherInstanceRunning;
    services.dialogs->setApplicationTitle(QStringLiteral("Loading..."));
    // A run killed in the middle of replacing one of its files left the new copy beside it.
    removeStaleTemporaries(services.paths.programFolder(), programFolderTemporaries(),
                           kStaleTemporaryAge);
    removeStaleTemporaries(services.paths.configFolder(), configFolderTemporaries(),
                           kStaleTemporaryAge);
    // The device menus are filled late in creation; their lists are taken meanwhile, away from
    // the event loop.
    scanDevicesInBackground(m_core.captureDevices().simulatedDevices(), this,
                            [this](DeviceLists lists) {
                                m_deviceLists = std::move(lists);
                                if (m_afterDeviceScan)
                                    std::exchange(m_afterDeviceScan, nullptr)();
                            });
    const QString updateInfo = services.paths.programFile(QStringLiteral("updateinfo.zuv"));
    if (!QFileInfo::exists(updateInfo)) {
        createRest(std::move(created));
        return;
    }
    // The updater that left the hand-over file may still be letting go of the old files.
    QTimer::singleShot(kUpdateHandOverWait_ms, this,
                       [this, updateInfo, created = std::move(created)]() mutable {
                           consumeUpdateInfo(updateInfo);
                           createRest(std::move(created));
                       });
}

void Lifecycle::createRest(std::function<void(bool created)> created) {
    CommandTable &commands = m_core.commands();
    Settings &settings = m_core.settings();
    // The screen saver is held off by the application for as long as it runs.
    settings = Settings(); // defaults
    FirstRun = true;
    m_core.options().setCompactMode(false);
    commands.setChecked(id("Remaining1"), true);
    m_view.hideOnScreenPanel();
    m_view.stopShutdownTimers();
    m_view.applyFileLayout();
    m_view.setTrayHint(trayHintPrefix());
    Services &services = m_core.services();
    readSettings(*services.registry, *services.dialogs, services.protector, m_core.log(), settings,
                 [this, guard = QPointer<Lifecycle>(this),
                  created = std::move(created)](const SettingsReadResult &read) mutable {
                     if (guard)
                         settingsRead(read, std::move(created));
                 });
}

void Lifecycle::settingsRead(const SettingsReadResult &read,
                             std::function<void(bool created)> created) {
    if (read.outcome == SettingsReadResult::Outcome::Quit) {
        created(false); // may end this object's life
        return;
    }
    CommandTable &commands = m_core.commands();
    Settings &settings = m_core.settings();
    FirstRun = read.firstRun;
    m_core.setFirstRun(FirstRun);
    if (read.completed && !settings.checkUpdatesAtStartup)
        commands.setEnabled(id("autodownload"), false);
    LastSourceMode = sourceModeFromText(settings.sourceMode);
    m_core.tv().setLastTvChannel(settings.lastTvChannel);
    m_windowGeometryKnown =
        !settings.smallWindowActive && settings.windowWidth > 0 && settings.windowHeight > 0;
    applySettingsToCommands(m_core);
    m_core.channels().setFrequencyFix(settings.frequencyCorrection);
    m_core.channels().readChannelsKey();
    // Nothing remembered yet: files play at full volume, and a run that plays none keeps it so
    // for the next one (the slider's own 0 is no volume a file was ever played at).
    if (FirstRun)
        settings.fileVolume = FilterGraph::MaxVolume;
    m_core.setFileVolume(settings.fileVolume);
    m_core.setTvVolume(settings.tvVolume);

    // A remembered or small-window placement is applied when the window is shown.
    if (!settings.smallWindowActive && !settings.rememberWindowPosition)
        m_view.centreOnScreen();
    m_view.fillLanguageMenu();
    m_core.options().setStayOnTop(settings.stayOnTop);
    commands.run(id("StayOnTop1"));
    m_view.selectLanguage(settings.language);
    const auto rest = [this, created = std::move(created)] {
        m_core.setDeviceLists(std::move(*m_deviceLists));
        m_view.buildDeviceMenus();
        m_view.buildRecentFiles();
        // The global hot keys were taken when the window made its keyboard.
        // Letter box until the stored choice is replayed at the first paint.
        m_core.commands().setChecked(id("LetterBox1"), true);
        m_view.hideOnScreenPanel();
        if (m_core.settings().showLogo)
            m_view.showLogo();
        m_core.log().add(QStringLiteral("initialization complete, standing by"));
        m_view.startTrayHintTimer();
        created(true); // may end this object's life
    };
    if (m_deviceLists)
        rest();
    else
        m_afterDeviceScan = rest;
}

// --- Show and first paint -------------------------------------------------------------------

void Lifecycle::FormShow() {
    CommandTable &commands = m_core.commands();
    const Settings &s = m_core.settings();
    const QRect remembered(s.windowLeft, s.windowTop, s.windowWidth, s.windowHeight);
    if (s.rememberWindowPosition) { // W1
        if (m_windowGeometryKnown)
            m_view.setWindowGeometry(remembered);
    } else {
        m_view.resizeWindow(647, 560);
        if (isTvMode(LastSourceMode) && s.smallWindowActive) {
            const QRect placement = m_view.placement();
            m_view.resizeWindow(placement.width() + 145, placement.height());
            m_view.moveWindow(placement.x() - 73, placement.y());
        }
    }
    if (!FirstPaintPending) // W2 only on the first show
        return;
    if (s.rendererOverlay) // W2.1
        commands.run(id("Overlay1"));
    if (s.rendererVmr9)
        commands.run(id("VMR1"));
    if (!s.rendererOverlay && !s.rendererVmr9)
        commands.run(id("Overlay1"));
    const PlayerOptions &options = m_core.options();
    if (options.compactMode()) // W2.2
        commands.run(id("CompactMode1"));
    if (s.smallWindowActive)
        commands.run(id("SpeedButton15"));
    if (s.rememberWindowPosition && m_windowGeometryKnown) // W2.3
        m_view.setWindowGeometry(remembered);
    if (options.fadeIn()) // W2.4
        m_view.setOpacity(0.0);
    m_view.reselectCaptureDevices(); // W2.5
}

bool Lifecycle::painted() {
    if (!FirstPaintPending || m_firstPaintScheduled)
        return false;
    m_firstPaintScheduled = true;
    // Runs right after this paint: the start-up steps may open dialogs and play files.
    QTimer::singleShot(0, this, [this] { FirstPaint(); });
    return true;
}

void Lifecycle::FirstPaint() {
    CommandTable &commands = m_core.commands();
    const PlayerOptions &options = m_core.options();
    Settings &settings = m_core.settings();
    if (options.fadeIn()) {
        for (int alpha = 5; alpha <= 255; alpha += 5)
            m_view.setOpacity(alpha / 255.0);
    }
    m_view.setOpacity(1.0);
    m_core.services().dialogs->setApplicationTitle(kTitle);
    m_view.setWindowTitle(kTitle);
    FirstPaintPending = false;
    if (settings.borderHidden && m_view.smallWindowActive()) {
        settings.borderHidden = false;
        commands.run(id("HideBorder1"));
    }
    if (options.rememberMode()) {
        switch (LastSourceMode) {
        case SourceMode::Tv:
        case SourceMode::Fm:
        case SourceMode::FromDesktop:
        case SourceMode::BcastPrev:
        case SourceMode::BcastNoPrev:
            m_core.reenterMode(LastSourceMode);
            break;
        default:
            break;
        }
    }
    if (options.checkUpdatesAtStart())
        m_view.checkForUpdatesAtStartup();
    // As a click on the item, in this order, so that Stretched wins.
    const std::pair<bool, const char *> aspects[] = {{settings.aspectLetterBox, "LetterBox1"},
                                                     {settings.aspectCrop, "Crop1"},
                                                     {settings.aspectStretched, "Stretched1"}};
    for (const auto &[stored, item] : aspects) {
        if (stored) {
            commands.setChecked(id(item), true);
            commands.run(id(item));
        }
    }
    m_view.setImageSettings(settings.brightness, settings.contrast, settings.hue,
                            settings.saturation);
    if (m_core.mixer().levelsIncomplete())
        m_core.mixer().GetDefault();
    m_core.startUp().StartStuff([this] { m_startupFinished = true; });
}

// --- Close ----------------------------------------------------------------------------------

bool Lifecycle::closeRequested() {
    if (m_closed)
        return true;
    if (!m_closing) {
        m_closing = true;
        FormClose();
    }
    return false;
}

void Lifecycle::terminate() {
    m_closing = true;
    QCoreApplication::exit(0);
}

void Lifecycle::FormClose() {
    Settings &settings = m_core.settings();
    m_view.setWindowTitle(QStringLiteral("ZUV Player is closing ..."));
    m_core.log().add(QStringLiteral("ZUV Player is shutting down..."));
    if (!m_view.statusBarVisible()) {
        const QRect placement = m_view.placement();
        settings.smallWidth = placement.width();
        settings.smallHeightPlus26 = placement.height() + 26;
        settings.smallTop = placement.y();
        settings.smallLeft = placement.x();
    }
    collectSettingsFromCommands(m_core);
    m_view.collectWindowSettings(settings);
    // Another program holding the database is waited for with the window alive, for a while.
    whenSettingsWritable(*m_core.services().registry, this, kExitSaveWait_ms,
                         [this](bool writable) {
                             Services &services = m_core.services();
                             SettingsWriteContext context;
                             context.firstRun = FirstRun;
                             context.recordResumePosition = [this] {
                                 m_core.playback().file->recordResumePosition();
                             };
                             if (!writable)
                                 m_core.log().add(QStringLiteral(
                                     "settings not saved: the settings database is locked "
                                     "by another program"));
                             else if (!writeSettings(*services.registry, services.protector,
                                                     m_core.log(), m_core.settings(), context))
                                 qCWarning(lcApp) << "settings not saved";
                             finishSaving();
                         });
}

void Lifecycle::finishSaving() {
    if (m_core.graph().mode() == GraphMode::Capture && m_core.options().enhancedAudio()) {
        m_core.mixer().MuteForSwitch(true); // the line falls quiet before the rest
        QTimer::singleShot(kMuteSettle_ms, this, [this] { finishClose(); });
        return;
    }
    finishClose();
}

void Lifecycle::finishClose() {
    m_core.endSession();
    QTimer::singleShot(kTeardownWait_ms, this, [this] {
        m_core.FilterCleanup(SourceMode::None);
        m_closed = true;
        m_view.closeForGood();
    });
}

} // namespace zuv
