#include "app/mainwindow.h"

#include "app/urldialog.h"
#include "playback/autoresumedialog.h"
#include "playback/playlisteditor.h"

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
const QString kTvAutoTuneKey =
    QStringLiteral("Software\\Microsoft\\TV System Services\\TVAutoTune\\TS0-1");

QString trayHintPrefix() {
    return kTitle + QLatin1Char(' ') + QString::fromLatin1(kProgramVersion);
}

} // namespace

TForm1::TForm1(Services &services, const QStringList &arguments)
    : m_services(services), m_arguments(arguments), FilterGraph1(services.makeGraph()) {
    setObjectName(QStringLiteral("Form1"));
    ui.setupUi(this);
    ui.Memo1->setPlainText(m_log.lines().join(QLatin1Char('\n')));
    connect(&m_log, &DebugLog::lineAdded, ui.Memo1, &QPlainTextEdit::appendPlainText);

    const auto placeholder = [this](const char *name) {
        return FilterPlaceholder::createStandard(QString::fromLatin1(name), this);
    };
    m_filters = {
        placeholder("VideoFilter"),  placeholder("AudioFilter"),  placeholder("Deinterlace"),
        placeholder("Deinterlace2"), placeholder("vobsubfilter"), placeholder("FileSource"),
        placeholder("AudioRender"),  placeholder("PushSource"),   placeholder("ASFWriter1")};
    m_cleanup = std::make_unique<ModeCleanup>(m_source, *FilterGraph1, m_filters, *this,
                                              *m_services.dialogs);
    m_transport = std::make_unique<Transport>(m_source, *FilterGraph1, *this);
    wirePlayback();
    m_urlPlayback = std::make_unique<UrlPlayback>(
        m_source, *FilterGraph1, *m_cleanup, *m_services.dialogs,
        UrlPlayback::Hooks{[this](const QString &text) { setStatusText(text); },
                           [this] { Canale(false); },
                           [this] {
                               ui.SoundLevel->setValue(m_settings.fileVolume);
                               FilterGraph1->setVolume(m_settings.fileVolume);
                           },
                           [this] {
                               if (TForm4 *dialog = urlDialog())
                                   m_settings.lastUrl = dialog->Edit1->text();
                           }});
    m_remoteChat = std::make_unique<RemoteChatLauncher>(*m_services.registry, *m_services.shell,
                                                        m_services.paths.programFolder());
    // An import ends the run like "Terminate": the settings in memory must not overwrite it.
    m_settingsTransfer = std::make_unique<SettingsTransfer>(
        *m_services.registry, *m_services.dialogs, m_services.paths.programFolder(),
        [this] { erminate1Click(); });
    QStringList helpFolders{m_services.paths.programFolder()};
    if (!helpFolders.contains(QCoreApplication::applicationDirPath()))
        helpFolders.append(QCoreApplication::applicationDirPath());
    m_helpPages =
        std::make_unique<HelpPages>(*m_services.shell, *m_services.dialogs, helpFolders,
                                    [this] { return makerWebHost(*m_services.registry); });
    m_network = new QNetworkAccessManager(this);
    UpdateCheck::Hooks updateHooks;
    updateHooks.setStatus = [this](const QString &text) { setStatusText(text); };
    updateHooks.bringMainWindowForward = [this] {
        raise();
        activateWindow();
    };
    updateHooks.autoDownload = [this] { return ui.autodownload->isChecked(); };
    updateHooks.showNewVersion = [this](const QString &latest) { showNewVersion(latest); };
    updateHooks.endProgram = [this] { close(); };
    updateHooks.log = [this](const QString &line) { m_log.add(line); };
    m_updateCheck =
        std::make_unique<UpdateCheck>(m_network, m_services.registry, *m_services.dialogs,
                                      *m_services.shell, m_services.paths, std::move(updateHooks));
    wireControls();
    wireVideo();
    wireDvd();
}

TForm1::~TForm1() = default;

std::unique_ptr<TForm1> TForm1::create(Services &services, const QStringList &arguments) {
    std::unique_ptr<TForm1> form(new TForm1(services, arguments));
    if (!form->FormCreate())
        return nullptr;
    return form;
}

void TForm1::wireControls() {
    connect(ui.SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(ui.SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(ui.SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(ui.SpeedButton8, &QToolButton::clicked, this, [this] { Open1Click(); });
    connect(ui.Play1, &QAction::triggered, this, [this] { SpeedButton1Click(); });
    connect(ui.Pause1, &QAction::triggered, this, [this] { SpeedButton2Click(); });
    connect(ui.Stop1, &QAction::triggered, this, [this] { SpeedButton3Click(); });
    connect(ui.togglecapture, &QAction::triggered, this, [this] { ToggleCaptureClick(); });
    connect(ui.Open1, &QAction::triggered, this, [this] { Open1Click(); });
    connect(ui.Exit1, &QAction::triggered, this, &QWidget::close);
    connect(ui.Capture1, &QAction::triggered, this, [this] { Capture1Click(); });
    connect(ui.Radio1, &QAction::triggered, this, [this] { Radio1Click(); });
    connect(ui.Broadcast1, &QAction::triggered, this, [this] { Broadcast1Click(); });
    connect(ui.FromDesktop1, &QAction::triggered, this, [this] { FromDesktop1Click(); });
    connect(ui.Overlay1, &QAction::triggered, this, [this] { Overlay1Click(); });
    connect(ui.VMR1, &QAction::triggered, this, [this] { VMR1Click(); });
    connect(ui.StayOnTop1, &QAction::triggered, this, [this] { StayOnTop1Click(); });
    connect(ui.CheckNow1, &QAction::triggered, this, [this] { CheckNow1Click(false); });
    connect(ui.lastart, &QAction::triggered, this, [this] { lastartClick(); });
    connect(ui.Url1, &QAction::triggered, this, [this] { Url1Click(); });
    connect(ui.FileProprieties1, &QAction::triggered, this, [this] { FileProprieties1Click(); });
    connect(ui.FileProprieties2, &QAction::triggered, this, [this] { FileProprieties2Click(); });
    connect(ui.InfoFile1, &QAction::triggered, this, [this] { InfoFile1Click(); });
    connect(ui.Exit2, &QAction::triggered, this, &QWidget::close);
    connect(ui.erminate1, &QAction::triggered, this, [this] { erminate1Click(); });
    connect(ui.English1, &QAction::triggered, this,
            [this] { selectLanguage(QString::fromLatin1(kEnglishLanguage)); });
    connect(ui.ExportZUVPlayerSettings1, &QAction::triggered, this,
            [this] { ExportZUVPlayerSettings(RegSubtree::Settings); });
    connect(ui.ImportZUVPlayerSettings1, &QAction::triggered, this,
            [this] { ImportZUVPlayerSettings(RegSubtree::Settings); });
    connect(ui.arun, &QAction::triggered, this, [this] { arunClick(); });
    connect(ui.FAQ1, &QAction::triggered, this, [this] { FAQ1Click(); });
    connect(ui.HowTos1, &QAction::triggered, this, [this] { HowTos1Click(); });
    connect(ui.Changes1, &QAction::triggered, this, [this] { Changes1Click(); });
    connect(ui.About1, &QAction::triggered, this, [this] { About1Click(); });
    connect(ui.Donate1, &QAction::triggered, this, [this] { Donate1Click(); });
    connect(ui.Shortcuts1, &QAction::triggered, this, [this] { Shortcuts1Click(); });
    connect(ui.Timer8, &QTimer::timeout, this, [this] { Timer8Timer(); });
    connect(ui.Timer5, &QTimer::timeout, this, [this] {
        ui.Timer5->stop();
        ui.Panel2->hide();
    });
    connect(ui.SoundLevel, &QSlider::valueChanged, this,
            [this](int value) { FilterGraph1->setVolume(value); });
    connect(FilterGraph1.get(), &FilterGraph::graphError, this, [this](const QString &text) {
        m_log.add(QStringLiteral("filtergraph error: ") + text);
    });
    if (auto *screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::geometryChanged, this, [this] { displayChanged(); });
    connect(qApp, &QGuiApplication::screenAdded, this, [this] { displayChanged(); });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { displayChanged(); });
}

// --- Creation -----------------------------------------------------------------------------

bool TForm1::FormCreate() {
    AnotherInstanceRunning = m_services.anotherInstanceRunning;               // C1
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Loading...")); // C2
    const QString updateInfo = m_services.paths.programFile(QStringLiteral("updateinfo.zuv"));
    if (QFileInfo::exists(updateInfo)) { // C3
        Delay(2000);
        consumeUpdateInfo(updateInfo);
    }
    // C4: the screen saver is held off by the application for as long as it runs.
    // C5: defaults.
    m_settings = Settings();
    FirstRun = true;
    ui.CompactMode1->setChecked(false);
    ui.Remaining1->setChecked(true);
    ui.Panel2->hide();
    ui.Timer1->stop();
    ui.Timer2->stop();
    Canale(false); // C6
    update();
    ui.CoolTrayIcon1->setToolTip(trayHintPrefix()); // C7

    const SettingsReadResult read = // C8
        readSettings(*m_services.registry, *m_services.dialogs, m_services.protector, m_log,
                     m_settings);
    if (read.outcome == SettingsReadResult::Outcome::Quit)
        return false;
    FirstRun = read.firstRun;
    if (read.completed && !m_settings.checkUpdatesAtStartup)
        ui.autodownload->setEnabled(false);
    LastSourceMode = sourceModeFromText(m_settings.sourceMode);
    m_lastTvChannel = m_settings.lastTvChannel;
    m_windowGeometryKnown =
        !m_settings.smallWindowActive && m_settings.windowWidth > 0 && m_settings.windowHeight > 0;
    applySettingsToWindow();

    // C9: a remembered or small-window placement is applied when the window is shown.
    if (!m_settings.smallWindowActive && !m_settings.rememberWindowPosition) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    fillLanguageMenu(); // C10
    ui.StayOnTop1->setChecked(m_settings.stayOnTop);
    StayOnTop1Click();
    selectLanguage(m_settings.language);
    // C11, C12: capture devices and audio renderers are enumerated by the capture work.
    buildAudioRendererMenu(); // C12: audio renderers
    buildRecentFiles();       // C13
    // C14: the global hot keys arrive with the keyboard work.
    applyAspectItem(); // C15
    ui.Panel2->hide();
    if (m_settings.showLogo) {
        ui.DSVideoWindowEx1->hide();
        ui.videowindow->hide();
        ui.Image1->show();
    }
    m_log.add(QStringLiteral("initialization complete, standing by")); // C16
    ui.Timer8->start();
    return true;
}

void TForm1::applySettingsToWindow() {
    const Settings &s = m_settings;
    ui.Remaining1->setChecked(s.timeRemaining);
    ui.Elapsed1->setChecked(s.timeElapsed);
    ui.AutoResume1->setChecked(s.offerAutoResume);
    ui.AutoResume2->setChecked(s.autoResume);
    ui.RetineModul1->setChecked(s.rememberMode);
    ui.CompactMode1->setChecked(s.compactMode);
    ui.SilentChannelChange1->setChecked(s.silentChannelChange);
    ui.lastart->setChecked(s.checkUpdatesAtStartup);
    ui.autodownload->setChecked(s.autoDownloadUpdates);
    ui.fs->setChecked(s.showLogo);
    ui.RememberWindowPosition1->setChecked(s.rememberWindowPosition);
    ui.AutoFullScreenStart1->setChecked(s.autoFullScreenStart);
    ui.OSDChannelNames1->setChecked(s.osdChannelNames);
    ui.FadeInAtStart1->setChecked(s.fadeIn);
    ui.ApplyDeinterlace1->setChecked(s.applyDeinterlace);
    ui.SoundLevel->setValue(s.fileVolume);
    ui.SoundLevel2->setValue(s.tvVolume);
}

void TForm1::collectSettingsFromWindow() {
    Settings &s = m_settings;
    s.timeRemaining = ui.Remaining1->isChecked();
    s.timeElapsed = ui.Elapsed1->isChecked();
    s.offerAutoResume = ui.AutoResume1->isChecked();
    s.autoResume = ui.AutoResume2->isChecked();
    s.rendererOverlay = ui.Overlay1->isChecked();
    s.rendererVmr9 = ui.VMR1->isChecked();
    s.rememberMode = ui.RetineModul1->isChecked();
    s.compactMode = ui.CompactMode1->isChecked();
    s.silentChannelChange = ui.SilentChannelChange1->isChecked();
    s.checkUpdatesAtStartup = ui.lastart->isChecked();
    s.autoDownloadUpdates = ui.autodownload->isChecked();
    s.showLogo = ui.fs->isChecked();
    s.stayOnTop = ui.StayOnTop1->isChecked();
    s.smallWindowActive = !ui.StatusBar1->isVisible() && isVisible();
    s.borderHidden = windowFlags().testFlag(Qt::FramelessWindowHint);
    s.rememberWindowPosition = ui.RememberWindowPosition1->isChecked();
    s.windowTop = y();
    s.windowLeft = x();
    s.windowWidth = width();
    s.windowHeight = height();
    s.autoFullScreenStart = ui.AutoFullScreenStart1->isChecked();
    s.osdChannelNames = ui.OSDChannelNames1->isChecked();
    s.sourceMode = sourceModeText(m_source.mode());
    s.fadeIn = ui.FadeInAtStart1->isChecked();
    s.aspectStretched = ui.Stretched1->isChecked();
    s.aspectLetterBox = ui.LetterBox1->isChecked();
    s.aspectCrop = ui.Crop1->isChecked();
    if (auto *colors = findChild<TColorControlForm *>()) {
        s.brightness = colors->TrackBar1->value();
        s.contrast = colors->TrackBar2->value();
        s.hue = colors->TrackBar3->value();
        s.saturation = colors->TrackBar4->value();
    }
    s.applyDeinterlace = ui.ApplyDeinterlace1->isChecked();
    if (TForm5 *form5 = fileProperties())
        s.autoMovieLookup = form5->automaticQuery();
    s.lastTvChannel = m_lastTvChannel;
    const SourceMode mode = m_source.mode();
    if (mode == SourceMode::Normal || mode == SourceMode::Custom || mode == SourceMode::Url ||
        mode == SourceMode::FromFile)
        s.fileVolume = ui.SoundLevel->value();
    if (FirstRun) {
        if (TForm4 *dialog = urlDialog())
            s.lastUrl = dialog->Edit1->text();
    }
    if (GetTV() && !ui.CheckBox3->isChecked())
        s.tvVolume = ui.SoundLevel2->value();
}

void TForm1::buildRecentFiles() {
    const int n = m_settings.resumeCount;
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
    LastFile = resume.name(n);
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
    const Settings &s = m_settings;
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
        Overlay1Click();
    if (s.rendererVmr9)
        VMR1Click();
    if (!s.rendererOverlay && !s.rendererVmr9)
        Overlay1Click();
    if (ui.CompactMode1->isChecked()) // W2.2
        CompactMode1Click();
    if (m_settings.smallWindowActive)
        SpeedButton15Click();
    if (s.rememberWindowPosition && m_windowGeometryKnown) // W2.3
        setGeometry(s.windowLeft, s.windowTop, s.windowWidth, s.windowHeight);
    if (ui.FadeInAtStart1->isChecked()) // W2.4
        setWindowOpacity(0.0);
    // W2.5: the capture devices are re-selected by the capture work.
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
    QGuiApplication::setApplicationDisplayName(kTitle); // P2
    setWindowTitle(kTitle);
    FirstPaintPending = false;
    if (m_settings.borderHidden && SmallWindowActive) { // P3
        m_settings.borderHidden = false;
        HideBorder1Click();
    }
    if (ui.RetineModul1->isChecked()) { // P4
        switch (LastSourceMode) {
        case SourceMode::Tv:
        case SourceMode::Fm:
        case SourceMode::FromDesktop:
        case SourceMode::BcastPrev:
        case SourceMode::BcastNoPrev:
            reenterMode(LastSourceMode);
            break;
        default:
            break;
        }
    }
    if (ui.lastart->isChecked()) // P5
        CheckNow1Click(true);
    if (m_settings.aspectLetterBox) // P6
        ui.LetterBox1->trigger();
    if (m_settings.aspectCrop)
        ui.Crop1->trigger();
    if (m_settings.aspectStretched)
        ui.Stretched1->trigger();
    if (auto *colors = colorForm()) { // P7
        colors->TrackBar1->setValue(m_settings.brightness);
        colors->TrackBar2->setValue(m_settings.contrast);
        colors->TrackBar3->setValue(m_settings.hue);
        colors->TrackBar4->setValue(m_settings.saturation);
    }
    // P8: the mixer keeps the stored values until its work lands.
    StartStuff(); // P9
    m_startupFinished = true;
}

void TForm1::StartStuff() {
    const StartCommand command = parseStartArguments(m_arguments);
    switch (command.kind) {
    case StartCommand::Kind::Help:
        m_services.dialogs->showMessage(commandLineHelpText());
        break;
    case StartCommand::Kind::Tv:
    case StartCommand::Kind::Broadcast:
        StartupChannelName = command.channelName;
        if (command.kind == StartCommand::Kind::Tv)
            Capture1Click();
        else
            Broadcast1Click();
        break;
    case StartCommand::Kind::File:
        StartWithFile = true;
        Open1Click();
        break;
    case StartCommand::Kind::None: {
        const AutorunOptions autorun =
            readAutorun(m_services.paths.programFile(QStringLiteral("autorun.inf")));
        AutorunFile = autorun.file;
        AutorunInstallFilters = autorun.installFilters;
        if (autorun.startFullScreen)
            showFullScreen();
        if (AutorunInstallFilters) {
            WinExecAndWait32(m_services.paths.programFile(QStringLiteral("zuvcomp")), 0, 10000);
            Delay(1000);
        }
        if (!AutorunFile.isEmpty()) {
            StartWithFile = true;
            Open1Click();
        }
        break;
    }
    }
}

// --- Modes and transport ----------------------------------------------------------------------

void TForm1::ToggleCaptureClick() {
    m_transport->toggleRelease(ui.togglecapture->isChecked());
}

void TForm1::displayChanged() {
    m_log.add(QStringLiteral("display mode changed"));
    if (m_source.mode() == SourceMode::BcastNoPrev || m_source.mode() == SourceMode::None)
        return;
    ui.togglecapture->setChecked(true);
    ToggleCaptureClick();
    Delay(250);
    ui.togglecapture->setChecked(false);
    ToggleCaptureClick();
}

void TForm1::Canale(bool tv) {
    // The TV layout arrives with the channel work; the file layout shows the active renderer.
    if (tv)
        return;
    ui.Image1->hide();
    const bool vmr9 = ui.statusPanel[3]->text() == QLatin1String("VMR9");
    ui.videowindow->setVisible(vmr9);
    ui.DSVideoWindowEx1->setVisible(!vmr9);
}

void TForm1::setStatusPanel(int panel, const QString &text) {
    ui.statusPanel[panel]->setText(text);
}

void TForm1::Timer8Timer() {
    QString hint = trayHintPrefix() + QStringLiteral(" - ") + ui.statusPanel[0]->text();
    const SourceMode mode = m_source.mode();
    if (mode == SourceMode::BcastPrev || mode == SourceMode::BcastNoPrev ||
        mode == SourceMode::FromFile || mode == SourceMode::FromDesktop) {
        // The viewer count comes from the network writer once broadcasting lands.
        setStatusPanel(2, QStringLiteral("Cons: 0"));
        hint += QStringLiteral(" - ") + ui.statusPanel[2]->text();
    }
    ui.CoolTrayIcon1->setToolTip(hint);
}

void TForm1::setItemsVisible(const QStringList &names, bool visible) {
    for (const QString &name : names) {
        if (auto *menu = findChild<QMenu *>(name))
            menu->menuAction()->setVisible(visible);
        else if (auto *action = ui.action(name))
            action->setVisible(visible);
        else
            qCWarning(lcApp) << "no menu item" << name;
    }
}

void TForm1::TVComponents(bool tv) {
    if (ui.CompactMode1->isChecked())
        return;
    ui.SoundLevel->setVisible(!tv);
    ui.CheckBox1->setVisible(!tv);
    ui.SoundLevel2->setVisible(tv);
    ui.CheckBox3->setVisible(tv);
    update();
}

void TForm1::noteFileVolume() {
    m_settings.fileVolume = ui.SoundLevel->value();
}
void TForm1::noteLastTvChannel() {
    if (ui.ListBox2->currentRow() >= 0)
        m_lastTvChannel = ui.ListBox2->currentRow();
}
void TForm1::restoreDefaultBassTreble() {} // the mixer work fills these in
void TForm1::restoreTvBassTreble() {}
void TForm1::clearStatusPanel(int panel) {
    setStatusPanel(panel, QString());
}
bool TForm1::applyDeinterlaceChecked() const {
    return ui.ApplyDeinterlace1->isChecked();
}
int TForm1::deinterlaceMode() const {
    return m_settings.deinterlaceMode;
}
bool TForm1::broadcastDeinterlace() const {
    return m_settings.broadcastDeinterlace;
}
void TForm1::bindChosenAudioCaptureDevice() {}

int TForm1::selectedEntryIndex() const {
    return ui.ListBox1->currentRow();
}

void TForm1::setTrackButtonsEnabled(bool previous, bool next) {
    ui.SpeedButton6->setEnabled(previous);
    ui.SpeedButton7->setEnabled(next);
}

void TForm1::replayUrl() {
    if (TForm4 *dialog = urlDialog())
        PlayUrl(dialog->Edit1->text());
}

void TForm1::SpeedButton3Click() {
    m_urlPlayback->cancel(); // a stream still connecting is let go too
    m_transport->stop();
}

TForm4 *TForm1::urlDialog() {
    if (m_urlDialog)
        return m_urlDialog;
    m_urlDialog = findChild<TForm4 *>();
    if (!m_urlDialog)
        return nullptr;
    m_urlDialog->setHooks({[this] { return m_settings.lastUrl; },
                           [this](const QString &url) { PlayUrl(url); },
                           [this](const QString &url) { m_remoteChat->launch(url); }});
    return m_urlDialog;
}

void TForm1::Url1Click() {
    if (TForm4 *dialog = urlDialog()) {
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    }
}

void TForm1::PlayUrl(const QString &url) {
    m_urlPlayback->PlayUrl(url);
}
void TForm1::resumeDvd() {
    PlayDVD(QString());
}

void TForm1::wireDvd() {
    DvdPlayback::Hooks hooks;
    hooks.setStatusPanel = [this](int panel, const QString &text) { setStatusPanel(panel, text); };
    hooks.showDvdItems = [this] {
        ui.imeline1->setVisible(false);
        ui.DVDControls1->menuAction()->setVisible(true);
        ui.Panel2->hide();
    };
    hooks.setSlider = [this](int maximum, int value) {
        // A drag in progress keeps the thumb where the user holds it.
        if (ui.RxSlider1->isSliderDown())
            return;
        ui.RxSlider1->setMaximum(maximum);
        ui.RxSlider1->setValue(value);
    };
    hooks.resetAndShowSlider = [this] {
        ui.RxSlider1->setValue(0);
        ui.DSTrackBar1->hide();
        ui.RxSlider1->show();
    };
    hooks.bookmarkFile = [this] {
        return m_services.paths.programFile(QStringLiteral("bookmark.bmk"));
    };
    m_dvdPlayback = std::make_unique<DvdPlayback>(m_source, *FilterGraph1, *m_cleanup,
                                                  *m_services.dialogs, std::move(hooks));
    DvdPlayback *dvd = m_dvdPlayback.get();
    connect(ui.DVD1, &QAction::triggered, this, [this] { DVD1Click(); });
    connect(ui.FrameStep1, &QAction::triggered, dvd, &DvdPlayback::FrameStep1Click);
    connect(ui.RootMenu1, &QAction::triggered, dvd, &DvdPlayback::RootMenu1Click);
    connect(ui.itleMenu1, &QAction::triggered, dvd, &DvdPlayback::itleMenu1Click);
    connect(ui.NextChapter1, &QAction::triggered, dvd, &DvdPlayback::NextChapter1Click);
    connect(ui.PreviousChapter1, &QAction::triggered, dvd, &DvdPlayback::PreviousChapter1Click);
    connect(ui.FastForward1, &QAction::triggered, dvd, &DvdPlayback::FastForward1Click);
    connect(ui.Rewind1, &QAction::triggered, dvd, &DvdPlayback::Rewind1Click);
    connect(ui.SaveBookmark1, &QAction::triggered, dvd, &DvdPlayback::SaveBookmark1Click);
    connect(ui.RestoreBookmark1, &QAction::triggered, dvd, &DvdPlayback::RestoreBookmark1Click);
    connect(ui.RxSlider1, &QSlider::sliderReleased, dvd,
            [this, dvd] { dvd->RxSlider1MouseUp(ui.RxSlider1->value()); });
}

void TForm1::DVD1Click() {
    if (ui.statusPanel[3]->text() == QLatin1String("VMR9")) {
        m_services.dialogs->showMessage(
            QStringLiteral("DVD Playback is not supported in VMR9 mode."));
        return;
    }
    FileDialogOptions options;
    options.filter = QStringLiteral("VIDEO_TS.IFO|VIDEO_TS.IFO|IFO Files|*.IFO");
    const QString path = m_services.dialogs->getOpenFileName(this, options);
    if (path.isEmpty())
        return;
    Canale(false);
    PlayDVD(path);
}

void TForm1::PlayDVD(const QString &path) {
    m_dvdPlayback->PlayDVD(path);
}
void TForm1::reenterMode(SourceMode mode) {
    switch (mode) {
    case SourceMode::Tv:
        Capture1Click();
        break;
    case SourceMode::Fm:
        Radio1Click();
        break;
    case SourceMode::FromDesktop:
        FromDesktop1Click();
        break;
    case SourceMode::BcastPrev:
    case SourceMode::BcastNoPrev:
        Broadcast1Click();
        break;
    default:
        break;
    }
}

// The card modes need a capture device; until the capture work lands none is ever found.
void TForm1::Capture1Click() {
    m_log.add(QStringLiteral("tv mode: no capture device"));
}
void TForm1::Radio1Click() {
    m_log.add(QStringLiteral("fm mode: no capture device"));
}
void TForm1::Broadcast1Click() {
    m_log.add(QStringLiteral("broadcast: no capture device"));
}
void TForm1::FromDesktop1Click() {
    m_log.add(QStringLiteral("desktop broadcast: not available"));
}
void TForm1::CheckNow1Click(bool atStartup) {
    m_updateCheck->CheckNow(atStartup);
}

void TForm1::showNewVersion(const QString &latest) {
    if (!m_newVersion && (m_newVersion = findChild<TForm11 *>())) {
        m_newVersion->attach({m_services.shell, [this] { return updateHost(m_services.registry); },
                              [this] { return ui.lastart->isChecked(); },
                              [this](bool on) {
                                  ui.lastart->setChecked(on);
                                  lastartClick();
                              }});
    }
    if (m_newVersion)
        m_newVersion->showRelease(latest);
}

void TForm1::lastartClick() {
    ui.autodownload->setEnabled(ui.lastart->isChecked());
}

TForm5 *TForm1::fileProperties() {
    if (m_fileProperties)
        return m_fileProperties;
    m_fileProperties = findChild<TForm5 *>();
    if (!m_fileProperties)
        return nullptr;
    m_fileProperties->attach({m_services.dialogs, m_services.registry, m_network,
                              findChild<TForm20 *>(), [this] { return ui.statusPanel[0]->text(); },
                              [this] { return currentFile(); },
                              [this] { return ui.statusPanel[2]->text(); },
                              [this] { return CurrentFrameRate(*FilterGraph1); }});
    m_fileProperties->setAutomaticQuery(m_settings.autoMovieLookup);
    return m_fileProperties;
}

void TForm1::FileProprieties1Click() {
    if (currentFile().isEmpty()) {
        m_services.dialogs->showMessage(QStringLiteral("Please open a file first..."));
        return;
    }
    if (TForm5 *form5 = fileProperties()) {
        form5->requestDescription();
        form5->showOnTop();
    }
}

void TForm1::InfoFile1Click() {
    if (TForm5 *form5 = fileProperties())
        form5->showOnTop();
}

void TForm1::MuteForSwitch(bool) {}

// --- Language packs ---------------------------------------------------------------------------

void TForm1::fillLanguageMenu() {
    const QStringList names =
        readLanguageNames(m_services.paths.programFile(QStringLiteral("lang.pak")));
    for (const QString &name : names) {
        QString caption = name;
        caption.replace(QLatin1Char('&'),
                        QStringLiteral("&&")); // a name is shown as written, not as a shortcut mark
        QAction *item = ui.Language1->addAction(caption);
        connect(item, &QAction::triggered, this, [this, name] { selectLanguage(name); });
    }
}

void TForm1::selectLanguage(const QString &name) {
    if (name == QLatin1String(kEnglishLanguage)) {
        applyEnglishTexts(this, m_languageTexts);
        m_settings.language = name;
        applyDialogLanguage();
        return;
    }
    // Without lang.pak a stored foreign name stays stored but is not applied.
    if (applyLanguageFile(this, m_languageTexts,
                          m_services.paths.programFile(QStringLiteral("lang.pak")), name)) {
        m_settings.language = name;
        applyDialogLanguage();
        update();
    }
}

void TForm1::applyDialogLanguage() {
    applyDialogTexts(findChild<TForm4 *>(), LanguageDialog::OpenUrl, m_languageTexts);
    applyDialogTexts(findChild<TForm10 *>(), LanguageDialog::AutoResume, m_languageTexts);
    applyDialogTexts(findChild<TForm16 *>(), LanguageDialog::PlaylistEditor, m_languageTexts);
}

// --- Tools and help ---------------------------------------------------------------------------

void TForm1::ExportZUVPlayerSettings(RegSubtree subtree) {
    m_settingsTransfer->exportSettings(subtree, this);
}

void TForm1::ImportZUVPlayerSettings(RegSubtree subtree) {
    m_settingsTransfer->importSettings(subtree, this);
}

void TForm1::arunClick() {
    const QString file = currentFile();
    if (FilterGraph1->mode() != GraphMode::Normal || ui.statusPanel[0]->text().isEmpty() ||
        file.isEmpty()) {
        m_services.dialogs->showMessage(
            QStringLiteral("You must play a video file in order to make an autorun.inf file."));
        return;
    }
    if (auto *form7 = findChild<TForm7 *>())
        form7->showFor(file, *m_services.dialogs);
    else
        qCWarning(lcApp) << "the autorun.inf maker window does not exist";
}

void TForm1::FAQ1Click() {
    m_helpPages->openDocument(HelpDocument::Features, this);
}

void TForm1::HowTos1Click() {
    m_helpPages->openDocument(HelpDocument::HowTo, this);
}

void TForm1::Changes1Click() {
    m_helpPages->openDocument(HelpDocument::Changes, this);
}

void TForm1::Donate1Click() {
    openMakerPage(QStringLiteral("/services/donate.htm"));
}

void TForm1::openMakerPage(const QString &path) {
    m_helpPages->openPage(path, this);
}

void TForm1::About1Click() {
    auto *about = findChild<TAboutBox *>();
    if (!about) {
        qCWarning(lcApp) << "the About box does not exist";
        return;
    }
    connect(about, &TAboutBox::pageRequested, this, &TForm1::openMakerPage, Qt::UniqueConnection);
    const auto home = makerPage(makerWebHost(*m_services.registry), QString());
    about->setMakerAddress(home ? home->toString() : QString());
    about->show();
    about->raise();
}

void TForm1::Shortcuts1Click() {
    if (auto *shortcuts = findChild<TForm2 *>()) {
        shortcuts->show();
        shortcuts->raise();
    }
}

void TForm1::StayOnTop1Click() {
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, ui.StayOnTop1->isChecked());
    if (wasVisible)
        show(); // changing the flags hides the window
}

void TForm1::showOnScreenText(const QString &text, bool makeVisible) {
    ui.Panel2->setText(text);
    if (makeVisible)
        ui.Panel2->show();
}

void TForm1::startOnScreenTimer() {
    ui.Timer5->start();
}
void TForm1::refreshImageSettings() {
    CheckColorControlSupport();
}
void TForm1::setStatusText(const QString &text) {
    setStatusPanel(0, text);
}
void TForm1::resetPositionBar() {
    ui.DSTrackBar1->setValue(0);
}

void TForm1::setTransportItemsEnabled(bool enabled) {
    for (QAction *item : {ui.Play1, ui.Pause1, ui.Stop1, ui.ColorControl1})
        item->setEnabled(enabled);
}

void TForm1::delay(int milliseconds) {
    Delay(milliseconds);
}

// --- Shutdown -------------------------------------------------------------------------------

void TForm1::erminate1Click() {
    m_closing = true;
    QCoreApplication::exit(0);
}

void TForm1::closeEvent(QCloseEvent *event) {
    if (!m_closing) {
        m_closing = true;
        FormClose();
    }
    event->accept();
}

void TForm1::recordResumePosition() {
    const SourceMode mode = m_source.mode();
    if ((mode != SourceMode::Normal && mode != SourceMode::Custom) || !FilterGraph1->isActive())
        return;
    FilterGraph1->pause();
    m_source.setPlayState(PlayState::Paused);
    ResumeList resume(*m_services.registry, m_settings.resumeCount);
    if (resume.record(currentFile(), FilterGraph1->currentPosition_100ns(),
                      FilterGraph1->stopPosition_100ns()))
        m_settings.resumeCount = resume.count();
}

void TForm1::FormClose() {
    setWindowTitle(QStringLiteral("ZUV Player is closing ...")); // S1
    m_log.add(QStringLiteral("ZUV Player is shutting down..."));
    if (!ui.StatusBar1->isVisible()) { // S2
        m_settings.smallWidth = width();
        m_settings.smallHeightPlus26 = height() + 26;
        m_settings.smallTop = y();
        m_settings.smallLeft = x();
    }
    collectSettingsFromWindow(); // S3, S4
    SettingsWriteContext context;
    context.firstRun = FirstRun;
    context.recordResumePosition = [this] { recordResumePosition(); };
    if (!writeSettings(*m_services.registry, m_services.protector, m_log, m_settings, context))
        qCWarning(lcApp) << "settings key could not be opened; nothing saved";
    if (FilterGraph1->mode() == GraphMode::Capture && ui.SilentChannelChange1->isChecked()) {
        MuteForSwitch(true); // S5
        Delay(100);
    }
    for (int i = 0; i <= ChannelOverrideCount; ++i) // S6
        DeleteRegValue(*m_services.registry, Hive::LocalMachine,
                       kTvAutoTuneKey + QLatin1Char('\\') + QString::number(i));
    m_log.add(QStringLiteral("releasing used memory by ZUV Player")); // S7
    m_log.add(QStringLiteral("thank you for debugging help"));
    m_log.add(QStringLiteral("please send dev.txt to the ZUV Player support address"));
    m_log.add(QStringLiteral("session terminated, over and out!"));
    m_log.add(DebugLog::rule());
    m_log.add(QStringLiteral(" "));
    if (ui.DebuggingMode1->isChecked()) // S8
        m_log.appendTo(m_services.paths.programFile(QStringLiteral("dev.txt")));
    Delay(250);                      // S9
    FilterCleanup(SourceMode::None); // S10
}

} // namespace zuv
