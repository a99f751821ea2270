#include "app/mainwindow.h"

#include "app/capturecommands.h"
#include "app/commandbinding.h"
#include "app/schedulecommands.h"
#include "app/toolcommands.h"
#include "app/urldialog.h"
#include "app/videodisplay.h"
#include "playback/autoresumedialog.h"
#include "playback/playlisteditor.h"
#include "schedule/sleeptimer.h"

#include "app/secondarywindows.h"
#include "chat/remotechat.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"
#include "platform/globalhotkeys.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/videorenderer.h"
#include "playback/dvdplayback.h"
#include "playback/fileplayback.h"
#include "playback/resumelist.h"
#include "playback/urlplayback.h"
#include "playback/windowlayout.h"
#include "tools/framerate.h"
#include "tools/updatecheck.h"
#include "tools/websettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace zuv {

namespace {

const QString kTitle = QStringLiteral("ZUV Player");
// How long the exit waits for a settings database that another program holds.
constexpr int kExitSaveWait_ms = 5000;

} // namespace

TForm1::TForm1(Services &services, const QStringList &arguments)
    : m_services(services), m_arguments(arguments),
      m_core(std::make_unique<PlayerCore>(services, arguments)) {
    setObjectName(QStringLiteral("Form1"));
    ui.setupUi(this);
    ui.Memo1->setPlainText(log().lines().join(QLatin1Char('\n')));
    connect(&log(), &DebugLog::lineAdded, ui.Memo1, &QPlainTextEdit::appendPlainText);
    m_core->setDialogOwner(this);

    // An import ends the run like "Terminate": the settings in memory must not overwrite it.
    m_tools = new ToolCommands(ui, *this, *m_core, [this] { erminate1Click(); });
    m_display = new VideoDisplay(ui, *this, *m_core, m_tools->languageTexts());
    m_captureCommands = new CaptureCommands(*this, *m_core, m_tools->languageTexts());
    m_schedule = new ScheduleCommands(ui, *this, *m_core, m_tools->languageTexts());
    observeCore();
    wirePlayback();
    bindCommands();
}

TForm1::~TForm1() {
    // The window's units work on the core: they go before it does.
    delete m_captureCommands;
    delete m_schedule;
    delete m_display;
    delete m_tools;
}

SleepTimer &TForm1::sleepTimer() {
    return m_schedule->sleepTimer();
}

std::unique_ptr<TForm1> TForm1::create(Services &services, const QStringList &arguments) {
    std::unique_ptr<TForm1> form(new TForm1(services, arguments));
    if (!form->FormCreate())
        return nullptr;
    return form;
}

CoreMediaControl::WindowHooks TForm1::mediaWindowHooks() {
    return {[this] {
                showNormal();
                raise();
                activateWindow();
            },
            [this] { close(); }};
}

void TForm1::bindCommands() {
    CommandTable &c = commands();
    const auto bind = [&c](const char *id, std::function<void()> handler) {
        c.bind(QString::fromLatin1(id), std::move(handler));
    };
    for (const char *id : {"Exit1", "Exit2"})
        bind(id, [this] { close(); });
    bind("erminate1", [this] { erminate1Click(); });
    bind("PlaylistEditor1", [this] { PlaylistEditor1Click(); });
    bind("imeline1", [this] { imeline1Click(); });

    // Every menu item mirrors its command; the buttons run the command they stand for.
    bindCommandActions(c, this);
    const std::pair<QToolButton *, const char *> buttons[] = {
        {ui.SpeedButton1, "Play1"},          {ui.SpeedButton2, "Pause1"},
        {ui.SpeedButton3, "Stop1"},          {ui.SpeedButton4, "SpeedButton4"},
        {ui.SpeedButton5, "SpeedButton5"},   {ui.SpeedButton6, "SpeedButton6"},
        {ui.SpeedButton7, "SpeedButton7"},   {ui.SpeedButton8, "Open1"},
        {ui.SpeedButton9, "Broadcast1"},     {ui.SpeedButton10, "Radio1"},
        {ui.SpeedButton11, "SpeedButton11"}, {ui.SpeedButton12, "SpeedButton12"},
        {ui.SpeedButton13, "SpeedButton13"}, {ui.SpeedButton14, "SpeedButton14"},
        {ui.SpeedButton15, "SpeedButton15"}, {ui.SpeedButton16, "Capture1"}};
    for (const auto &[button, id] : buttons)
        bindCommandButton(c, button, QString::fromLatin1(id));
}

void TForm1::observeCore() {
    PlayerCore &core = *m_core;
    connect(&core, &PlayerCore::statusPanelChanged, this,
            [this](int panel, const QString &text) { ui.statusPanel[panel]->setText(text); });
    for (int panel = 0; panel < 4; ++panel)
        ui.statusPanel[panel]->setText(core.statusPanel(panel));
    connect(&core, &PlayerCore::layoutRequested, this, [this](bool tv) { m_display->Canale(tv); });
    connect(&core, &PlayerCore::tvLayoutEntryRequested, this, [this] {
        // Sent to the tray, the window keeps its layout until it is shown again.
        if (!ui.CoolTrayIcon1->isVisible())
            m_display->Canale(true);
    });
    connect(&core, &PlayerCore::tvComponentsRequested, this,
            [this](bool tv) { m_display->TVComponents(tv); });
    connect(&core, &PlayerCore::fileControlsRequested, this, [this] {
        ui.RxSlider1->hide();
        ui.TrackBar2->hide();
        ui.DSTrackBar1->show();
        ui.Panel2->hide();
    });
    connect(&core, &PlayerCore::onScreenText, this, [this](const QString &text, bool show) {
        ui.Panel2->setText(text);
        if (show)
            ui.Panel2->show();
    });
    connect(&core, &PlayerCore::onScreenTimerRequested, ui.Timer5, qOverload<>(&QTimer::start));
    connect(&core, &PlayerCore::positionBarReset, this, [this] { ui.DSTrackBar1->setValue(0); });
    connect(&core, &PlayerCore::imageSettingsRefreshRequested, this,
            [this] { m_display->CheckColorControlSupport(); });
    connect(&core, &PlayerCore::fileStarted, this, [this] {
        if (TForm5 *form5 = m_tools->fileProperties()) {
            form5->ClearAll();
            form5->TriggerIMDB();
        }
    });
    connect(&core, &PlayerCore::logoRequested, this, [this] {
        ui.DSVideoWindowEx1->hide();
        ui.videowindow->hide();
        ui.Image1->show();
    });
    connect(&core, &PlayerCore::urlReplayRequested, this, [this] {
        if (TForm4 *dialog = m_tools->urlDialog())
            PlayUrl(dialog->Edit1->text());
    });
    connect(&core, &PlayerCore::fullScreenRequested, this, &QWidget::showFullScreen);
    connect(&core, &PlayerCore::fileVolumeChanged, ui.SoundLevel, &QSlider::setValue);
    connect(ui.SoundLevel, &QSlider::valueChanged, &core, &PlayerCore::setFileVolume);
    connect(&core, &PlayerCore::tvVolumeChanged, ui.SoundLevel2, &QSlider::setValue);
    connect(ui.SoundLevel2, &QSlider::valueChanged, &core, &PlayerCore::setTvVolume);
    connect(ui.ListBox2, &QListWidget::currentRowChanged, &core, &PlayerCore::setSelectedChannel);
    connect(&core, &PlayerCore::dvdItemsRequested, this, [this] {
        ui.imeline1->setVisible(false);
        ui.DVDControls1->menuAction()->setVisible(true);
        ui.Panel2->hide();
    });
    connect(&core, &PlayerCore::dvdSliderChanged, this, [this](int maximum, int value) {
        // A drag in progress keeps the thumb where the user holds it.
        if (ui.RxSlider1->isSliderDown())
            return;
        ui.RxSlider1->setMaximum(maximum);
        ui.RxSlider1->setValue(value);
    });
    connect(&core, &PlayerCore::dvdSliderReset, this, [this] {
        ui.RxSlider1->setValue(0);
        ui.DSTrackBar1->hide();
        ui.RxSlider1->show();
    });
    connect(ui.RxSlider1, &QSlider::sliderReleased, this,
            [this] { dvdPlayback().RxSlider1MouseUp(ui.RxSlider1->value()); });
    core.setResumeQuestion([this](std::function<void(FilePlaybackHost::ResumeAnswer)> answered) {
        askResume(std::move(answered));
    });

    connect(ui.Timer8, &QTimer::timeout, this, [this] { Timer8Timer(); });
    connect(ui.Timer5, &QTimer::timeout, this, [this] {
        ui.Timer5->stop();
        ui.Panel2->hide();
    });
    if (auto *screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::geometryChanged, this, [this] { displayChanged(); });
    connect(qApp, &QGuiApplication::screenAdded, this, [this] { displayChanged(); });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { displayChanged(); });
}

// --- Creation -----------------------------------------------------------------------------

bool TForm1::FormCreate() {
    AnotherInstanceRunning = m_services.anotherInstanceRunning;            // C1
    m_services.dialogs->setApplicationTitle(QStringLiteral("Loading...")); // C2
    const QString updateInfo = m_services.paths.programFile(QStringLiteral("updateinfo.zuv"));
    if (QFileInfo::exists(updateInfo)) { // C3
        Delay(2000);
        consumeUpdateInfo(updateInfo);
    }
    // C4: the screen saver is held off by the application for as long as it runs.
    // C5: defaults.
    settings() = Settings();
    FirstRun = true;
    ui.CompactMode1->setChecked(false);
    ui.Remaining1->setChecked(true);
    ui.Panel2->hide();
    ui.Timer1->stop();
    ui.Timer2->stop();
    m_display->Canale(false); // C6
    update();
    ui.CoolTrayIcon1->setToolTip(m_core->trayHintPrefix()); // C7

    const SettingsReadResult read = // C8
        readSettings(*m_services.registry, *m_services.dialogs, m_services.protector, log(),
                     settings());
    if (read.outcome == SettingsReadResult::Outcome::Quit)
        return false;
    FirstRun = read.firstRun;
    m_core->setFirstRun(FirstRun);
    if (read.completed && !settings().checkUpdatesAtStartup)
        ui.autodownload->setEnabled(false);
    LastSourceMode = sourceModeFromText(settings().sourceMode);
    m_core->setLastTvChannel(settings().lastTvChannel);
    m_windowGeometryKnown =
        !settings().smallWindowActive && settings().windowWidth > 0 && settings().windowHeight > 0;
    applySettingsToWindow();

    // C9: a remembered or small-window placement is applied when the window is shown.
    if (!settings().smallWindowActive && !settings().rememberWindowPosition) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    m_tools->fillLanguageMenu(); // C10
    ui.StayOnTop1->setChecked(settings().stayOnTop);
    m_display->StayOnTop1Click();
    m_tools->selectLanguage(settings().language);
    buildCaptureDeviceMenus(); // C11: capture devices
    buildAudioRendererMenu();  // C12: audio renderers
    buildRecentFiles();        // C13
    // C14: the global hot keys arrive with the keyboard work.
    applyAspectItem(); // C15
    ui.Panel2->hide();
    if (settings().showLogo) {
        ui.DSVideoWindowEx1->hide();
        ui.videowindow->hide();
        ui.Image1->show();
    }
    log().add(QStringLiteral("initialization complete, standing by")); // C16
    ui.Timer8->start();
    return true;
}

void TForm1::applySettingsToWindow() {
    m_core->applySettingsToCommands();
    m_core->setFileVolume(settings().fileVolume);
    m_core->setTvVolume(settings().tvVolume);
}

void TForm1::collectSettingsFromWindow() {
    m_core->collectSettingsFromCommands();
    Settings &s = settings();
    s.smallWindowActive = !ui.StatusBar1->isVisible() && isVisible();
    s.borderHidden = windowFlags().testFlag(Qt::FramelessWindowHint);
    s.windowTop = y();
    s.windowLeft = x();
    s.windowWidth = width();
    s.windowHeight = height();
    if (auto *colors = findChild<TColorControlForm *>()) {
        s.brightness = colors->TrackBar1->value();
        s.contrast = colors->TrackBar2->value();
        s.hue = colors->TrackBar3->value();
        s.saturation = colors->TrackBar4->value();
    }
    if (TForm5 *form5 = m_tools->fileProperties())
        s.autoMovieLookup = form5->automaticQuery();
    if (FirstRun) {
        if (TForm4 *dialog = m_tools->urlDialog())
            s.lastUrl = dialog->Edit1->text();
    }
    if (GetTV() && !ui.CheckBox3->isChecked())
        s.tvVolume = m_core->tvVolume();
}

void TForm1::buildRecentFiles() {
    const int n = settings().resumeCount;
    if (n < 1)
        return;
    const ResumeList resume(*m_services.registry, n);
    const int last = n > 4 ? n - 3 : 1;
    for (int entry = n; entry >= last; --entry) {
        const QString path = resume.name(entry);
        auto *item = ui.File2->addAction(path);
        item->setData(entry);
        connect(item, &QAction::triggered, this, [this, entry] { openRecentFile(entry); });
    }
    m_core->setLastFile(resume.name(n));
}

void TForm1::applyAspectItem() {
    // Letter box until the stored choice is replayed at the first paint.
    ui.LetterBox1->setChecked(true);
}

// --- Show and first paint -------------------------------------------------------------------

void TForm1::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    FormShow();
}

void TForm1::FormShow() {
    const Settings &s = settings();
    if (s.rememberWindowPosition) { // W1
        if (m_windowGeometryKnown)
            setGeometry(s.windowLeft, s.windowTop, s.windowWidth, s.windowHeight);
    } else {
        resize(647, 560);
        if (isTvMode(LastSourceMode) && s.smallWindowActive) {
            resize(width() + 145, height());
            move(x() - 73, y());
        }
    }
    if (!FirstPaintPending) // W2 only on the first show
        return;
    if (s.rendererOverlay) // W2.1
        m_display->Overlay1Click();
    if (s.rendererVmr9)
        m_display->VMR1Click();
    if (!s.rendererOverlay && !s.rendererVmr9)
        m_display->Overlay1Click();
    if (ui.CompactMode1->isChecked()) // W2.2
        m_display->CompactMode1Click();
    if (settings().smallWindowActive)
        m_display->SpeedButton15Click();
    if (s.rememberWindowPosition && m_windowGeometryKnown) // W2.3
        setGeometry(s.windowLeft, s.windowTop, s.windowWidth, s.windowHeight);
    if (ui.FadeInAtStart1->isChecked()) // W2.4
        setWindowOpacity(0.0);
    reselectCaptureDevices(); // W2.5
}

void TForm1::paintEvent(QPaintEvent *event) {
    QMainWindow::paintEvent(event);
    if (FirstPaintPending && !m_firstPaintScheduled) {
        m_firstPaintScheduled = true;
        emit firstPainted();
        // Runs right after this paint: the start-up steps may open dialogs and play files.
        QTimer::singleShot(0, this, [this] { FirstPaint(); });
    }
}

void TForm1::FirstPaint() {
    if (ui.FadeInAtStart1->isChecked()) { // P1
        for (int alpha = 5; alpha <= 255; alpha += 5)
            setWindowOpacity(alpha / 255.0);
    }
    setWindowOpacity(1.0);
    m_services.dialogs->setApplicationTitle(kTitle); // P2
    setWindowTitle(kTitle);
    FirstPaintPending = false;
    if (settings().borderHidden && m_display->smallWindowActive()) { // P3
        settings().borderHidden = false;
        m_display->HideBorder1Click();
    }
    if (ui.RetineModul1->isChecked()) { // P4
        switch (LastSourceMode) {
        case SourceMode::Tv:
        case SourceMode::Fm:
        case SourceMode::FromDesktop:
        case SourceMode::BcastPrev:
        case SourceMode::BcastNoPrev:
            m_core->reenterMode(LastSourceMode);
            break;
        default:
            break;
        }
    }
    if (ui.lastart->isChecked()) // P5
        m_tools->CheckNow1Click(true);
    if (settings().aspectLetterBox) // P6
        ui.LetterBox1->trigger();
    if (settings().aspectCrop)
        ui.Crop1->trigger();
    if (settings().aspectStretched)
        ui.Stretched1->trigger();
    if (auto *colors = m_display->colorForm()) { // P7
        colors->TrackBar1->setValue(settings().brightness);
        colors->TrackBar2->setValue(settings().contrast);
        colors->TrackBar3->setValue(settings().hue);
        colors->TrackBar4->setValue(settings().saturation);
    }
    // P8: the mixer keeps the stored values until its work lands.
    m_core->StartStuff([this] { m_startupFinished = true; }); // P9
}

// --- Modes and transport ----------------------------------------------------------------------

void TForm1::displayChanged() {
    log().add(QStringLiteral("display mode changed"));
    if (source().mode() == SourceMode::BcastNoPrev || source().mode() == SourceMode::None)
        return;
    const QString release = QStringLiteral("togglecapture");
    commands().setChecked(release, true);
    ToggleCaptureClick();
    // The graph is rebuilt for the new display once it has settled.
    QTimer::singleShot(250, this, [this, release] {
        commands().setChecked(release, false);
        ToggleCaptureClick();
    });
}

void TForm1::Timer8Timer() {
    ui.CoolTrayIcon1->setToolTip(m_core->trayHint());
}

// --- Shutdown -------------------------------------------------------------------------------

void TForm1::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    m_display->FormResize();
}

void TForm1::erminate1Click() {
    m_closing = true;
    QCoreApplication::exit(0);
}

// The close sequence has waits of its own: the window stays until they have passed, then closes
// for good.
void TForm1::closeEvent(QCloseEvent *event) {
    if (m_closed) {
        event->accept();
        return;
    }
    event->ignore();
    if (!m_closing) {
        m_closing = true;
        FormClose();
    }
}

void TForm1::FormClose() {
    setWindowTitle(QStringLiteral("ZUV Player is closing ...")); // S1
    log().add(QStringLiteral("ZUV Player is shutting down..."));
    if (!ui.StatusBar1->isVisible()) { // S2
        settings().smallWidth = width();
        settings().smallHeightPlus26 = height() + 26;
        settings().smallTop = y();
        settings().smallLeft = x();
    }
    collectSettingsFromWindow(); // S3, S4
    // Another program holding the database is waited for with the window alive, for a while.
    whenSettingsWritable(*m_services.registry, this, kExitSaveWait_ms, [this](bool writable) {
        SettingsWriteContext context;
        context.firstRun = FirstRun;
        context.recordResumePosition = [this] { m_core->recordResumePosition(); };
        if (!writable)
            log().add(QStringLiteral("settings not saved: the settings database is locked by "
                                     "another program"));
        else if (!writeSettings(*m_services.registry, m_services.protector, log(), settings(),
                                context))
            qCWarning(lcApp) << "settings not saved";
        finishSaving();
    });
}

void TForm1::finishSaving() {
    if (graph().mode() == GraphMode::Capture && ui.SilentChannelChange1->isChecked()) {
        m_core->MuteForSwitch(true); // S5: the line falls quiet before the rest
        QTimer::singleShot(100, this, [this] { finishClose(); });
        return;
    }
    finishClose();
}

void TForm1::finishClose() {
    m_core->endSession();                  // S6-S8
    QTimer::singleShot(250, this, [this] { // S9
        FilterCleanup(SourceMode::None);   // S10
        m_closed = true;
        close();
        emit closed();
    });
}

} // namespace zuv
