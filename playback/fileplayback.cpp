#include "playback/fileplayback.h"

#include "model/modefilters.h"
#include "model/modeswitch.h"
#include "model/sourcemode.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"
#include "platform/localpath.h"
#include "playback/resumelist.h"
#include "playback/subtitles.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <utility>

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
      m_registry(registry), m_host(host) {
    // The graph takes a run at once and the media may refuse it a moment later.
    QObject::connect(&m_graph, &FilterGraph::stateRefused, &m_context, [this](GraphState asked) {
        const SourceMode mode = m_state.mode();
        if (asked == GraphState::Running &&
            (mode == SourceMode::Normal || mode == SourceMode::Custom))
            runRefused();
    });
}

FilePlayback::~FilePlayback() = default;

// --- Steps ------------------------------------------------------------------------------------

FilePlayback::Chain::~Chain() {
    if (context)
        unit->latestChainEnded(generation);
}

FilePlayback::ChainPtr FilePlayback::startChain(bool custom, Completion done) {
    auto chain = std::make_shared<Chain>();
    chain->unit = this;
    chain->context = &m_context;
    chain->generation = ++m_generation;
    chain->custom = custom;
    m_latestAlive = true;
    m_done = std::move(done);
    return chain;
}

template <typename Step> auto FilePlayback::step(const ChainPtr &chain, Step body) {
    return [this, chain, body = std::move(body)](auto &&...args) {
        if (!chain->context || stale(chain->generation))
            return;
        try {
            body(std::forward<decltype(args)>(args)...);
        } catch (const std::exception &e) {
            fail(chain, e);
        }
    };
}

void FilePlayback::later(const ChainPtr &chain, int milliseconds, std::function<void()> body) {
    QTimer::singleShot(milliseconds, &m_context, step(chain, std::move(body)));
}

void FilePlayback::soon(std::function<void()> body) {
    QTimer::singleShot(0, &m_context, std::move(body));
}

void FilePlayback::finish(const ChainPtr &chain, bool playing) {
    if (stale(chain->generation))
        return;
    Completion done = std::move(m_done);
    m_done = {};
    if (done)
        done(playing);
}

void FilePlayback::fail(const ChainPtr &chain, const std::exception &e) {
    if (chain->custom) {
        qCWarning(lcPlayback) << "custom playing" << m_currentFile << "failed:" << e.what();
        m_dialogs.showMessage(QString::fromStdString(e.what()), DialogService::Icon::Error);
    } else {
        qCWarning(lcPlayback) << "playing" << m_currentFile << "failed:" << e.what();
        m_dialogs.showMessage(kUnknownError);
    }
    finish(chain, false);
}

void FilePlayback::latestChainEnded(quint64 generation) {
    if (stale(generation))
        return;
    m_latestAlive = false;
    const QList<std::function<void()>> waiting = std::exchange(m_afterLatest, {});
    for (const auto &then : waiting)
        soon(then);
}

void FilePlayback::afterOpensSince(quint64 generation, std::function<void()> then) {
    if (generation == m_generation || !m_latestAlive)
        soon(std::move(then));
    else
        m_afterLatest.append(std::move(then));
}

// --- Opening ----------------------------------------------------------------------------------

bool FilePlayback::runWithAttempts() {
    for (int attempt = 0; attempt < kRunAttempts; ++attempt) {
        if (m_graph.run())
            return true;
        qCInfo(lcPlayback) << "run attempt" << attempt + 1 << "failed";
    }
    letGoOfRefusedRun();
    return false;
}

void FilePlayback::letGoOfRefusedRun() {
    m_dialogs.showMessage(QStringLiteral("An error occured while trying to play the file..."));
    m_cleanup.FilterCleanup(SourceMode::None);
}

void FilePlayback::runRefused() {
    qCWarning(lcPlayback) << "the media refused to run" << m_currentFile;
    letGoOfRefusedRun();
    // An open still under way ends there, as it does when the run is refused at once.
    if (!m_latestAlive)
        return;
    Completion done = std::exchange(m_done, {});
    latestChainEnded(m_generation);
    ++m_generation; // its remaining steps are dropped
    if (done)
        done(false);
}

void FilePlayback::PlayFile(const QString &path, Completion done) {
    const ChainPtr chain = startChain(false, std::move(done));
    step(chain, [this, chain, path] {
        m_host.showFileControls();
        m_cleanup.FilterCleanup(SourceMode::Normal);
        m_currentFile = path;
        m_plan = {};
        m_host.setStatusText(QStringLiteral("Opening file..."));
        // A named pipe or a device would hold the graph (and whoever waits on it) until
        // something writes to it: only regular files are played.
        if (!looksLikeUri(path) && isNonRegularFile(path)) {
            OpenResult refused;
            refused.error = QStringLiteral("not a regular file");
            return afterFileOpened(chain, path, refused);
        }
        m_graph.renderFile(path, &m_context,
                           step(chain, [this, chain, path](const OpenResult &result) {
                               afterFileOpened(chain, path, result);
                           }));
    })();
}

void FilePlayback::afterFileOpened(const ChainPtr &chain, const QString &path,
                                   const OpenResult &result) {
    if (!result.opened()) {
        qCWarning(lcPlayback) << "cannot open" << path << result.error;
        m_dialogs.showMessage(QStringLiteral("Unable to open specified file..."));
        return finish(chain, false);
    }
    m_state.setMode(SourceMode::Normal);
    m_host.applyFileVolume();
    later(chain, kSettle_ms, [this, chain, path] {
        if (!runWithAttempts())
            return finish(chain, false);
        m_state.setPlayState(PlayState::Playing);
        later(chain, kSettle_ms, [this, chain, path] {
            m_host.afterFileStarted(path);
            resumeCheck(chain, [this, chain] {
                m_host.showLogoForSingleStream();
                finish(chain, true);
            });
        });
    });
}

void FilePlayback::PlayFile2(const QString &path, Completion done) {
    const ChainPtr chain = startChain(true, std::move(done));
    step(chain, [this, chain, path] {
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
            return finish(chain, false);
        }
        m_plan = {};
        m_plan.file = path;
        m_plan.deinterlace = m_host.applyDeinterlaceChecked();
        m_plan.overlayRenderer = m_host.overlayRendererChosen();
        m_plan.deinterlacer =
            m_filters.Deinterlace ? m_filters.Deinterlace->description() : QString();
        m_plan.audioRenderer =
            m_filters.AudioRender ? m_filters.AudioRender->description() : QString();
        renderCustomGraph(m_graph, m_plan, &m_context,
                          step(chain, [this, chain, path](const OpenResult &result) {
                              afterCustomOpened(chain, path, result);
                          }));
    })();
}

void FilePlayback::afterCustomOpened(const ChainPtr &chain, const QString &path,
                                     const OpenResult &result) {
    if (!result.opened()) {
        qCWarning(lcPlayback) << "cannot render" << path << result.error;
        m_plan = {};
        m_dialogs.showMessage(QStringLiteral("An error has occurred while rendering..."));
        m_cleanup.FilterCleanup(SourceMode::None);
        return finish(chain, false);
    }
    m_state.setMode(SourceMode::Custom);
    m_host.applyFileVolume();
    if (!runWithAttempts())
        return finish(chain, false);
    m_state.setPlayState(PlayState::Playing);
    m_host.afterFileStarted(path);
    resumeCheck(chain, [this, chain, path] {
        loadOwnSubtitles(chain, ownSubtitleNames(path), [this, chain] {
            m_host.showLogoForSingleStream();
            finish(chain, true);
        });
    });
}

void FilePlayback::loadOwnSubtitles(const ChainPtr &chain, QStringList names,
                                    std::function<void()> then) {
    while (!names.isEmpty()) {
        const QString subtitle = names.takeFirst();
        if (!QFileInfo::exists(subtitle))
            continue;
        m_host.loadSubtitleWithRetry(subtitle,
                                     step(chain, [this, chain, names, then = std::move(then)] {
                                         loadOwnSubtitles(chain, names, then);
                                     }));
        return;
    }
    then();
}

void FilePlayback::resumeCheck(const ChainPtr &chain, std::function<void()> then) {
    const int count = m_host.resumeCount();
    if (!m_host.offerAutoResume() || m_host.positionSaved() || count < 1)
        return then();
    resumeEntry(chain, 1, std::move(then));
}

// Each entry that names the file asks again; an answer to resume ends the check.
void FilePlayback::resumeEntry(const ChainPtr &chain, int entry, std::function<void()> then) {
    const int count = m_host.resumeCount();
    const ResumeList resume(m_registry, count);
    while (entry <= count && !resume.matches(entry, m_currentFile))
        ++entry;
    if (entry > count)
        return then();
    m_graph.pause();
    m_state.setPlayState(PlayState::Paused);
    later(chain, kSettle_ms, [this, chain, entry, then = std::move(then)] {
        const QString position = ResumeList(m_registry, m_host.resumeCount()).position(entry);
        m_host.askResume(step(
            chain, [this, chain, entry, position, then](FilePlaybackHost::ResumeAnswer answer) {
                if (answer == FilePlaybackHost::ResumeAnswer::Abandoned)
                    return then();
                if (answer == FilePlaybackHost::ResumeAnswer::Resume) {
                    m_graph.seek(storedPosition(position));
                    m_graph.run();
                    m_state.setPlayState(PlayState::Playing);
                    return then();
                }
                m_graph.run();
                m_state.setPlayState(PlayState::Playing);
                resumeEntry(chain, entry + 1, then);
            }));
    });
}

// --- Subtitles --------------------------------------------------------------------------------

bool FilePlayback::customGraphCurrent() const {
    return m_state.mode() == SourceMode::Custom && m_graph.isActive() && !m_plan.file.isEmpty() &&
           m_filters.vobsubfilter && m_graph.isAttached(m_filters.vobsubfilter);
}

void FilePlayback::rebuildCustomGraph(std::function<void(bool)> done) {
    const qint64 position = m_graph.currentPosition_100ns();
    const GraphState state = m_graph.state();
    const int volume = m_graph.volume();
    renderCustomGraph(m_graph, m_plan, &m_context,
                      [this, position, state, volume, done](const OpenResult &result) {
                          if (!result.opened()) {
                              qCWarning(lcPlayback)
                                  << "subtitles: rebuilding failed:" << result.error;
                              return done(false);
                          }
                          m_graph.setVolume(volume);
                          m_graph.seek(position);
                          if (state == GraphState::Running)
                              m_graph.run();
                          else if (state == GraphState::Paused)
                              m_graph.pause();
                          done(true);
                      });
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

void FilePlayback::loadSubtitle(const QString &path, std::function<void(bool)> done) {
    const auto answer = [this, &done](bool loaded) {
        soon([done = std::move(done), loaded] { done(loaded); });
    };
    if (!m_graph.isActive())
        return answer(false);
    if (!customGraphCurrent())
        return autosubtitles::load(m_graph, path, &m_context, std::move(done));
    if (!isSubtitleFile(path))
        return answer(false);
    const QString previous = m_plan.subtitleFile;
    m_plan.subtitleFile = path;
    // Without the overlay in the picture's path the filter keeps the file and draws nothing.
    if (!m_plan.carriesSubtitles())
        return answer(true);
    rebuildCustomGraph([this, previous, done = std::move(done)](bool rebuilt) {
        if (rebuilt)
            return done(true);
        m_plan.subtitleFile = previous;
        rebuildCustomGraph([done](bool) { done(false); });
    });
}

} // namespace zuv
