#include "core/playercore.h"

#include "broadcast/broadcaster.h"
#include "broadcast/broadcastmodes.h"
#include "capture/fmradio.h"
#include "capture/soundmixer.h"
#include "core/capturehost.h"
#include "core/commands.h"
#include "core/modecleanup.h"
#include "core/playerchat.h"
#include "core/startup.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/screencast.h"
#include "platform/textfile.h"
#include "platform/worker.h"
#include "playback/dvdplayback.h"
#include "playback/playbackmodes.h"
#include "playback/resumelist.h"
#include "playback/subtitles.h"
#include "playback/timedisplay.h"
#include "playback/urlplayback.h"
#include "tools/mediadescription.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcCore, "zuv.core")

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

PlayerCore::PlayerCore(Services &services, QStringList arguments, QObject *parent)
    : QObject(parent), m_services(services), m_arguments(std::move(arguments)),
      m_graph(services.makeGraph()) {
    // An option, not a file to open.
    const bool simulatedDevices = simulatedDevicesRequested(m_arguments);
    m_arguments.removeAll(QStringLiteral("--simulated-devices"));
    const auto placeholder = [this](const char *name) {
        return FilterPlaceholder::createStandard(QString::fromLatin1(name), this);
    };
    m_filters = {
        placeholder("VideoFilter"),  placeholder("AudioFilter"),  placeholder("Deinterlace"),
        placeholder("Deinterlace2"), placeholder("vobsubfilter"), placeholder("FileSource"),
        placeholder("AudioRender"),  placeholder("PushSource"),   placeholder("ASFWriter1")};

    ModeHost &modeHost = *this;
    TransportHost &transportHost = *this;
    FilePlaybackHost &fileHost = *this;
    m_cleanup = std::make_unique<ModeCleanup>(m_source, *m_graph, m_filters, modeHost, m_commands,
                                              *m_services.dialogs);
    m_cleanup->setHandler(SourceMode::Normal, makeFileModeHandler(false));
    m_cleanup->setHandler(SourceMode::Custom, makeFileModeHandler(true));
    m_cleanup->setHandler(SourceMode::Url, makeUrlModeHandler());
    m_cleanup->setHandler(SourceMode::Dvd, makeDvdModeHandler());
    const auto stopBroadcast = [this] {
        if (m_broadcaster)
            m_broadcaster->stop();
    };
    m_cleanup->setHandler(SourceMode::FromFile, makeFileBroadcastModeHandler(stopBroadcast));
    m_cleanup->setHandler(SourceMode::FromDesktop,
                          makeDesktopBroadcastModeHandler(stopBroadcast, [this] {
                              m_devices->bindChosenAudioCaptureDevice();
                          }));

    m_transport = std::make_unique<Transport>(m_source, *m_graph, transportHost);
    m_filePlayback =
        std::make_unique<FilePlayback>(m_source, *m_graph, *m_cleanup, m_filters,
                                       *m_services.dialogs, *m_services.registry, fileHost);
    m_urlPlayback = std::make_unique<UrlPlayback>(
        m_source, *m_graph, *m_cleanup, *m_services.dialogs,
        UrlPlayback::Hooks{[this](const QString &text) { setStatusText(text); },
                           [this] { emit layoutRequested(false); },
                           [this] { setFileVolume(m_settings.fileVolume); },
                           [this] { m_settings.lastUrl = m_requestedUrl; }});
    DvdPlayback::Hooks dvd;
    dvd.setStatusPanel = [this](int panel, const QString &text) { setStatusPanel(panel, text); };
    dvd.showDvdItems = [this] { emit dvdItemsRequested(); };
    dvd.setSlider = [this](int maximum, int value) { emit dvdSliderChanged(maximum, value); };
    dvd.resetAndShowSlider = [this] { emit dvdSliderReset(); };
    dvd.bookmarkFile = [this] {
        return m_services.paths.programFile(QStringLiteral("bookmark.bmk"));
    };
    m_dvdPlayback = std::make_unique<DvdPlayback>(m_source, *m_graph, *m_cleanup,
                                                  *m_services.dialogs, std::move(dvd));
    Broadcaster::Hooks broadcast;
    broadcast.settings = [this] { return broadcastSettingsOf(m_settings); };
    broadcast.setStatus = [this](const QString &text) { setStatusPanel(0, text); };
    broadcast.leaveTvLayout = [this] { emit layoutRequested(false); };
    broadcast.showLogoWithoutPreview = [this] {
        if (m_options.showLogo())
            emit logoRequested();
    };
    broadcast.dialogOwner = [this]() -> QWidget * { return m_dialogOwner; };
    broadcast.askMediaFile = [this](std::function<void(const QString &)> chosen) {
        FileDialogOptions options;
        options.title = QStringLiteral("Broadcast From File");
        options.filter = mediaFileFilter();
        m_services.dialogs->openFileName(m_dialogOwner, options, std::move(chosen));
    };
    broadcast.audioCaptureElement = [this] {
        QString error;
        GstObjectPtr<GstElement> element;
        if (m_filters.AudioFilter && m_filters.AudioFilter->isBound())
            element = m_graph->createFilterElement(*m_filters.AudioFilter, &error);
        if (!error.isEmpty())
            m_log.add(QStringLiteral("audio capture device: ") + error);
        return element;
    };
    broadcast.screenCast = [] { return createSessionScreenCast(); };
    m_broadcastPresets = BroadcastPresets(m_services.protector);
    QString presetsError;
    if (!m_broadcastPresets.open(m_services.paths.programFile(QStringLiteral("bcast_presets.apr")),
                                 &presetsError))
        m_log.add(QStringLiteral("broadcast presets: ") + presetsError);
    m_broadcaster =
        std::make_unique<Broadcaster>(m_source, *m_graph, *m_cleanup, *m_services.dialogs, m_log,
                                      m_services.paths.programFolder(), std::move(broadcast));
    m_chat = std::make_unique<PlayerChat>(*this);
    createCaptureSessions(*this, simulatedDevices);

    connect(m_graph.get(), &FilterGraph::graphComplete, this,
            &PlayerCore::FilterGraph1GraphComplete);
    connect(m_graph.get(), &FilterGraph::graphError, this,
            [this](const QString &text, const QString &source) {
                m_log.add(QStringLiteral("filtergraph error: ") + text);
                m_tvBroadcast->graphError(text);
                m_tv->graphError(text, source);
            });
    // A channel's saved picture belongs to the card's picture: every other mode (files, streams,
    // discs, the file and desktop broadcasts) starts without it.
    connect(&m_source, &SourceState::modeChanged, this, [this](SourceMode mode) {
        if (mode != SourceMode::Tv && mode != SourceMode::BcastPrev &&
            mode != SourceMode::BcastNoPrev)
            m_tv->channels().restorePictureBeforeChannels();
    });
    m_statusPanels[3] = QStringLiteral("Overlay");
    m_options.mirrorInto(m_commands);
    bindCommands();
    m_playerCommands = std::make_unique<PlayerCommands>(*this);
}

PlayerCore::~PlayerCore() = default;

void PlayerCore::bindCommands() {
    CommandTable &c = m_commands;
    c.bind(QStringLiteral("Play1"), [this] { SpeedButton1Click(); });
    c.bind(QStringLiteral("Pause1"), [this] { SpeedButton2Click(); });
    c.bind(QStringLiteral("Stop1"), [this] { SpeedButton3Click(); });
    c.bind(QStringLiteral("togglecapture"), [this] { ToggleCaptureClick(); });
    c.bind(QStringLiteral("Open1"), [this] { Open1Click(); });
    c.bind(QStringLiteral("Expert1"), [this] { Expert1Click(); });
    c.bind(QStringLiteral("DVD1"), [this] { DVD1Click(); });
    c.bind(QStringLiteral("Capture1"), [this] { m_tv->Capture1Click(); });
    c.bind(QStringLiteral("Radio1"), [this] { m_fm->Radio1Click(); });
    c.bind(QStringLiteral("Broadcast1"), [this] { m_tvBroadcast->Broadcast1Click(); });
    c.bind(QStringLiteral("RecallChannel1"), [this] { m_tv->channels().RecallChannel1Click(); });
    c.bind(QStringLiteral("FromDesktop1"), [this] { m_broadcaster->FromDesktop1Click(); });
    c.bind(QStringLiteral("Mute1"),
           [this] { m_mixer->CheckBox3Click(m_commands.isChecked(QStringLiteral("Mute1"))); });
    const std::pair<const char *, void (FmRadio::*)()> stationCommands[] = {
        {"Add2", &FmRadio::Add2Click},
        {"Delete1", &FmRadio::Delete1Click},
        {"Clear2", &FmRadio::Clear2Click},
        {"Save1", &FmRadio::Save1Click}};
    // Named copies: a structured binding cannot be captured by every compiler yet.
    for (const auto &entry : stationCommands) {
        const auto command = entry.second;
        c.bind(QString::fromLatin1(entry.first), [this, command] { (m_fm->radio().*command)(); });
    }
    c.bind(QStringLiteral("VideoOnDemand"), [this] { m_broadcaster->VideoOnDemandClick(); });
    c.bind(QStringLiteral("Add1"), [this] { Add1Click(); });
    c.bind(QStringLiteral("Clear1"), [this] { Clear1Click(); });
    c.bind(QStringLiteral("SpeedButton6"), [this] { SpeedButton6Click(); });
    c.bind(QStringLiteral("SpeedButton7"), [this] { SpeedButton7Click(); });
    c.bind(QStringLiteral("SpeedButton11"), [this] { SpeedButton11Click(); });
    c.bind(QStringLiteral("SpeedButton12"), [this] { SpeedButton12Click(); });
    c.bind(QStringLiteral("SpeedButton14"), [this] { SpeedButton14Click(); });
    for (const char *id : {"ShowSubtitle1", "ShowSubtitle2"})
        c.bind(QString::fromLatin1(id), [this] { ShowSubtitle1Click(); });
    for (const char *id : {"HideSubtitle1", "HideSubtitle2"})
        c.bind(QString::fromLatin1(id), [this] { HideSubtitle1Click(); });
    for (const char *id : {"BrowseforSubtitle1", "BrowseForSubtitle2"})
        c.bind(QString::fromLatin1(id), [this] { BrowseforSubtitle1Click(); });
    const auto dvdCommand = [this, &c](const char *id, void (DvdPlayback::*command)()) {
        c.bind(QString::fromLatin1(id), [this, command] { (m_dvdPlayback.get()->*command)(); });
    };
    dvdCommand("FrameStep1", &DvdPlayback::FrameStep1Click);
    dvdCommand("RootMenu1", &DvdPlayback::RootMenu1Click);
    dvdCommand("itleMenu1", &DvdPlayback::itleMenu1Click);
    dvdCommand("NextChapter1", &DvdPlayback::NextChapter1Click);
    dvdCommand("PreviousChapter1", &DvdPlayback::PreviousChapter1Click);
    dvdCommand("FastForward1", &DvdPlayback::FastForward1Click);
    dvdCommand("Rewind1", &DvdPlayback::Rewind1Click);
    dvdCommand("SaveBookmark1", &DvdPlayback::SaveBookmark1Click);
    dvdCommand("RestoreBookmark1", &DvdPlayback::RestoreBookmark1Click);
}

bool PlayerCore::FilterCleanup(SourceMode target) {
    if (m_source.mode() == SourceMode::Fm)
        m_fm->radio().hideBar();
    return m_cleanup->FilterCleanup(target);
}

// --- State ----------------------------------------------------------------------------------

QString PlayerCore::statusPanel(int panel) const {
    return panel >= 0 && panel < int(m_statusPanels.size()) ? m_statusPanels[panel] : QString();
}

void PlayerCore::setStatusPanel(int panel, const QString &text) {
    if (panel < 0 || panel >= int(m_statusPanels.size()))
        return;
    m_statusPanels[panel] = text;
    emit statusPanelChanged(panel, text);
}

void PlayerCore::setRenderer(VideoRendererKind renderer) {
    m_renderer = renderer;
    setStatusPanel(3, renderer == VideoRendererKind::Vmr9 ? QStringLiteral("VMR9")
                                                          : QStringLiteral("Overlay"));
    emit rendererChanged(renderer);
}

void PlayerCore::setFileVolume(int volume) {
    volume = std::clamp(volume, 0, int(FilterGraph::MaxVolume));
    m_graph->setVolume(volume);
    if (volume == m_fileVolume)
        return;
    m_fileVolume = volume;
    emit fileVolumeChanged(volume);
}

void PlayerCore::setTvVolume(int volume) {
    volume = std::clamp(volume, 0, 65535);
    if (volume == m_tvVolume)
        return;
    m_tvVolume = volume;
    m_tv->applyVolume(volume);
    m_mixer->setVolume(volume); // the Audio Setup volume follows, and with it the line
    emit tvVolumeChanged(volume);
}

QString PlayerCore::currentFile() const {
    return m_filePlayback->CurrentFile();
}

// --- Opening files ----------------------------------------------------------------------------

void PlayerCore::afterSilence(bool silence, const std::function<void()> &next) {
    if (!silence) {
        next();
        return;
    }
    // The card's line is silenced and given a moment to fall quiet before the switch.
    m_mixer->MuteForSwitch(true);
    QTimer::singleShot(100, this, next);
}

void PlayerCore::applyFirstFile(const QString &path, bool custom) {
    m_graph->setMode(GraphMode::Normal);
    m_playlist.select(0);
    CurrentIndex = 0;
    if (custom)
        PlayFile2(path);
    else
        PlayFile(path);
    if (CurrentIndex < m_playlist.lastIndex())
        m_commands.setEnabled(QStringLiteral("SpeedButton7"), true);
}

void PlayerCore::appendAndPlay(const QString &path) {
    emit layoutRequested(false);
    m_playlist.append(path);
    const int index = m_playlist.lastIndex();
    m_playlist.select(index);
    PlayFile(path);
    CurrentIndex = index;
}

void PlayerCore::Open1Click(bool custom) {
    FileDialogOptions options;
    options.title = QStringLiteral("Open Video File");
    options.filter = mediaFileFilter();
    m_services.dialogs->openFileNames(
        m_dialogOwner, options,
        [this, custom, guard = QPointer<PlayerCore>(this)](const QStringList &files) {
            if (!guard)
                return;
            if (files.isEmpty()) {
                if (CurrentIndex < m_playlist.lastIndex())
                    m_commands.setEnabled(QStringLiteral("SpeedButton7"), true);
                return;
            }
            m_playlist.clear();
            for (const QString &file : dialogOrder(files))
                m_playlist.append(file);
            const QString first = m_playlist.path(0);
            afterSilence(GetTV() && m_options.enhancedAudio(), [this, first, custom] {
                emit layoutRequested(false);
                applyFirstFile(first, custom);
            });
        });
}

void PlayerCore::Expert1Click() {
    if (m_audioRendererIndex < 0) {
        m_services.dialogs->showMessage(QStringLiteral("Please select an audio renderer..."));
        return;
    }
    Open1Click(true);
}

void PlayerCore::PlayFile(const QString &path, FilePlayback::Completion done) {
    m_filePlayback->PlayFile(path, std::move(done));
}

void PlayerCore::PlayFile2(const QString &path, FilePlayback::Completion done) {
    m_filePlayback->PlayFile2(path, std::move(done));
}

void PlayerCore::openFile(const QString &path, bool custom, std::function<void(bool)> done) {
    if (custom)
        PlayFile2(path, std::move(done));
    else
        PlayFile(path, std::move(done));
}

void PlayerCore::OnSelectFilm(const QString &path) {
    if (!QFileInfo::exists(path)) {
        m_services.dialogs->showMessage(path + QStringLiteral(" could not be located."));
        return;
    }
    afterSilence(m_graph->mode() == GraphMode::Capture && m_options.enhancedAudio(), [this, path] {
        emit layoutRequested(false);
        m_playlist.append(path);
        m_playlist.select(0);
        PlayFile(path);
        CurrentIndex = 0;
    });
}

void PlayerCore::openMediaPath(const QString &path) {
    emit layoutRequested(false);
    m_playlist.clear();
    m_playlist.append(path);
    m_playlist.select(0);
    CurrentIndex = 0;
    PlayFile(path);
    setTrackButtonsEnabled(false, false);
}

bool PlayerCore::playLastFile() {
    if (m_settings.resumeCount < 1 || LastFile.isEmpty() || !QFileInfo::exists(LastFile))
        return false;
    emit layoutRequested(false);
    m_playlist.clear();
    m_playlist.append(LastFile);
    m_playlist.select(0);
    PlayFile(LastFile);
    return true;
}

QString PlayerCore::selectedEntryPath() const {
    return m_playlist.path(m_playlist.selectedIndex());
}

// --- Playlist -----------------------------------------------------------------------------------

void PlayerCore::Add1Click() {
    if (m_playlist.isEmpty()) {
        Open1Click();
        return;
    }
    FileDialogOptions options;
    options.title = QStringLiteral("Add to Playlist");
    options.filter = mediaFileFilter();
    m_services.dialogs->openFileNames(
        m_dialogOwner, options,
        [this, guard = QPointer<PlayerCore>(this)](const QStringList &files) {
            if (!guard)
                return;
            for (auto file = files.rbegin(); file != files.rend(); ++file)
                m_playlist.append(*file);
            if (CurrentIndex > 0)
                m_commands.setEnabled(QStringLiteral("SpeedButton6"), true);
            if (CurrentIndex < m_playlist.lastIndex())
                m_commands.setEnabled(QStringLiteral("SpeedButton7"), true);
        });
}

void PlayerCore::Clear1Click() {
    m_services.dialogs->openQuestion(
        QStringLiteral("Are you sure you want to clear the playlist?"),
        [this, guard = QPointer<PlayerCore>(this)](bool yes) {
            if (!guard || !yes)
                return;
            m_graph->stop();
            m_source.setPlayState(PlayState::Stopped);
            m_graph->clearGraph();
            m_graph->setActive(false);
            m_playlist.clear();
        },
        DialogService::Icon::Information, m_dialogOwner);
}

void PlayerCore::acceptEditedPlaylist(const QStringList &lines) {
    m_playlist.clear();
    for (const QString &line : lines)
        m_playlist.append(line);
    if (m_playlist.isEmpty())
        return;
    m_playlist.select(0);
    ListBox1DblClick();
}

void PlayerCore::ListBox1DblClick() {
    const int selected = m_playlist.selectedIndex();
    if (selected < 0 || selected > m_playlist.lastIndex())
        return;
    const bool capture = m_graph->mode() == GraphMode::Capture;
    const bool silent = m_options.enhancedAudio();
    const QString path = m_playlist.path(selected);
    if (selected == CurrentIndex && capture) {
        // Back to the file that was left for a card mode, a stream or custom playback.
        afterSilence(silent, [this, path, selected] {
            m_graph->setMode(GraphMode::Normal);
            emit layoutRequested(false);
            if (m_transport->positionSaved()) {
                m_transport->returnToSavedPosition(path);
                return;
            }
            PlayFile(path);
            CurrentIndex = selected;
            setTrackButtonsForCurrent();
        });
        return;
    }
    afterSilence(capture && silent, [this, path, selected, capture, silent] {
        if (capture && silent)
            emit layoutRequested(false);
        PlayFile(path);
        CurrentIndex = selected;
        setTrackButtonsForCurrent();
    });
}

void PlayerCore::setTrackButtonsForCurrent() {
    setTrackButtonsEnabled(CurrentIndex >= 1, CurrentIndex < m_playlist.lastIndex());
}

void PlayerCore::stepTrack(int step) {
    const bool possible = step > 0 ? CurrentIndex < m_playlist.lastIndex() : CurrentIndex > 0;
    if (possible) {
        const int target = m_playlist.selectedIndex() + step;
        if (target >= 0 && target <= m_playlist.lastIndex()) {
            m_playlist.select(target);
            PlayFile(m_playlist.path(target));
            CurrentIndex = target;
        }
    }
    setTrackButtonsForCurrent();
}

void PlayerCore::SpeedButton6Click() {
    if (m_graph->mode() == GraphMode::Dvd) {
        m_commands.trigger(QStringLiteral("PreviousChapter1"));
        return;
    }
    stepTrack(-1);
}

void PlayerCore::SpeedButton7Click() {
    if (m_graph->mode() == GraphMode::Dvd) {
        m_commands.trigger(QStringLiteral("NextChapter1"));
        return;
    }
    stepTrack(1);
}

void PlayerCore::FilterGraph1GraphComplete() {
    // A broadcast's end reaches its viewers through the stream; it opens no local file.
    if (m_source.mode() == SourceMode::FromFile || m_source.mode() == SourceMode::FromDesktop)
        return;
    // A stream's end is the stream's business (also one still opening): no playlist moves on.
    if (m_source.mode() == SourceMode::Url || m_urlPlayback->isConnecting()) {
        m_urlPlayback->streamEnded();
        return;
    }
    m_graph->detachFilter(m_filters.vobsubfilter);
    const int last = m_playlist.lastIndex();
    if (CurrentIndex < last) {
        const int next = m_playlist.selectedIndex() + 1;
        if (next <= last) {
            m_playlist.select(next);
            const QString path = m_playlist.path(next);
            if (m_source.mode() == SourceMode::Custom)
                PlayFile2(path);
            else
                PlayFile(path);
            CurrentIndex = m_playlist.selectedIndex();
        }
    } else if (m_shutdownWarning && m_options.autoShutdown()) {
        // The file is rewound once the warning has gone (OK in time, or a refused power-off).
        m_shutdownWarning([this] {
            // Timers run under the warning: a scheduled task may have left the file meanwhile.
            const SourceMode mode = m_source.mode();
            if (mode != SourceMode::Normal && mode != SourceMode::Custom)
                return;
            rewindLastEntry();
            setTrackButtonsForCurrent();
        });
        return;
    } else {
        rewindLastEntry();
    }
    setTrackButtonsForCurrent();
}

void PlayerCore::rewindLastEntry() {
    // A stream that cannot rewind is left as it ended: run again, it would end again at once,
    // for ever.
    const bool rewound = m_graph->seek(0);
    if (rewound)
        m_graph->stop();
    m_source.setPlayState(PlayState::Stopped);
    resetPositionBar();
    if (rewound) {
        m_graph->run();
        m_source.setPlayState(PlayState::Playing);
        if (!m_options.repeat()) {
            m_graph->pause();
            m_source.setPlayState(PlayState::Paused);
        }
    }
}

// --- Transport, position and rate ---------------------------------------------------------------

void PlayerCore::SpeedButton1Click() {
    m_transport->play();
}

void PlayerCore::SpeedButton2Click() {
    m_transport->pause();
}

void PlayerCore::SpeedButton3Click() {
    m_urlPlayback->cancel(); // a stream still connecting is let go too
    m_transport->stop();
}

void PlayerCore::ToggleCaptureClick() {
    m_transport->toggleRelease(m_commands.isChecked(QStringLiteral("togglecapture")));
}

void PlayerCore::setPlaybackRate(double rate) {
    if (m_graph->isActive() && !m_graph->setRate(rate))
        qCDebug(lcCore) << "rate" << rate << "refused";
}

void PlayerCore::SpeedButton11Click() {
    if (m_graph->mode() == GraphMode::Dvd)
        m_commands.trigger(QStringLiteral("Rewind1"));
    else
        setPlaybackRate(0.5);
}

void PlayerCore::SpeedButton14Click() {
    if (m_graph->mode() == GraphMode::Dvd)
        SpeedButton1Click();
    else
        setPlaybackRate(1.0);
}

void PlayerCore::SpeedButton12Click() {
    if (m_graph->mode() == GraphMode::Dvd)
        m_commands.trigger(QStringLiteral("FastForward1"));
    else
        setPlaybackRate(2.0);
}

void PlayerCore::SeekFiveSeconds(bool forward) {
    if (!m_graph->isActive() || m_graph->mode() != GraphMode::Normal)
        return;
    m_playerCommands->run({QStringLiteral("seek"), forward ? 5.0 : -5.0, QStringLiteral("relative"),
                           QStringLiteral("play")});
}

void PlayerCore::seekTo(qint64 position_100ns) {
    if (m_graph->isActive())
        m_graph->seek(position_100ns);
}

void PlayerCore::showOnScreenText(const QString &text, bool makeVisible) {
    emit onScreenText(text, makeVisible);
}

void PlayerCore::setTrackButtonsEnabled(bool previous, bool next) {
    m_commands.setEnabled(QStringLiteral("SpeedButton6"), previous);
    m_commands.setEnabled(QStringLiteral("SpeedButton7"), next);
    emit trackButtonsChanged(previous, next);
}

void PlayerCore::setTransportItemsEnabled(bool enabled) {
    for (const char *id : {"Play1", "Pause1", "Stop1", "ColorControl1"})
        m_commands.setEnabled(QString::fromLatin1(id), enabled);
}

void PlayerCore::reenterMode(SourceMode mode) {
    switch (mode) {
    case SourceMode::Tv:
        m_tv->Capture1Click();
        break;
    case SourceMode::Fm:
        m_fm->Radio1Click();
        break;
    case SourceMode::FromDesktop:
        m_broadcaster->FromDesktop1Click();
        break;
    case SourceMode::BcastPrev:
    case SourceMode::BcastNoPrev:
        m_tvBroadcast->Broadcast1Click();
        break;
    default:
        break;
    }
}

// --- FilePlaybackHost ---------------------------------------------------------------------------

void PlayerCore::showFileControls() {
    m_commands.setVisible(QStringLiteral("DVDControls1"), false);
    emit fileControlsRequested();
}

void PlayerCore::applyFileVolume() {
    // On a first run nothing was remembered: full volume.
    if (m_firstRun)
        m_settings.fileVolume = FilterGraph::MaxVolume;
    setFileVolume(m_settings.fileVolume);
}

void PlayerCore::afterFileStarted(const QString &path) {
    refreshImageSettings();
    setStatusText(QFileInfo(path).fileName());
    emit fileStarted(path);
}

void PlayerCore::showLogoForSingleStream() {
    if (!m_options.showLogo())
        return;
    const QString file = currentFile();
    const quint64 open = m_filePlayback->openGeneration();
    // Asking GStreamer about the file may take seconds: off the UI thread, and the answer only
    // counts while the same open still plays.
    runOnWorker(
        this, [file] { return HasSingleStream(file); },
        [this, file, open](bool single) {
            const SourceMode mode = m_source.mode();
            if (single && open == m_filePlayback->openGeneration() && file == currentFile() &&
                (mode == SourceMode::Normal || mode == SourceMode::Custom) && m_options.showLogo())
                emit logoRequested();
        });
}

bool PlayerCore::offerAutoResume() const {
    return m_options.offerAutoResume();
}

bool PlayerCore::positionSaved() const {
    return m_transport->positionSaved();
}

void PlayerCore::askResume(std::function<void(ResumeAnswer)> answered) {
    // Without a window to ask, the stored position is taken.
    if (m_resumeQuestion)
        m_resumeQuestion(std::move(answered));
    else
        answered(ResumeAnswer::Resume);
}

bool PlayerCore::overlayRendererChosen() const {
    return m_commands.isChecked(QStringLiteral("Overlay1"));
}

void PlayerCore::loadSubtitleWithRetry(const QString &path, std::function<void()> done) {
    // A file we cannot take is the file's fault, not a missing component's: say which.
    const QString refusal = checkTextFile(path, kSubtitleLimits);
    if (!refusal.isEmpty() || !isSubtitleFile(path)) {
        m_services.dialogs->showMessage(
            refusal.isEmpty() ? QStringLiteral("%1 is not a subtitle file ZUV Player can read.")
                                    .arg(QFileInfo(path).fileName())
                              : textFileRefusedMessage(path, refusal),
            DialogService::Icon::Warning);
        return done();
    }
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
        const QString release = QStringLiteral("togglecapture");
        m_commands.setChecked(release, true);
        ToggleCaptureClick();
        m_graph->attachFilter(m_filters.vobsubfilter);
        m_commands.setChecked(release, false);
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

// --- Subtitles ----------------------------------------------------------------------------------

void PlayerCore::ShowSubtitle1Click() {
    if (!m_filePlayback->setSubtitlesVisible(true))
        m_services.dialogs->showMessage(kSubtitleUtilityMissing);
}

void PlayerCore::HideSubtitle1Click() {
    if (!m_filePlayback->setSubtitlesVisible(false))
        m_services.dialogs->showMessage(kComponentsMissing);
}

void PlayerCore::BrowseforSubtitle1Click() {
    FileDialogOptions options;
    options.title = QStringLiteral("Browse For Subtitle");
    options.filter = QStringLiteral("Subtitle Files|*.sub;*.srt;*.txt|All Files|*.*;");
    options.initialFolder = currentFile().isEmpty() ? m_services.paths.programFolder()
                                                    : QFileInfo(currentFile()).absolutePath();
    m_services.dialogs->openFileName(
        m_dialogOwner, options, [this, guard = QPointer<PlayerCore>(this)](const QString &chosen) {
            if (guard && !chosen.isEmpty())
                loadSubtitleWithRetry(chosen, [] {});
        });
}

// --- Streams and discs --------------------------------------------------------------------------

void PlayerCore::PlayUrl(const QString &url) {
    m_requestedUrl = url; // the dialog's address, remembered once it plays
    m_urlPlayback->PlayUrl(url);
}

void PlayerCore::DVD1Click() {
    if (m_renderer == VideoRendererKind::Vmr9) {
        m_services.dialogs->showMessage(
            QStringLiteral("DVD Playback is not supported in VMR9 mode."));
        return;
    }
    FileDialogOptions options;
    options.title = QStringLiteral("Open DVD");
    options.filter = QStringLiteral("VIDEO_TS.IFO|VIDEO_TS.IFO|IFO Files|*.IFO");
    m_services.dialogs->openFileName(
        m_dialogOwner, options, [this, guard = QPointer<PlayerCore>(this)](const QString &path) {
            if (!guard || path.isEmpty())
                return;
            emit layoutRequested(false);
            PlayDVD(path);
        });
}

void PlayerCore::PlayDVD(const QString &path) {
    m_dvdPlayback->PlayDVD(path);
}

// --- Audio renderers ----------------------------------------------------------------------------

void PlayerCore::enumerateAudioRenderers() {
    m_audioRenderers = zuv::enumerateAudioRenderers(m_devices->simulatedDevices());
}

void PlayerCore::OnSelectDevice3(int index) {
    if (index < 0 || index >= m_audioRenderers.size())
        return;
    m_audioRendererIndex = index;
    m_settings.audioRendererChosen = index;
    m_settings.audioRendererItem = index;
    bindChosenAudioRenderer();
    if (m_source.mode() == SourceMode::Custom && m_graph->isActive()) {
        m_commands.setChecked(QStringLiteral("togglecapture"), true);
        ToggleCaptureClick();
        m_commands.setChecked(QStringLiteral("togglecapture"), false);
        ToggleCaptureClick();
    }
}

void PlayerCore::bindChosenAudioRenderer() {
    if (m_audioRendererIndex < 0 || m_audioRendererIndex >= m_audioRenderers.size())
        return;
    const AudioRendererDevice &device = m_audioRenderers.at(m_audioRendererIndex);
    m_filters.AudioRender->bind(device.description, device.name);
}

// --- ModeHost -----------------------------------------------------------------------------------

void PlayerCore::TVComponents(bool tv) {
    emit tvComponentsRequested(tv);
}

void PlayerCore::noteFileVolume() {
    m_settings.fileVolume = m_fileVolume;
}

void PlayerCore::restoreDefaultBassTreble() {
    m_mixer->RestoreDefaultBassTreble();
}

void PlayerCore::clearStatusPanel(int panel) {
    setStatusPanel(panel, QString());
}

bool PlayerCore::applyDeinterlaceChecked() const {
    return m_options.applyDeinterlace();
}

void PlayerCore::setDeviceLists(DeviceLists lists) {
    m_devices->setCaptureDevices(std::move(lists.video), std::move(lists.audio));
    m_audioRenderers = std::move(lists.renderers);
}

// --- Settings -----------------------------------------------------------------------------------

namespace {

// The stored options; Stay On Top is applied by its own start-up step.
struct StoredOption {
    PlayerOptions::Id option;
    bool Settings::*value;
    bool appliedAtStart;
};

const StoredOption kStoredOptions[] = {
    {PlayerOptions::OfferAutoResume, &Settings::offerAutoResume, true},
    {PlayerOptions::AutoResume, &Settings::autoResume, true},
    {PlayerOptions::RememberMode, &Settings::rememberMode, true},
    {PlayerOptions::CompactMode, &Settings::compactMode, true},
    {PlayerOptions::EnhancedAudio, &Settings::silentChannelChange, true},
    {PlayerOptions::CheckUpdatesAtStart, &Settings::checkUpdatesAtStartup, true},
    {PlayerOptions::AutoDownloadUpdates, &Settings::autoDownloadUpdates, true},
    {PlayerOptions::ShowLogo, &Settings::showLogo, true},
    {PlayerOptions::StayOnTop, &Settings::stayOnTop, false},
    {PlayerOptions::RememberWindowPosition, &Settings::rememberWindowPosition, true},
    {PlayerOptions::AutoFullScreen, &Settings::autoFullScreenStart, true},
    {PlayerOptions::OsdChannelNames, &Settings::osdChannelNames, true},
    {PlayerOptions::FadeIn, &Settings::fadeIn, true},
    {PlayerOptions::ApplyDeinterlace, &Settings::applyDeinterlace, true},
};

// The menus' radio choices of time display, renderer and aspect ratio, held by their check
// marks; the renderer and the aspect ratio are applied by their own start-up steps.
struct StoredChoice {
    const char *command;
    bool Settings::*value;
    bool appliedAtStart;
};

const StoredChoice kStoredChoices[] = {
    {"Remaining1", &Settings::timeRemaining, true},
    {"Elapsed1", &Settings::timeElapsed, true},
    {"Overlay1", &Settings::rendererOverlay, false},
    {"VMR1", &Settings::rendererVmr9, false},
    {"Stretched1", &Settings::aspectStretched, false},
    {"LetterBox1", &Settings::aspectLetterBox, false},
    {"Crop1", &Settings::aspectCrop, false},
};

} // namespace

void PlayerCore::applySettingsToCommands() {
    for (const StoredChoice &item : kStoredChoices)
        if (item.appliedAtStart)
            m_commands.setChecked(QString::fromLatin1(item.command), m_settings.*item.value);
    for (const StoredOption &item : kStoredOptions)
        if (item.appliedAtStart)
            m_options.setValue(item.option, m_settings.*item.value);
    loadSoundSettings(m_settings, *m_mixer, m_fm->radio());
}

void PlayerCore::collectSettingsFromCommands() {
    for (const StoredChoice &item : kStoredChoices)
        m_settings.*item.value = m_commands.isChecked(QString::fromLatin1(item.command));
    for (const StoredOption &item : kStoredOptions)
        m_settings.*item.value = m_options.value(item.option);
    m_settings.sourceMode = sourceModeText(m_source.mode());
    m_settings.lastTvChannel = m_tv->lastTvChannel();
    m_settings.frequencyCorrection = m_tv->channels().frequencyFix();
    collectSoundSettings(m_settings, *m_mixer, m_fm->radio(), m_source.mode() == SourceMode::Fm);
    const SourceMode mode = m_source.mode();
    if (mode == SourceMode::Normal || mode == SourceMode::Custom || mode == SourceMode::Url ||
        mode == SourceMode::FromFile)
        m_settings.fileVolume = m_fileVolume;
}

// --- Start and end of a session ---------------------------------------------------------------

void PlayerCore::StartStuff(std::function<void()> finished) {
    const auto done = [finished = std::move(finished)] {
        if (finished)
            finished();
    };
    const StartCommand command = parseStartArguments(m_arguments);
    switch (command.kind) {
    case StartCommand::Kind::Help:
        m_services.dialogs->showMessage(commandLineHelpText());
        break;
    case StartCommand::Kind::Tv:
    case StartCommand::Kind::Broadcast:
        // Every TV start of the run tunes the channel named here.
        StartupChannelName = command.channelName;
        runStartCommand(command.kind == StartCommand::Kind::Tv
                            ? QVariantList{QStringLiteral("mode"), QStringLiteral("tv")}
                            : QVariantList{QStringLiteral("broadcast"), QStringLiteral("tv")});
        break;
    case StartCommand::Kind::File:
        // A network address plays as the Open From URL dialog plays it; file playback would
        // take it for a file.
        runStartCommand(isStreamAddress(command.fileName)
                            ? QVariantList{QStringLiteral("loadfile"), command.fileName}
                            : QVariantList{QStringLiteral("loadfile"), m_arguments.value(0),
                                           QStringLiteral("append-play")});
        break;
    case StartCommand::Kind::None: {
        const AutorunOptions autorun =
            readAutorun(m_services.paths.programFile(QStringLiteral("autorun.inf")));
        if (!autorun.refusal.isEmpty())
            m_services.dialogs->showMessage(
                textFileRefusedMessage(QStringLiteral("autorun.inf"), autorun.refusal),
                DialogService::Icon::Warning);
        AutorunFile = autorun.file;
        if (autorun.startFullScreen)
            emit fullScreenRequested();
        const auto openAutorunFile = [this, done] {
            if (isStreamAddress(AutorunFile))
                runStartCommand({QStringLiteral("loadfile"), AutorunFile.trimmed()});
            else if (!AutorunFile.isEmpty())
                runStartCommand({QStringLiteral("loadfile"),
                                 m_services.paths.programFile(AutorunFile),
                                 QStringLiteral("append-play")});
            done();
        };
        if (autorun.installFilters) {
            // The components installer runs first; the file opens a moment after it ends.
            WinExecThen(
                m_services.paths.programFile(QStringLiteral("zuvcomp")), 10000, this,
                [this, openAutorunFile](int) { QTimer::singleShot(1000, this, openAutorunFile); });
            return;
        }
        openAutorunFile();
        return;
    }
    }
    done();
}

void PlayerCore::runStartCommand(const QVariantList &words) {
    const PlayerCommands::Result result =
        m_playerCommands->run(words, PlayerCommands::Origin::Program);
    if (!result.ok())
        m_log.add(QStringLiteral("start-up: ") + result.error);
}

QString PlayerCore::trayHintPrefix() const {
    return QStringLiteral("ZUV Player ") + QString::fromLatin1(kProgramVersion);
}

QString PlayerCore::trayHint() {
    QString hint = trayHintPrefix() + QStringLiteral(" - ") + statusPanel(0);
    const SourceMode mode = m_source.mode();
    if (mode == SourceMode::BcastPrev || mode == SourceMode::BcastNoPrev ||
        mode == SourceMode::FromFile || mode == SourceMode::FromDesktop) {
        setStatusPanel(2, QStringLiteral("Cons: ") + m_broadcaster->ConnectedClientCount());
        hint += QStringLiteral(" - ") + statusPanel(2);
    }
    return hint;
}

void PlayerCore::endSession() {
    const QString autoTuneKey =
        QStringLiteral("Software\\Microsoft\\TV System Services\\TVAutoTune\\TS0-1\\");
    for (int i = 0; i <= m_tv->channels().ChannelOverrideCount(); ++i)
        DeleteRegValue(*m_services.registry, Hive::LocalMachine, autoTuneKey + QString::number(i));
    QString presetsError;
    if (!m_broadcastPresets.close(&presetsError))
        m_log.add(QStringLiteral("broadcast presets: ") + presetsError);
    m_log.add(QStringLiteral("releasing used memory by ZUV Player"));
    m_log.add(QStringLiteral("thank you for debugging help"));
    m_log.add(QStringLiteral("please send dev.txt to the ZUV Player support address"));
    m_log.add(QStringLiteral("session terminated, over and out!"));
    m_log.add(DebugLog::rule());
    m_log.add(QStringLiteral(" "));
    if (m_options.debuggingMode())
        m_log.appendTo(m_services.paths.programFile(QStringLiteral("dev.txt")));
}

// --- Exit ---------------------------------------------------------------------------------------

void PlayerCore::recordResumePosition() {
    const SourceMode mode = m_source.mode();
    if ((mode != SourceMode::Normal && mode != SourceMode::Custom) || !m_graph->isActive())
        return;
    m_graph->pause();
    m_source.setPlayState(PlayState::Paused);
    ResumeList resume(*m_services.registry, m_settings.resumeCount);
    if (resume.record(currentFile(), m_graph->currentPosition_100ns(),
                      m_graph->stopPosition_100ns()))
        m_settings.resumeCount = resume.count();
}

} // namespace zuv
