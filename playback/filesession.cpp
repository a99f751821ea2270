#include "playback/filesession.h"

#include "model/debuglog.h"
#include "model/modefilters.h"
#include "model/sourcemode.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/textfile.h"
#include "playback/audiorenderers.h"
#include "playback/resumelist.h"
#include "playback/subtitles.h"
#include "playback/urlplayback.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace zuv {

namespace {

const QString kSubtitleUtilityMissing =
    QStringLiteral("Could not find Direct VobSub interface... Please download and run ZUV Player "
                   "SubTitle Installation Utility. Refer to the Help menu for the link.");
const QString kComponentsMissing =
    QStringLiteral("Could not find Direct VobSub interface... Please download and run ZUV Player "
                   "Components Installer. Refer to the Help menu for the link.");

using Option = FileSessionHost::Option;

} // namespace

QString mediaFileFilter() {
    return QStringLiteral(
        "Media Files|*.AVI;*.MPG;*.MPEG;*.ASF;*.WMV;*.MP3;*.WAV;*.WMA;*.OGG;*.OGM;*.DIVX;*.MKV|"
        "All Files|*.*|AVI Files|*.AVI|ASF Files|*.ASF|WMV Files|*.WMV|Audio Files|*.MP3;*.WAV;"
        "*.OGG;*.CDA;");
}

FileSession::FileSession(Parts parts, FileSessionHost &host, QObject *parent)
    : QObject(parent), m_parts(std::move(parts)), m_host(host) {
    FilePlaybackHost &fileHost = *this;
    m_playback = std::make_unique<FilePlayback>(m_parts.state, m_parts.graph, m_parts.cleanup,
                                                m_parts.filters, m_parts.dialogs, m_parts.registry,
                                                fileHost);
}

FileSession::~FileSession() = default;

bool FileSession::offerAutoResume() const {
    return m_host.option(Option::OfferAutoResume);
}

bool FileSession::applyDeinterlaceChecked() const {
    return m_host.option(Option::ApplyDeinterlace);
}

bool FileSession::overlayRendererChosen() const {
    return m_host.option(Option::OverlayRenderer);
}

void FileSession::bindChosenAudioRenderer() {
    m_parts.renderers.bindChosen();
}

void FileSession::afterFileStarted(const QString &path) {
    m_host.afterFileStarted(path);
    emit fileStarted(path);
}

void FileSession::askResume(std::function<void(ResumeAnswer)> answered) {
    // Without a window to ask, the stored position is taken.
    if (m_resumeQuestion)
        m_resumeQuestion(std::move(answered));
    else
        answered(ResumeAnswer::Resume);
}

void FileSession::afterSilence(bool silence, const std::function<void()> &next) {
    if (!silence) {
        next();
        return;
    }
    // The card's line is silenced and given a moment to fall quiet before the switch.
    m_host.silenceCardLine();
    QTimer::singleShot(100, this, next);
}

void FileSession::applyFirstFile(const QString &path, bool custom) {
    m_parts.graph.setMode(GraphMode::Normal);
    m_playlist.select(0);
    CurrentIndex = 0;
    if (custom)
        PlayFile2(path);
    else
        PlayFile(path);
    if (CurrentIndex < m_playlist.lastIndex())
        m_host.enableTrackItem(true);
}

void FileSession::appendAndPlay(const QString &path) {
    m_host.fileLayout();
    m_playlist.append(path);
    const int index = m_playlist.lastIndex();
    m_playlist.select(index);
    PlayFile(path);
    CurrentIndex = index;
}

void FileSession::Open1Click(bool custom) {
    FileDialogOptions options;
    options.title = QStringLiteral("Open Video File");
    options.filter = mediaFileFilter();
    m_parts.dialogs.openFileNames(
        m_host.dialogOwner(), options,
        [this, custom, guard = QPointer<FileSession>(this)](const QStringList &files) {
            if (!guard)
                return;
            if (files.isEmpty()) {
                if (CurrentIndex < m_playlist.lastIndex())
                    m_host.enableTrackItem(true);
                return;
            }
            m_playlist.clear();
            for (const QString &file : dialogOrder(files))
                m_playlist.append(file);
            const QString first = m_playlist.path(0);
            afterSilence(m_parts.state.GetTV() && m_host.option(Option::EnhancedAudio),
                         [this, first, custom] {
                             m_host.fileLayout();
                             applyFirstFile(first, custom);
                         });
        });
}

void FileSession::Expert1Click() {
    if (m_parts.renderers.chosenIndex() < 0) {
        m_parts.dialogs.showMessage(QStringLiteral("Please select an audio renderer..."));
        return;
    }
    Open1Click(true);
}

void FileSession::PlayFile(const QString &path, FilePlayback::Completion done) {
    m_playback->PlayFile(path, std::move(done));
}

void FileSession::PlayFile2(const QString &path, FilePlayback::Completion done) {
    m_playback->PlayFile2(path, std::move(done));
}

void FileSession::openFile(const QString &path, bool custom, std::function<void(bool)> done) {
    if (custom)
        PlayFile2(path, std::move(done));
    else
        PlayFile(path, std::move(done));
}

void FileSession::OnSelectFilm(const QString &path) {
    if (!QFileInfo::exists(path)) {
        m_parts.dialogs.showMessage(path + QStringLiteral(" could not be located."));
        return;
    }
    afterSilence(m_parts.graph.mode() == GraphMode::Capture && m_host.option(Option::EnhancedAudio),
                 [this, path] {
                     m_host.fileLayout();
                     m_playlist.append(path);
                     m_playlist.select(0);
                     PlayFile(path);
                     CurrentIndex = 0;
                 });
}

void FileSession::openMediaPath(const QString &path) {
    m_host.fileLayout();
    m_playlist.clear();
    m_playlist.append(path);
    m_playlist.select(0);
    CurrentIndex = 0;
    PlayFile(path);
    m_host.setTrackButtons(false, false);
}

bool FileSession::playLastFile() {
    if (m_host.resumeCount() < 1 || LastFile.isEmpty() || !QFileInfo::exists(LastFile))
        return false;
    m_host.fileLayout();
    m_playlist.clear();
    m_playlist.append(LastFile);
    m_playlist.select(0);
    PlayFile(LastFile);
    return true;
}

QString FileSession::selectedEntryPath() const {
    return m_playlist.path(m_playlist.selectedIndex());
}

// --- Playlist -----------------------------------------------------------------------------------

void FileSession::Add1Click() {
    if (m_playlist.isEmpty()) {
        Open1Click();
        return;
    }
    FileDialogOptions options;
    options.title = QStringLiteral("Add to Playlist");
    options.filter = mediaFileFilter();
    m_parts.dialogs.openFileNames(
        m_host.dialogOwner(), options,
        [this, guard = QPointer<FileSession>(this)](const QStringList &files) {
            if (!guard)
                return;
            for (auto file = files.rbegin(); file != files.rend(); ++file)
                m_playlist.append(*file);
            if (CurrentIndex > 0)
                m_host.enableTrackItem(false);
            if (CurrentIndex < m_playlist.lastIndex())
                m_host.enableTrackItem(true);
        });
}

void FileSession::Clear1Click() {
    m_parts.dialogs.openQuestion(
        QStringLiteral("Are you sure you want to clear the playlist?"),
        [this, guard = QPointer<FileSession>(this)](bool yes) {
            if (!guard || !yes)
                return;
            m_parts.graph.stop();
            m_parts.state.setPlayState(PlayState::Stopped);
            m_parts.graph.clearGraph();
            m_parts.graph.setActive(false);
            m_playlist.clear();
        },
        DialogService::Icon::Information, m_host.dialogOwner());
}

void FileSession::acceptEditedPlaylist(const QStringList &lines) {
    m_playlist.clear();
    for (const QString &line : lines)
        m_playlist.append(line);
    if (m_playlist.isEmpty())
        return;
    m_playlist.select(0);
    ListBox1DblClick();
}

void FileSession::ListBox1DblClick() {
    const int selected = m_playlist.selectedIndex();
    if (selected < 0 || selected > m_playlist.lastIndex())
        return;
    const bool capture = m_parts.graph.mode() == GraphMode::Capture;
    const bool silent = m_host.option(Option::EnhancedAudio);
    const QString path = m_playlist.path(selected);
    if (selected == CurrentIndex && capture) {
        // Back to the file that was left for a card mode, a stream or custom playback.
        afterSilence(silent, [this, path, selected] {
            m_parts.graph.setMode(GraphMode::Normal);
            m_host.fileLayout();
            if (m_host.positionSaved()) {
                m_host.returnToSavedPosition(path);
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
            m_host.fileLayout();
        PlayFile(path);
        CurrentIndex = selected;
        setTrackButtonsForCurrent();
    });
}

void FileSession::setTrackButtonsForCurrent() {
    m_host.setTrackButtons(CurrentIndex >= 1, CurrentIndex < m_playlist.lastIndex());
}

void FileSession::stepTrack(int step) {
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

void FileSession::SpeedButton6Click() {
    if (m_parts.graph.mode() == GraphMode::Dvd) {
        m_host.runCommand(QStringLiteral("PreviousChapter1"));
        return;
    }
    stepTrack(-1);
}

void FileSession::SpeedButton7Click() {
    if (m_parts.graph.mode() == GraphMode::Dvd) {
        m_host.runCommand(QStringLiteral("NextChapter1"));
        return;
    }
    stepTrack(1);
}

void FileSession::FilterGraph1GraphComplete() {
    // A broadcast's end reaches its viewers through the stream; it opens no local file.
    if (m_parts.state.mode() == SourceMode::FromFile ||
        m_parts.state.mode() == SourceMode::FromDesktop)
        return;
    // A stream's end is the stream's business (also one still opening): no playlist moves on.
    if (m_parts.state.mode() == SourceMode::Url || m_parts.url.isConnecting()) {
        m_parts.url.streamEnded();
        return;
    }
    m_parts.graph.detachFilter(m_parts.filters.vobsubfilter);
    const int last = m_playlist.lastIndex();
    if (CurrentIndex < last) {
        const int next = m_playlist.selectedIndex() + 1;
        if (next <= last) {
            m_playlist.select(next);
            const QString path = m_playlist.path(next);
            if (m_parts.state.mode() == SourceMode::Custom)
                PlayFile2(path);
            else
                PlayFile(path);
            CurrentIndex = m_playlist.selectedIndex();
        }
    } else if (m_shutdownWarning && m_host.option(Option::AutoShutdown)) {
        // The file is rewound once the warning has gone (OK in time, or a refused power-off).
        m_shutdownWarning([this] {
            // Timers run under the warning: a scheduled task may have left the file meanwhile.
            const SourceMode mode = m_parts.state.mode();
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

void FileSession::rewindLastEntry() {
    // A stream that cannot rewind is left as it ended: run again, it would end again at once,
    // for ever.
    const bool rewound = m_parts.graph.seek(0);
    if (rewound)
        m_parts.graph.stop();
    m_parts.state.setPlayState(PlayState::Stopped);
    m_host.resetPositionBar();
    if (rewound) {
        m_parts.graph.run();
        m_parts.state.setPlayState(PlayState::Playing);
        if (!m_host.option(Option::Repeat)) {
            m_parts.graph.pause();
            m_parts.state.setPlayState(PlayState::Paused);
        }
    }
}

void FileSession::loadSubtitleWithRetry(const QString &path, std::function<void()> done) {
    // A file we cannot take is the file's fault, not a missing component's: say which.
    const QString refusal = checkTextFile(path, kSubtitleLimits);
    if (!refusal.isEmpty() || !isSubtitleFile(path)) {
        m_parts.dialogs.showMessage(
            refusal.isEmpty() ? QStringLiteral("%1 is not a subtitle file ZUV Player can read.")
                                    .arg(QFileInfo(path).fileName())
                              : textFileRefusedMessage(path, refusal),
            DialogService::Icon::Warning);
        return done();
    }
    m_playback->loadSubtitle(path, [this, path, done = std::move(done)](bool loaded) {
        if (loaded) {
            m_parts.log.add(QStringLiteral("subtitle loaded: ") + path);
            return done();
        }
        // A rebuild started by a retry loads its own subtitles once, without a retry of its own.
        if (m_subtitleRetryRunning)
            return done();
        m_subtitleRetryRunning = true;
        const quint64 before = m_playback->openGeneration();
        m_host.toggleRelease(true);
        m_parts.graph.attachFilter(m_parts.filters.vobsubfilter);
        m_host.toggleRelease(false);
        // The second attempt waits for the file that taking the graph back reopens.
        m_playback->afterOpensSince(before, [this, path, done] {
            m_subtitleRetryRunning = false;
            m_playback->loadSubtitle(path, [this, path, done](bool loadedNow) {
                if (loadedNow)
                    m_parts.log.add(QStringLiteral("subtitle loaded: ") + path);
                else
                    m_parts.dialogs.showMessage(kComponentsMissing);
                done();
            });
        });
    });
}

void FileSession::ShowSubtitle1Click() {
    if (!m_playback->setSubtitlesVisible(true))
        m_parts.dialogs.showMessage(kSubtitleUtilityMissing);
}

void FileSession::HideSubtitle1Click() {
    if (!m_playback->setSubtitlesVisible(false))
        m_parts.dialogs.showMessage(kComponentsMissing);
}

void FileSession::BrowseforSubtitle1Click() {
    FileDialogOptions options;
    options.title = QStringLiteral("Browse For Subtitle");
    options.filter = QStringLiteral("Subtitle Files|*.sub;*.srt;*.txt|All Files|*.*;");
    options.initialFolder =
        currentFile().isEmpty() ? m_parts.programFolder : QFileInfo(currentFile()).absolutePath();
    m_parts.dialogs.openFileName(
        m_host.dialogOwner(), options,
        [this, guard = QPointer<FileSession>(this)](const QString &chosen) {
            if (guard && !chosen.isEmpty())
                loadSubtitleWithRetry(chosen, [] {});
        });
}

void FileSession::recordResumePosition() {
    const SourceMode mode = m_parts.state.mode();
    if ((mode != SourceMode::Normal && mode != SourceMode::Custom) || !m_parts.graph.isActive())
        return;
    m_parts.graph.pause();
    m_parts.state.setPlayState(PlayState::Paused);
    ResumeList resume(m_parts.registry, m_host.resumeCount());
    if (resume.record(currentFile(), m_parts.graph.currentPosition_100ns(),
                      m_parts.graph.stopPosition_100ns()))
        m_host.setResumeCount(resume.count());
}

} // namespace zuv
