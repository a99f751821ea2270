#include "app/mainwindow.h"

#include "app/broadcastoptions.h"
#include "app/capturecommands.h"
#include "app/channelcommands.h"
#include "app/commandbinding.h"
#include "app/keycommands.h"
#include "app/schedulecommands.h"
#include "app/secondarywindows.h"
#include "app/soundcommands.h"
#include "app/toolcommands.h"
#include "app/urldialog.h"
#include "app/videodisplay.h"
#include "capture/soundmixer.h"
#include "platform/registry.h"
#include "playback/dvdplayback.h"
#include "playback/resumelist.h"
#include "playback/urlplayback.h"
#include "schedule/sleeptimer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>

namespace zuv {

TForm1::TForm1(Services &services, const QStringList &arguments)
    : m_services(services), m_core(std::make_unique<PlayerCore>(services, arguments)) {
    setObjectName(QStringLiteral("Form1"));
    ui.setupUi(this, commands());
    ui.Memo1->setPlainText(log().lines().join(QLatin1Char('\n')));
    connect(&log(), &DebugLog::lineAdded, ui.Memo1, &QPlainTextEdit::appendPlainText);
    m_core->setDialogOwner(this);

    // An import ends the run like "Terminate": the settings in memory must not overwrite it.
    m_tools = new ToolCommands(ui, *this, *m_core, [this] { erminate1Click(); });
    m_display = new VideoDisplay(ui, *this, *m_core, m_tools->languageTexts());
    // The button row is laid out from its texts' widths.
    connect(m_tools, &ToolCommands::languageApplied, this, [this] { m_display->FormResize(); });
    m_captureCommands = new CaptureCommands(*this, *m_core, m_tools->languageTexts());
    m_channelCommands =
        new ChannelCommands(ui, *this, *m_core, *m_display, *m_tools, *m_captureCommands);
    m_schedule = new ScheduleCommands(ui, *this, *m_core, m_tools->languageTexts());
    m_soundCommands = new SoundCommands(ui, *this, *m_core);
    bindBroadcastOptions(*this, *m_core, *m_captureCommands, m_tools->languageTexts());
    m_keys = new KeyCommands(ui, *this, *m_core, *m_display, *m_tools);
    m_life = std::make_unique<Lifecycle>(*m_core, static_cast<LifecycleView &>(*this));
    observeCore();
    wirePlayback();
    wireChat();
    bindCommands();
}

TForm1::~TForm1() {
    // The window's units work on the core: they go before it does.
    delete m_channelCommands;
    delete m_soundCommands;
    delete m_keys;
    delete m_captureCommands;
    delete m_schedule;
    delete m_display;
    delete m_tools;
}

SleepTimer &TForm1::sleepTimer() {
    return m_schedule->sleepTimer();
}

void TForm1::create(Services &services, const QStringList &arguments, Created created) {
    auto *form = new TForm1(services, arguments);
    form->m_life->FormCreate([form, created = std::move(created)](bool ok) {
        std::unique_ptr<TForm1> result(form);
        if (!ok)
            result.reset();
        created(std::move(result));
    });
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
        if (!m_display->windowState().trayIconShown()) {
            m_display->Canale(true);
            m_core->channels().clearList();
        }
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
    connect(core.playback().file.get(), &FileSession::fileStarted, this, [this] {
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
        if (m_tools->urlDialog())
            PlayUrl(m_core->playback().url->dialogAddress());
    });
    connect(&core.startUp(), &StartUp::fullScreenRequested, this, &QWidget::showFullScreen);
    connect(&core, &PlayerCore::fileVolumeChanged, ui.SoundLevel, &QSlider::setValue);
    connect(ui.SoundLevel, &QSlider::valueChanged, &core, &PlayerCore::setFileVolume);
    connect(&core, &PlayerCore::tvVolumeChanged, ui.SoundLevel2, &QSlider::setValue);
    connect(ui.SoundLevel2, &QSlider::valueChanged, &core, &PlayerCore::setTvVolume);
    DvdPlayback *dvd = core.playback().dvd.get();
    connect(dvd, &DvdPlayback::itemsRequested, this, [this] {
        commands().setVisible(QStringLiteral("imeline1"), false);
        commands().setVisible(QStringLiteral("DVDControls1"), true);
        ui.Panel2->hide();
    });
    connect(dvd, &DvdPlayback::sliderChanged, this, [this](int maximum, int value) {
        // A drag in progress keeps the thumb where the user holds it.
        if (ui.RxSlider1->isSliderDown())
            return;
        ui.RxSlider1->setMaximum(maximum);
        ui.RxSlider1->setValue(value);
    });
    connect(dvd, &DvdPlayback::sliderReset, this, [this] {
        ui.RxSlider1->setValue(0);
        ui.DSTrackBar1->hide();
        ui.RxSlider1->show();
    });
    connect(ui.RxSlider1, &QSlider::sliderReleased, this,
            [this] { dvdPlayback().RxSlider1MouseUp(ui.RxSlider1->value()); });
    core.playback().file->setResumeQuestion(
        [this](std::function<void(FilePlaybackHost::ResumeAnswer)> answered) {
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

// --- What the window's life asks of it --------------------------------------------------------

void TForm1::hideOnScreenPanel() {
    ui.Panel2->hide();
}

void TForm1::stopShutdownTimers() {
    ui.Timer1->stop();
    ui.Timer2->stop();
    m_core->channelStepGuard().stop();
}

void TForm1::applyFileLayout() {
    m_display->Canale(false);
    update();
}

void TForm1::setTrayHint(const QString &hint) {
    ui.CoolTrayIcon1->setToolTip(hint);
}

void TForm1::centreOnScreen() {
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TForm1::fillLanguageMenu() {
    m_tools->fillLanguageMenu();
}

void TForm1::selectLanguage(const QString &name) {
    m_tools->selectLanguage(name);
}

void TForm1::showLogo() {
    ui.DSVideoWindowEx1->hide();
    ui.videowindow->hide();
    ui.Image1->show();
}

void TForm1::startTrayHintTimer() {
    ui.Timer8->start();
}

bool TForm1::smallWindowActive() const {
    return m_display->smallWindowActive();
}

void TForm1::checkForUpdatesAtStartup() {
    m_tools->CheckNow1Click(true);
}

void TForm1::setImageSettings(int brightness, int contrast, int hue, int saturation) {
    if (auto *colors = m_display->colorForm()) {
        colors->TrackBar1->setValue(brightness);
        colors->TrackBar2->setValue(contrast);
        colors->TrackBar3->setValue(hue);
        colors->TrackBar4->setValue(saturation);
    }
}

bool TForm1::statusBarVisible() const {
    return m_display->windowState().statusBarShown();
}

void TForm1::collectWindowSettings(Settings &s) {
    s.smallWindowActive = m_display->windowState().smallWindow();
    s.borderHidden = windowFlags().testFlag(Qt::FramelessWindowHint);
    s.windowTop = y();
    s.windowLeft = x();
    s.windowWidth = width();
    s.windowHeight = height();
    if (const std::optional<ImageLevels> levels = m_display->imageLevels()) {
        s.brightness = levels->brightness;
        s.contrast = levels->contrast;
        s.hue = levels->hue;
        s.saturation = levels->saturation;
    }
    // The movie lookup's box writes its setting as it is clicked.
    if (firstRun() && m_tools->urlDialog())
        s.lastUrl = m_core->playback().url->dialogAddress();
    if (GetTV() && !m_core->mixer().muteChecked())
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
    m_core->playback().file->setLastFile(resume.name(n));
}

// --- Events -----------------------------------------------------------------------------------

void TForm1::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // Minimising and restoring come as the window system's own events: the window stays shown.
    if (!event->spontaneous())
        m_display->windowState().setWindowShown(true);
    m_life->FormShow();
}

void TForm1::hideEvent(QHideEvent *event) {
    QMainWindow::hideEvent(event);
    if (!event->spontaneous())
        m_display->windowState().setWindowShown(false);
}

void TForm1::paintEvent(QPaintEvent *event) {
    QMainWindow::paintEvent(event);
    if (!m_life->firstPaintDue())
        return;
    emit firstPainted();
    m_life->painted();
}

void TForm1::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    m_display->FormResize();
}

// The close sequence has waits of its own: the window stays until they have passed, then closes
// for good.
void TForm1::closeEvent(QCloseEvent *event) {
    if (m_life->closeRequested())
        event->accept();
    else
        event->ignore();
}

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

} // namespace zuv
