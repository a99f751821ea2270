#include "core/transport.h"

#include "platform/filtergraph.h"
#include "playback/timedisplay.h"

#include <QLoggingCategory>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcCore)

namespace zuv {

namespace {
// The settling pause lets the opened file reach its first frame before the seek.
constexpr int kSettle_ms = 250;
} // namespace

qint64 fiveSecondSeekTarget(qint64 current_100ns, bool forward) {
    return forward ? current_100ns + kFiveSeconds_100ns : current_100ns - kFiveSeconds_100ns;
}

Transport::Transport(SourceState &state, FilterGraph &graph, TransportHost &host)
    : m_state(state), m_graph(graph), m_host(host) {}

void Transport::SpeedButton3Click() {
    m_host.cancelStreamOpening(); // a stream still connecting is let go too
    stop();
}

void Transport::setPlaybackRate(double rate) {
    if (m_graph.isActive() && !m_graph.setRate(rate))
        qCDebug(lcCore) << "rate" << rate << "refused";
}

void Transport::SpeedButton11Click() {
    if (m_graph.mode() == GraphMode::Dvd)
        m_host.runCommand(QStringLiteral("Rewind1"));
    else
        setPlaybackRate(0.5);
}

void Transport::SpeedButton14Click() {
    if (m_graph.mode() == GraphMode::Dvd)
        SpeedButton1Click();
    else
        setPlaybackRate(1.0);
}

void Transport::SpeedButton12Click() {
    if (m_graph.mode() == GraphMode::Dvd)
        m_host.runCommand(QStringLiteral("FastForward1"));
    else
        setPlaybackRate(2.0);
}

void Transport::SeekFiveSeconds(bool forward) {
    if (!m_graph.isActive() || m_graph.mode() != GraphMode::Normal)
        return;
    m_host.seekRelativeAndPlay(forward ? 5.0 : -5.0);
}

void Transport::seekTo(qint64 position_100ns) {
    if (m_graph.isActive())
        m_graph.seek(position_100ns);
}

void Transport::play() {
    if (m_state.mode() == SourceMode::Url) {
        m_host.replayUrl();
    } else if (m_graph.mode() == GraphMode::Dvd) {
        m_host.resumeDvd();
        return;
    } else if (m_graph.isActive()) {
        if (m_graph.run())
            m_state.setPlayState(PlayState::Playing);
    } else if (m_host.playlistCount() > 0) {
        const int index = m_host.currentIndex();
        m_host.setTrackButtonsEnabled(index > 0, index < m_host.playlistCount() - 1);
        m_graph.run(); // an inactive graph does not start
        m_state.setPlayState(PlayState::Playing);
    } else if (m_host.playLastFile()) {
        m_host.setCurrentIndex(0);
    } else {
        m_host.openFileDialog();
    }
    m_host.showOnScreenText(QStringLiteral("Playing"), false);
    m_host.startOnScreenTimer();
    m_host.refreshImageSettings();
}

void Transport::pause() {
    const PlayState state = m_state.playState();
    if (state != PlayState::None && state != PlayState::Paused) {
        m_graph.pause();
        m_state.setPlayState(PlayState::Paused);
        if (m_graph.mode() == GraphMode::Normal)
            m_host.showOnScreenText(QStringLiteral("Paused"), true);
        return;
    }
    if (m_graph.mode() == GraphMode::Capture) {
        m_graph.run();
        m_state.setPlayState(PlayState::Playing);
        return;
    }
    play();
}

void Transport::stop() {
    if (m_graph.mode() == GraphMode::Dvd) {
        m_graph.stop();
        m_state.setPlayState(PlayState::Stopped);
        return;
    }
    if (!m_graph.isActive())
        return;
    if (m_graph.mode() == GraphMode::Capture) {
        m_graph.clearGraph(); // lets go of the device; the play state stays as it was
    } else {
        m_graph.stop();
        m_state.setPlayState(PlayState::Stopped);
        m_host.showOnScreenText(QStringLiteral("Stopped"), true);
        m_host.resetPositionBar();
        m_graph.seek(0);
        // Run and pause at once so that the first frame stays on screen.
        m_graph.run();
        m_graph.pause();
        m_state.setPlayState(PlayState::Paused);
    }
    m_host.setStatusText(QStringLiteral("Stopped"));
}

void Transport::toggleRelease(bool released) {
    if (m_state.mode() == SourceMode::None)
        return;
    if (released)
        release();
    else
        takeBack();
}

void Transport::release() {
    m_host.setTransportItemsEnabled(false);
    switch (m_state.mode()) {
    case SourceMode::Normal:
    case SourceMode::Custom:
        if (!m_graph.isActive())
            return;
        m_graph.pause();
        m_stateBeforeRelease = m_state.playState();
        m_state.setPlayState(PlayState::Paused);
        m_savedPosition = m_graph.currentPosition_100ns();
        m_graph.clearGraph();
        m_positionSaved = true;
        break;
    case SourceMode::None:
        break;
    default:
        m_graph.clearGraph();
        break;
    }
}

void Transport::takeBack() {
    m_host.setTransportItemsEnabled(true);
    const SourceMode mode = m_state.mode();
    switch (mode) {
    case SourceMode::Tv:
    case SourceMode::Fm:
    case SourceMode::FromDesktop:
    case SourceMode::BcastPrev:
    case SourceMode::BcastNoPrev:
        m_host.reenterMode(mode);
        return;
    case SourceMode::Normal:
    case SourceMode::Custom:
        break;
    default:
        return; // streams, discs and file broadcasts are started again by the user
    }
    const QString path = m_host.selectedEntryPath();
    if (path.isEmpty())
        return;
    const bool custom = mode == SourceMode::Custom;
    m_graph.setMode(GraphMode::Normal);
    if (m_positionSaved) {
        const PlayState before = m_stateBeforeRelease;
        reopenAtSavedPosition(path, custom, [before] { return before == PlayState::Playing; });
        return;
    }
    if (m_state.playState() == PlayState::Playing)
        m_host.openFile(path, custom, {});
    m_host.setCurrentIndex(m_host.selectedEntryIndex());
}

void Transport::returnToSavedPosition(const QString &path) {
    reopenAtSavedPosition(path, false, [] { return true; });
}

void Transport::reopenAtSavedPosition(const QString &path, bool custom, std::function<bool()> run) {
    const quint64 generation = ++m_reopenGeneration;
    m_graph.clearGraph();
    m_graph.setMode(GraphMode::Normal);
    m_host.openFile(path, custom, [this, generation, run = std::move(run)](bool playing) {
        if (generation != m_reopenGeneration)
            return;
        // A file that did not open again has no place to go back to.
        if (!playing) {
            m_positionSaved = false;
            return;
        }
        m_graph.pause();
        m_state.setPlayState(PlayState::Paused);
        QTimer::singleShot(kSettle_ms, &m_timerContext, [this, generation, run] {
            if (generation != m_reopenGeneration)
                return;
            m_graph.seek(m_savedPosition);
            if (run()) {
                m_graph.run();
                m_state.setPlayState(PlayState::Playing);
            }
            m_positionSaved = false;
        });
    });
}

} // namespace zuv
