// The main window's file playback, playlist, position, subtitle and audio renderer commands:
// each wires its controls to the units in playback/.
#include "app/mainwindow.h"

#include "app/secondarywindows.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"
#include "platform/power.h"
#include "platform/processes.h"
#include "playback/autoresumedialog.h"
#include "playback/fileplayback.h"
#include "playback/playlisteditor.h"
#include "playback/positionbar.h"
#include "playback/resumelist.h"
#include "playback/timedisplay.h"
#include "playback/timelinewindow.h"
#include "tools/fileproperties.h"
#include "tools/mediadescription.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace zuv {

namespace {

const QString kSubtitleUtilityMissing =
    QStringLiteral("Could not find Direct VobSub interface... Please download and run ZUV Player "
                   "SubTitle Installation Utility. Refer to the Help menu for the link.");
const QString kComponentsMissing =
    QStringLiteral("Could not find Direct VobSub interface... Please download and run ZUV Player "
                   "Components Installer. Refer to the Help menu for the link.");

} // namespace

QString mediaFileFilter() {
    return QStringLiteral(
        "Media Files|*.AVI;*.MPG;*.MPEG;*.ASF;*.WMV;*.MP3;*.WAV;*.WMA;*.OGG;*.OGM;*.DIVX;*.MKV|"
        "All Files|*.*|AVI Files|*.AVI|ASF Files|*.ASF|WMV Files|*.WMV|Audio Files|*.MP3;*.WAV;"
        "*.OGG;*.CDA;");
}

qint64 fiveSecondSeekTarget(qint64 current_100ns, bool forward) {
    return forward ? current_100ns + kFiveSeconds_100ns : current_100ns - kFiveSeconds_100ns;
}

void TForm1::wirePlayback() {
    m_playlist = std::make_unique<Playlist>(ui.ListBox1);
    m_filePlayback =
        std::make_unique<FilePlayback>(m_source, *FilterGraph1, *m_cleanup, m_filters,
                                       *m_services.dialogs, *m_services.registry, *this);
    m_positionBar = std::make_unique<PositionBar>(ui.DSTrackBar1, *FilterGraph1);
    connect(m_positionBar.get(), &PositionBar::ticked, this, [this] { DSTrackBar1Timer(); });

    connect(ui.Expert1, &QAction::triggered, this, [this] { Expert1Click(); });
    connect(FilterGraph1.get(), &FilterGraph::graphComplete, this,
            [this] { FilterGraph1GraphComplete(); });
    connect(ui.Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // The check boxes and their menu items mirror each other.
    connect(ui.CheckBox1, &QCheckBox::clicked, ui.Repeat1, &QAction::setChecked);
    connect(ui.Repeat1, &QAction::triggered, ui.CheckBox1, &QCheckBox::setChecked);
    connect(ui.CheckBox2, &QCheckBox::clicked, ui.AutoShutdown1, &QAction::setChecked);
    connect(ui.AutoShutdown1, &QAction::triggered, ui.CheckBox2, &QCheckBox::setChecked);

    connect(ui.Add1, &QAction::triggered, this, [this] { Add1Click(); });
    connect(ui.Clear1, &QAction::triggered, this, [this] { Clear1Click(); });
    connect(ui.PlaylistEditor1, &QAction::triggered, this, [this] { PlaylistEditor1Click(); });
    connect(ui.PopupMenu2, &QMenu::aboutToShow, this, [this] { PopupMenu2Popup(); });
    ui.ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui.ListBox1, &QListWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        ui.PopupMenu2->popup(ui.ListBox1->viewport()->mapToGlobal(at));
    });
    connect(ui.ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
    connect(ui.SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });
    connect(ui.SpeedButton7, &QToolButton::clicked, this, [this] { SpeedButton7Click(); });

    connect(ui.SpeedButton11, &QToolButton::clicked, this, [this] { SpeedButton11Click(); });
    connect(ui.SpeedButton14, &QToolButton::clicked, this, [this] { SpeedButton14Click(); });
    connect(ui.SpeedButton12, &QToolButton::clicked, this, [this] { SpeedButton12Click(); });
    connect(ui.imeline1, &QAction::triggered, this, [this] { imeline1Click(); });

    for (QAction *item : {ui.ShowSubtitle1, ui.ShowSubtitle2})
        connect(item, &QAction::triggered, this, [this] { ShowSubtitle1Click(); });
    for (QAction *item : {ui.HideSubtitle1, ui.HideSubtitle2})
        connect(item, &QAction::triggered, this, [this] { HideSubtitle1Click(); });
    for (QAction *item : {ui.BrowseforSubtitle1, ui.BrowseForSubtitle2})
        connect(item, &QAction::triggered, this, [this] { BrowseforSubtitle1Click(); });
}

// --- Opening files ----------------------------------------------------------------------------

void TForm1::Open1Click(QObject *sender) {
    const bool custom = sender == ui.Expert1;
    if (StartWithFile) {
        Canale(false);
        const QString path = AutorunFile.isEmpty() ? m_arguments.value(0)
                                                   : m_services.paths.programFile(AutorunFile);
        m_playlist->append(path);
        m_playlist->select(0);
        PlayFile(path);
        CurrentIndex = 0;
    } else if (!ScheduledFile.isEmpty()) {
        const QString path = ScheduledFile;
        m_playlist->append(path);
        m_playlist->select(0);
        PlayFile(path);
        CurrentIndex = 0;
        ScheduledFile.clear();
    } else {
        FileDialogOptions options;
        options.filter = mediaFileFilter();
        const QStringList files = m_services.dialogs->getOpenFileNames(this, options);
        if (!files.isEmpty()) {
            m_playlist->clear();
            for (const QString &file : dialogOrder(files))
                m_playlist->append(file);
            if (GetTV() && ui.SilentChannelChange1->isChecked()) {
                MuteForSwitch(true);
                Delay(100);
            }
            Canale(false);
            update();
            FilterGraph1->setMode(GraphMode::Normal);
            m_playlist->select(0);
            CurrentIndex = 0;
            const TPlayListItem &first = m_playlist->entries().first();
            if (custom)
                PlayFile2(first.folder + first.name);
            else
                PlayFile(first.folder + first.name);
        }
    }
    if (CurrentIndex < m_playlist->lastIndex())
        ui.SpeedButton7->setEnabled(true);
}

void TForm1::Expert1Click() {
    const QList<QAction *> renderers = ui.Devices3->actions();
    const bool chosen = std::any_of(renderers.begin(), renderers.end(),
                                    [](QAction *item) { return item->isChecked(); });
    if (!chosen) {
        m_services.dialogs->showMessage(QStringLiteral("Please select an audio renderer..."));
        return;
    }
    Open1Click(ui.Expert1);
}

void TForm1::PlayFile(const QString &path, FilePlayback::Completion done) {
    m_filePlayback->PlayFile(path, std::move(done));
}

void TForm1::PlayFile2(const QString &path, FilePlayback::Completion done) {
    m_filePlayback->PlayFile2(path, std::move(done));
}

QString TForm1::currentFile() const {
    return m_filePlayback->CurrentFile();
}

void TForm1::openRecentFile(int entry) {
    OnSelectFilm(ResumeList(*m_services.registry, m_settings.resumeCount).name(entry));
}

void TForm1::OnSelectFilm(const QString &path) {
    if (!QFileInfo::exists(path)) {
        m_services.dialogs->showMessage(path + QStringLiteral(" could not be located."));
        return;
    }
    if (FilterGraph1->mode() == GraphMode::Capture && ui.SilentChannelChange1->isChecked()) {
        MuteForSwitch(true);
        Delay(100);
    }
    Canale(false);
    m_playlist->append(path);
    m_playlist->select(0);
    PlayFile(path);
    CurrentIndex = 0;
}

void TForm1::openMediaPath(const QString &path) {
    Canale(false);
    m_playlist->clear();
    m_playlist->append(path);
    m_playlist->select(0);
    CurrentIndex = 0;
    PlayFile(path);
    setTrackButtonsEnabled(false, false);
}

bool TForm1::playLastFile() {
    if (m_settings.resumeCount < 1 || LastFile.isEmpty() || !QFileInfo::exists(LastFile))
        return false;
    Canale(false);
    m_playlist->clear();
    m_playlist->append(LastFile);
    m_playlist->select(0);
    PlayFile(LastFile);
    return true;
}

void TForm1::openFileDialog() {
    Open1Click();
}

// The open goes on from the event loop; true says it has started.
bool TForm1::openFile(const QString &path, bool custom) {
    if (custom)
        PlayFile2(path);
    else
        PlayFile(path);
    return true;
}

int TForm1::playlistCount() const {
    return m_playlist->count();
}

QString TForm1::selectedEntryPath() const {
    return m_playlist->path(selectedEntryIndex());
}

const QList<TPlayListItem> &TForm1::playlist() const {
    return m_playlist->entries();
}

// --- FilePlaybackHost -------------------------------------------------------------------------

void TForm1::showFileControls() {
    ui.DVDControls1->menuAction()->setVisible(false);
    ui.RxSlider1->hide();
    ui.TrackBar2->hide();
    ui.DSTrackBar1->show();
    StartWithFile = false;
    ui.Panel2->hide();
}

void TForm1::applyFileVolume() {
    ui.SoundLevel->setValue(FilterGraph1->volume());
    // On a first run nothing was remembered: full volume.
    if (FirstRun)
        m_settings.fileVolume = FilterGraph::MaxVolume;
    ui.SoundLevel->setValue(m_settings.fileVolume);
    FilterGraph1->setVolume(m_settings.fileVolume);
}

void TForm1::afterFileStarted(const QString &path) {
    refreshImageSettings();
    FileProperties_ClearAll();
    setStatusText(QFileInfo(path).fileName());
    FileProperties_TriggerIMDB(path);
}

void TForm1::showLogoForSingleStream() {
    if (!ui.fs->isChecked() || !FileProperties_SingleStream(currentFile()))
        return;
    ui.DSVideoWindowEx1->hide();
    ui.videowindow->hide();
    ui.Image1->show();
}

bool TForm1::offerAutoResume() const {
    return ui.AutoResume1->isChecked();
}

bool TForm1::positionSaved() const {
    return m_transport->positionSaved();
}

int TForm1::resumeCount() const {
    return m_settings.resumeCount;
}

void TForm1::askResume(std::function<void(ResumeAnswer)> answered) {
    auto *form10 = findChild<TForm10 *>();
    if (!ui.AutoResume2->isChecked() && form10) {
        connect(form10, &TForm10::answered, this, &TForm1::resumeOptionsAnswered,
                Qt::UniqueConnection);
        // Closing the question unanswered abandons it.
        form10->ask(ui.AutoResume1->isChecked(), [form10, answered = std::move(answered)](bool ok) {
            if (!ok)
                return answered(ResumeAnswer::Abandoned);
            answered(form10->resumeChosen() ? ResumeAnswer::Resume : ResumeAnswer::FromStart);
        });
        return;
    }
    const bool resume = form10 ? form10->resumeChosen() : true;
    answered(resume ? ResumeAnswer::Resume : ResumeAnswer::FromStart);
}

void TForm1::resumeOptionsAnswered(bool offerAutoResume, bool autoResume) {
    ui.AutoResume1->setChecked(offerAutoResume);
    ui.AutoResume2->setChecked(autoResume);
}

void TForm1::stopPlayback() {
    SpeedButton3Click();
}

bool TForm1::overlayRendererChosen() const {
    return ui.Overlay1->isChecked();
}

void TForm1::loadSubtitleWithRetry(const QString &path, std::function<void()> done) {
    m_filePlayback->loadSubtitle(path, [this, path, done = std::move(done)](bool loaded) {
        if (loaded) {
            m_log.add(QStringLiteral("subtitle loaded: ") + path);
            return done();
        }
        // A rebuild started by a retry loads its own subtitles once, without a retry of its own.
        if (m_subtitleRetryRunning)
            return done();
        m_subtitleRetryRunning = true;
        const quint64 before = m_filePlayback->openGeneration();
        ui.togglecapture->setChecked(true);
        ToggleCaptureClick();
        FilterGraph1->attachFilter(m_filters.vobsubfilter);
        ui.togglecapture->setChecked(false);
        ToggleCaptureClick();
        // The second attempt waits for the file that taking the graph back reopens.
        m_filePlayback->afterOpensSince(before, [this, path, done] {
            m_subtitleRetryRunning = false;
            m_filePlayback->loadSubtitle(path, [this, path, done](bool loadedNow) {
                if (loadedNow)
                    m_log.add(QStringLiteral("subtitle loaded: ") + path);
                else
                    m_services.dialogs->showMessage(kComponentsMissing);
                done();
            });
        });
    });
}

// The file properties window (TForm5): nothing happens before the window exists.
void TForm1::FileProperties_ClearAll() {
    if (TForm5 *form5 = fileProperties())
        form5->ClearAll();
}

void TForm1::FileProperties_TriggerIMDB(const QString &) {
    if (TForm5 *form5 = fileProperties())
        form5->TriggerIMDB();
}

bool TForm1::FileProperties_SingleStream(const QString &path) {
    return HasSingleStream(path);
}

// --- End of a file and the shutdown count-down --------------------------------------------------

void TForm1::FilterGraph1GraphComplete() {
    FilterGraph1->detachFilter(m_filters.vobsubfilter);
    const int last = m_playlist->lastIndex();
    if (CurrentIndex < last) {
        const int next = m_playlist->selectedIndex() + 1;
        if (next <= last) {
            m_playlist->select(next);
            const QString path = m_playlist->path(next);
            if (m_source.mode() == SourceMode::Custom)
                PlayFile2(path);
            else
                PlayFile(path);
            CurrentIndex = m_playlist->selectedIndex();
        }
    } else {
        if (ui.AutoShutdown1->isChecked())
            ShutdownWarning();
        // A stream that cannot rewind is left as it ended: run again, it would end again at
        // once, for ever.
        const bool rewound = FilterGraph1->seek(0);
        if (rewound)
            FilterGraph1->stop();
        m_source.setPlayState(PlayState::Stopped);
        resetPositionBar();
        if (rewound) {
            FilterGraph1->run();
            m_source.setPlayState(PlayState::Playing);
            if (!ui.Repeat1->isChecked()) {
                FilterGraph1->pause();
                m_source.setPlayState(PlayState::Paused);
            }
        }
    }
    setTrackButtonsEnabled(CurrentIndex > 0, CurrentIndex < m_playlist->lastIndex());
}

void TForm1::ShutdownWarning() {
    ui.Timer1->start();
    m_services.dialogs->showMessage(
        QStringLiteral("System is shutting down in 30 seconds. Press OK to abort!"));
    ui.Timer1->stop();
}

void TForm1::Timer1Timer() {
    ui.Timer1->stop();
    m_log.add(QStringLiteral("powering off"));
    if (!m_services.power->powerOff(true))
        qCWarning(lcApp) << "the power-off request was refused";
}

// --- Playlist -----------------------------------------------------------------------------------

void TForm1::Add1Click() {
    if (m_playlist->isEmpty()) {
        Open1Click();
        return;
    }
    FileDialogOptions options;
    options.filter = mediaFileFilter();
    const QStringList files = m_services.dialogs->getOpenFileNames(this, options);
    for (auto file = files.rbegin(); file != files.rend(); ++file)
        m_playlist->append(*file);
    if (CurrentIndex > 0)
        ui.SpeedButton6->setEnabled(true);
    if (CurrentIndex < m_playlist->lastIndex())
        ui.SpeedButton7->setEnabled(true);
}

void TForm1::Clear1Click() {
    if (!m_services.dialogs->askYesNo(
            QStringLiteral("Are you sure you want to clear the playlist?"),
            DialogService::Icon::Information, this))
        return;
    FilterGraph1->stop();
    m_source.setPlayState(PlayState::Stopped);
    FilterGraph1->clearGraph();
    FilterGraph1->setActive(false);
    m_playlist->clear();
}

void TForm1::PopupMenu2Popup() {
    ui.Clear1->setEnabled(!m_playlist->isEmpty());
}

void TForm1::PlaylistEditor1Click() {
    auto *editor = findChild<TForm16 *>();
    if (!editor)
        return;
    TForm16::Wiring wiring;
    wiring.dialogs = m_services.dialogs;
    wiring.programFolder = m_services.paths.programFolder();
    wiring.mediaFilter = mediaFileFilter();
    wiring.mainPlaylist = [this] {
        QStringList lines;
        for (const TPlayListItem &entry : m_playlist->entries())
            lines.append(entry.folder + entry.name);
        return lines;
    };
    wiring.accept = [this](const QStringList &lines) { acceptEditedPlaylist(lines); };
    editor->setWiring(std::move(wiring));
    editor->FormShow();
    editor->exec();
}

void TForm1::acceptEditedPlaylist(const QStringList &lines) {
    m_playlist->clear();
    for (const QString &line : lines)
        m_playlist->append(line);
    if (m_playlist->isEmpty())
        return;
    m_playlist->select(0);
    ListBox1DblClick();
}

void TForm1::ListBox1DblClick() {
    const int selected = m_playlist->selectedIndex();
    if (selected < 0 || selected > m_playlist->lastIndex())
        return;
    const bool capture = FilterGraph1->mode() == GraphMode::Capture;
    if (selected == CurrentIndex && capture) {
        // Back to the file that was left for a card mode, a stream or custom playback.
        if (ui.SilentChannelChange1->isChecked()) {
            MuteForSwitch(true);
            Delay(100);
        }
        FilterGraph1->setMode(GraphMode::Normal);
        const QString path = m_playlist->path(selected);
        Canale(false);
        if (m_transport->positionSaved()) {
            update();
            FilterGraph1->clearGraph();
            FilterGraph1->setMode(GraphMode::Normal);
            // The saved place is taken up once the file has opened and started.
            PlayFile(path, [this](bool playing) {
                if (!playing)
                    return;
                FilterGraph1->pause();
                m_source.setPlayState(PlayState::Paused);
                Delay(250);
                FilterGraph1->seek(m_transport->savedPosition_100ns());
                FilterGraph1->run();
                m_source.setPlayState(PlayState::Playing);
                m_transport->clearSavedPosition();
            });
            return;
        }
        PlayFile(path);
        CurrentIndex = selected;
    } else {
        if (capture && ui.SilentChannelChange1->isChecked()) {
            MuteForSwitch(true);
            Delay(100);
            Canale(false);
        }
        PlayFile(m_playlist->path(selected));
        CurrentIndex = selected;
    }
    setTrackButtonsEnabled(CurrentIndex >= 1, CurrentIndex < m_playlist->lastIndex());
}

void TForm1::stepTrack(int step) {
    const bool possible = step > 0 ? CurrentIndex < m_playlist->lastIndex() : CurrentIndex > 0;
    if (possible) {
        const int target = m_playlist->selectedIndex() + step;
        if (target >= 0 && target <= m_playlist->lastIndex()) {
            m_playlist->select(target);
            PlayFile(m_playlist->path(target));
            CurrentIndex = target;
        }
    }
    setTrackButtonsEnabled(CurrentIndex >= 1, CurrentIndex < m_playlist->lastIndex());
}

void TForm1::SpeedButton6Click() {
    if (FilterGraph1->mode() == GraphMode::Dvd) {
        ui.PreviousChapter1->trigger();
        return;
    }
    stepTrack(-1);
}

void TForm1::SpeedButton7Click() {
    if (FilterGraph1->mode() == GraphMode::Dvd) {
        ui.NextChapter1->trigger();
        return;
    }
    stepTrack(1);
}

// --- Position, time and rate --------------------------------------------------------------------

void TForm1::DSTrackBar1Timer() {
    // Hand-built graphs (custom files, devices, streams) and discs keep the panels to themselves.
    if (FilterGraph1->mode() != GraphMode::Normal)
        return;
    ui.Panel2->hide();
    const TimeTexts texts = timeTexts(FilterGraph1->currentPosition_100ns(),
                                      FilterGraph1->stopPosition_100ns(), ui.Elapsed1->isChecked());
    setStatusPanel(1, texts.first);
    setStatusPanel(2, texts.total);
}

void TForm1::setPlaybackRate(double rate) {
    if (FilterGraph1->isActive() && !FilterGraph1->setRate(rate))
        qCDebug(lcApp) << "rate" << rate << "refused";
}

void TForm1::SpeedButton11Click() {
    if (FilterGraph1->mode() == GraphMode::Dvd)
        ui.Rewind1->trigger();
    else
        setPlaybackRate(0.5);
}

void TForm1::SpeedButton14Click() {
    if (FilterGraph1->mode() == GraphMode::Dvd)
        SpeedButton1Click();
    else
        setPlaybackRate(1.0);
}

void TForm1::SpeedButton12Click() {
    if (FilterGraph1->mode() == GraphMode::Dvd)
        ui.FastForward1->trigger();
    else
        setPlaybackRate(2.0);
}

void TForm1::SeekFiveSeconds(bool forward) {
    if (!FilterGraph1->isActive() || FilterGraph1->mode() != GraphMode::Normal)
        return;
    FilterGraph1->pause();
    m_source.setPlayState(PlayState::Paused);
    FilterGraph1->seek(fiveSecondSeekTarget(FilterGraph1->currentPosition_100ns(), forward));
    FilterGraph1->run();
    m_source.setPlayState(PlayState::Playing);
}

void TForm1::seekTo(qint64 position_100ns) {
    if (FilterGraph1->isActive())
        FilterGraph1->seek(position_100ns);
}

void TForm1::imeline1Click() {
    auto *timeline = findChild<TForm18 *>();
    if (!timeline)
        return;
    if (!m_timelineBound) {
        m_timelineBound = true;
        const QList<QIcon> pictures{ui.SpeedButton1->icon(),  ui.SpeedButton2->icon(),
                                    ui.SpeedButton3->icon(),  ui.SpeedButton6->icon(),
                                    ui.SpeedButton11->icon(), ui.SpeedButton14->icon(),
                                    ui.SpeedButton12->icon(), ui.SpeedButton7->icon()};
        timeline->FormCreate(*FilterGraph1, pictures,
                             {[this] { SpeedButton1Click(); }, [this] { SpeedButton2Click(); },
                              [this] { SpeedButton3Click(); }, [this] { SpeedButton6Click(); },
                              [this] { SpeedButton11Click(); }, [this] { SpeedButton14Click(); },
                              [this] { SpeedButton12Click(); }, [this] { SpeedButton7Click(); }});
        timeline->left = m_settings.timelineLeft;
        timeline->top = m_settings.timelineTop;
        connect(timeline, &TForm18::placeRemembered, this, [this](int left, int top) {
            m_settings.timelineLeft = left;
            m_settings.timelineTop = top;
        });
    }
    timeline->FormShow();
}

// --- Subtitles ----------------------------------------------------------------------------------

void TForm1::ShowSubtitle1Click() {
    if (!m_filePlayback->setSubtitlesVisible(true))
        m_services.dialogs->showMessage(kSubtitleUtilityMissing);
}

void TForm1::HideSubtitle1Click() {
    if (!m_filePlayback->setSubtitlesVisible(false))
        m_services.dialogs->showMessage(kComponentsMissing);
}

void TForm1::BrowseforSubtitle1Click() {
    FileDialogOptions options;
    options.filter = QStringLiteral("Subtitle Files|*.sub;*.srt;*.txt|All Files|*.*;");
    options.initialFolder = currentFile().isEmpty() ? m_services.paths.programFolder()
                                                    : QFileInfo(currentFile()).absolutePath();
    const QString chosen = m_services.dialogs->getOpenFileName(this, options);
    if (!chosen.isEmpty())
        loadSubtitleWithRetry(chosen, [] {});
}

// --- Audio renderers ----------------------------------------------------------------------------

void TForm1::buildAudioRendererMenu() {
    m_audioRenderers = enumerateAudioRenderers(simulatedDevicesRequested(m_arguments));
    for (int index = 0; index < m_audioRenderers.size(); ++index) {
        QAction *item = ui.Devices3->addAction(m_audioRenderers.at(index).name);
        item->setCheckable(true);
        item->setData(index);
        ui.audioRendererGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { OnSelectDevice3(item); });
    }
    const int stored = m_settings.audioRendererItem;
    if (stored != -1 && stored >= 0 && stored < m_audioRenderers.size()) {
        QAction *item = ui.Devices3->actions().at(stored);
        item->setChecked(true);
        OnSelectDevice3(item);
    }
}

void TForm1::OnSelectDevice3(QAction *item) {
    const int index = item->data().toInt();
    m_audioRendererIndex = index;
    m_settings.audioRendererChosen = index;
    m_settings.audioRendererItem = index;
    item->setChecked(true);
    bindChosenAudioRenderer();
    if (m_source.mode() == SourceMode::Custom && FilterGraph1->isActive()) {
        ui.togglecapture->setChecked(true);
        ToggleCaptureClick();
        ui.togglecapture->setChecked(false);
        ToggleCaptureClick();
    }
}

void TForm1::bindChosenAudioRenderer() {
    if (m_audioRendererIndex < 0 || m_audioRendererIndex >= m_audioRenderers.size())
        return;
    const AudioRendererDevice &device = m_audioRenderers.at(m_audioRendererIndex);
    m_filters.AudioRender->bind(device.description, device.name);
}

} // namespace zuv
