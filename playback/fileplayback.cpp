#include "playback/fileplayback.h"

#include "model/modefilters.h"
#include "model/modeswitch.h"
#include "model/sourcemode.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"
#include "playback/resumelist.h"
#include "playback/subtitles.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPlayback, "zuv.playback")

namespace zuv {

namespace {

const QString kUnknownError =
    QStringLiteral("An unknown error has occured while trying to play the file...");

qint64 storedPosition(const QString &text) {
    bool ok = false;
    const qint64 position = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw PlaybackError(
            QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return position;
}

} // namespace

FilePlayback::FilePlayback(SourceState &state, FilterGraph &graph, ModeSwitch &cleanup,
                           const ModeFilters &filters, DialogService &dialogs,
                           RegistryStore &registry, FilePlaybackHost &host)
    : m_state(state), m_graph(graph), m_cleanup(cleanup), m_filters(filters), m_dialogs(dialogs),
      m_registry(registry), m_host(host) {}

bool FilePlayback::runWithAttempts() {
    for (int attempt = 0; attempt < kRunAttempts; ++attempt) {
        if (m_graph.run())
            return true;
        qCInfo(lcPlayback) << "run attempt" << attempt + 1 << "failed";
    }
    m_dialogs.showMessage(QStringLiteral("An error occured while trying to play the file..."));
    m_cleanup.FilterCleanup(SourceMode::None);
    return false;
}

bool FilePlayback::PlayFile(const QString &path) {
    const quint64 generation = ++m_generation;
    try {
        m_host.showFileControls();
        m_cleanup.FilterCleanup(SourceMode::Normal);
        m_currentFile = path;
        m_plan = {};
        m_host.setStatusText(QStringLiteral("Opening file..."));
        QString error;
        if (!m_graph.renderFile(path, &error)) {
            qCWarning(lcPlayback) << "cannot open" << path << error;
            m_dialogs.showMessage(QStringLiteral("Unable to open specified file..."));
            return false;
        }
        m_state.setMode(SourceMode::Normal);
        m_host.applyFileVolume();
        m_host.delay(250);
        if (stale(generation))
            return false;
        if (!runWithAttempts())
            return false;
        m_state.setPlayState(PlayState::Playing);
        m_host.delay(250);
        if (stale(generation))
            return false;
        m_host.afterFileStarted(path);
        resumeCheck(generation);
        if (stale(generation))
            return false;
        m_host.showLogoForSingleStream();
    } catch (const std::exception &e) {
        qCWarning(lcPlayback) << "playing" << path << "failed:" << e.what();
        m_dialogs.showMessage(kUnknownError);
        return false;
    }
    return true;
}

bool FilePlayback::PlayFile2(const QString &path) {
    const quint64 generation = ++m_generation;
    try {
        m_host.stopPlayback();
        m_host.showFileControls();
        m_cleanup.FilterCleanup(SourceMode::Custom);
        m_currentFile = path;
        m_host.setStatusText(QStringLiteral("Opening file..."));
        m_host.bindChosenAudioRenderer();

        const QFileInfo file(path);
        if (!file.isFile() || !file.isReadable()) {
            m_dialogs.showMessage(QStringLiteral("Error opening specified file..."));
            m_cleanup.FilterCleanup(SourceMode::None);
            return false;
        }
        m_plan = {};
        m_plan.file = path;
        m_plan.deinterlace = m_host.applyDeinterlaceChecked();
        m_plan.overlayRenderer = m_host.overlayRendererChosen();
        m_plan.deinterlacer =
            m_filters.Deinterlace ? m_filters.Deinterlace->description() : QString();
        m_plan.audioRenderer =
            m_filters.AudioRender ? m_filters.AudioRender->description() : QString();
        QString error;
        if (!renderCustomGraph(m_graph, m_plan, &error)) {
            qCWarning(lcPlayback) << "cannot render" << path << error;
            m_plan = {};
            m_dialogs.showMessage(QStringLiteral("An error has occurred while rendering..."));
            m_cleanup.FilterCleanup(SourceMode::None);
            return false;
        }
        m_state.setMode(SourceMode::Custom);
        m_host.applyFileVolume();
        if (!runWithAttempts())
            return false;
        m_state.setPlayState(PlayState::Playing);
        m_host.afterFileStarted(path);
        resumeCheck(generation);
        if (stale(generation))
            return false;
        for (const QString &subtitle : ownSubtitleNames(path)) {
            if (QFileInfo::exists(subtitle))
                m_host.loadSubtitleWithRetry(subtitle);
            if (stale(generation))
                return false;
        }
        m_host.showLogoForSingleStream();
    } catch (const std::exception &e) {
        qCWarning(lcPlayback) << "custom playing" << path << "failed:" << e.what();
        m_dialogs.showMessage(QString::fromStdString(e.what()), DialogService::Icon::Error);
        return false;
    }
    return true;
}

void FilePlayback::resumeCheck(quint64 generation) {
    const int count = m_host.resumeCount();
    if (!m_host.offerAutoResume() || m_host.positionSaved() || count < 1)
        return;
    const ResumeList resume(m_registry, count);
    for (int entry = 1; entry <= count; ++entry) {
        if (!resume.matches(entry, m_currentFile))
            continue;
        m_graph.pause();
        m_state.setPlayState(PlayState::Paused);
        m_host.delay(250);
        if (stale(generation))
            return;
        const QString position = resume.position(entry);
        const FilePlaybackHost::ResumeAnswer answer = m_host.askResume();
        if (stale(generation) || answer == FilePlaybackHost::ResumeAnswer::Abandoned)
            return;
        if (answer == FilePlaybackHost::ResumeAnswer::Resume) {
            m_graph.seek(storedPosition(position));
            m_graph.run();
            m_state.setPlayState(PlayState::Playing);
            return;
        }
        m_graph.run();
        m_state.setPlayState(PlayState::Playing);
    }
}

bool FilePlayback::customGraphCurrent() const {
    return m_state.mode() == SourceMode::Custom && m_graph.isActive() && !m_plan.file.isEmpty() &&
           m_filters.vobsubfilter && m_graph.isAttached(m_filters.vobsubfilter);
}

bool FilePlayback::rebuildCustomGraph() {
    const qint64 position = m_graph.currentPosition_100ns();
    const GraphState state = m_graph.state();
    const int volume = m_graph.volume();
    QString error;
    if (!renderCustomGraph(m_graph, m_plan, &error)) {
        qCWarning(lcPlayback) << "subtitles: rebuilding failed:" << error;
        return false;
    }
    m_graph.setVolume(volume);
    m_graph.seek(position);
    if (state == GraphState::Running)
        m_graph.run();
    else if (state == GraphState::Paused)
        m_graph.pause();
    return true;
}

bool FilePlayback::setSubtitlesVisible(bool visible) {
    if (!m_graph.isActive())
        return false;
    if (customGraphCurrent()) {
        m_plan.subtitlesHidden = !visible;
        setOverlayVisible(m_graph, visible);
        return true;
    }
    return autosubtitles::setVisible(m_graph, visible);
}

bool FilePlayback::loadSubtitle(const QString &path) {
    if (!m_graph.isActive())
        return false;
    if (customGraphCurrent()) {
        if (!isSubtitleFile(path))
            return false;
        const QString previous = m_plan.subtitleFile;
        m_plan.subtitleFile = path;
        // Without the overlay in the picture's path the filter keeps the file and draws nothing.
        if (!m_plan.carriesSubtitles() || rebuildCustomGraph())
            return true;
        m_plan.subtitleFile = previous;
        rebuildCustomGraph();
        return false;
    }
    return autosubtitles::load(m_graph, path);
}

} // namespace zuv
