#include "playback/urlplayback.h"

#include "model/modeswitch.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/tlsprobe.h"
#include "playback/mmsh.h"
#include "playback/mmshsource.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

#include <algorithm>

#include <gst/gst.h>

Q_LOGGING_CATEGORY(lcStream, "zuv.playback.url")

namespace zuv {

const QString UrlPlayback::kConnectError =
    QStringLiteral("An error has occured while connecting...");
const QString UrlPlayback::kPlayError =
    QStringLiteral("An error has occured when trying to play the content...");

namespace {

// How often a live stream's streams are counted while it opens.
constexpr int kStreamPoll_ms = 100;
constexpr int kTlsProbeTimeout_ms = 5000;

// Schemes the address box plays; anything else (fd://, appsrc://, device sources) is refused.
bool isPlayableScheme(const QString &scheme) {
    return scheme.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0 ||
           streamUriSchemes().contains(scheme.toLower());
}

// A typed path plays as the file it names, as automatic rendering accepts one.
QString uriFor(const QString &text, QString *error) {
    const QString trimmed = text.trimmed();
    if (!trimmed.contains(QLatin1String("://"))) {
        if (QFileInfo(trimmed).isAbsolute() && QFileInfo::exists(trimmed))
            return QUrl::fromLocalFile(trimmed).toString(QUrl::FullyEncoded);
        *error = QStringLiteral("\"%1\" is not an address").arg(text);
        return {};
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || !isPlayableScheme(url.scheme())) {
        *error = QStringLiteral("\"%1\" is not an address that can be played").arg(text);
        return {};
    }
    return url.toString(QUrl::FullyEncoded);
}

void onSourceSetup(GstElement *, GstElement *source, gpointer data) {
    GstElementFactory *factory = gst_element_get_factory(source);
    if (factory && g_strcmp0(GST_OBJECT_NAME(factory), kMmshSourceFactory) == 0)
        g_object_set(source, "timeout", guint(GPOINTER_TO_UINT(data)), nullptr);
}

} // namespace

QStringList streamUriSchemes() {
    return {QStringLiteral("mms"),   QStringLiteral("mmsh"), QStringLiteral("http"),
            QStringLiteral("https"), QStringLiteral("rtsp"), QStringLiteral("rtspt"),
            QStringLiteral("rtspu"), QStringLiteral("rtsps")};
}

bool isStreamAddress(const QString &text) {
    const QString trimmed = text.trimmed();
    const qsizetype separator = trimmed.indexOf(QLatin1String("://"));
    return separator > 0 && streamUriSchemes().contains(trimmed.left(separator).toLower());
}

UrlPlayback::UrlPlayback(SourceState &state, FilterGraph &graph, ModeSwitch &cleanup,
                         DialogService &dialogs, Hooks hooks, QObject *parent)
    : QObject(parent), m_state(state), m_graph(graph), m_cleanup(cleanup), m_dialogs(dialogs),
      m_hooks(std::move(hooks)) {
    registerMmshSource();
    connect(&m_graph, &FilterGraph::graphError, this, &UrlPlayback::onGraphError);
    m_streamPoll.setInterval(kStreamPoll_ms);
    connect(&m_streamPoll, &QTimer::timeout, this, &UrlPlayback::checkStreams);
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &UrlPlayback::reconnect);
}

// The graph drops the continuation of an open still under way by itself.
UrlPlayback::~UrlPlayback() = default;

bool UrlPlayback::isConnecting() const {
    // Another source may have replaced the stream in the graph meanwhile.
    return m_connecting && m_graph.pipeline() == m_opening &&
           (m_awaitingStreams || m_graph.isOpening());
}

void UrlPlayback::PlayUrl(const QString &url) {
    stopReconnecting();
    connectTo(url);
}

void UrlPlayback::connectTo(const QString &url) {
    dropPending();
    m_playing = false;
    m_url = url;
    m_hooks.setStatusText(QStringLiteral("Connecting to ") + url); // 1
    m_hooks.fileLayout();                                          // 2
    m_cleanup.FilterCleanup(SourceMode::Url);                      // 3
    m_modeAtStart = m_state.mode();

    // 4: open the address; the graph reports the outcome from the event loop.
    QString error;
    auto pipeline = buildPipeline(url, &error);
    if (!pipeline) {
        openFailed(error);
        return;
    }
    m_connecting = true;
    m_opening = pipeline.get();
    m_openClock.start();
    qCInfo(lcStream) << "opening" << url;
    m_graph.adoptPipeline(
        std::move(pipeline), this,
        [this, token = ++m_token](const OpenResult &result) { onOpened(token, result); },
        AdoptOptions{m_openTimeout_ms, false});
}

GstObjectPtr<GstElement> UrlPlayback::buildPipeline(const QString &url, QString *error) {
    if (!m_graph.isActive()) {
        *error = QStringLiteral("the graph cannot take a stream");
        return {};
    }
    const QString uri = uriFor(url, error);
    if (uri.isEmpty())
        return {};
    auto playbin = adoptGstObject(gst_element_factory_make("playbin", "zuvurlplaybin"));
    if (!playbin) {
        *error = QStringLiteral("GStreamer's playbin element is not installed");
        return {};
    }
    g_object_set(playbin.get(), "uri", uri.toUtf8().constData(), nullptr);
    if (auto sink = m_graph.createVideoSink())
        g_object_set(playbin.get(), "video-sink", sink.get(), nullptr);
    if (auto sink = m_graph.createAudioSink())
        g_object_set(playbin.get(), "audio-sink", sink.get(), nullptr);
    g_signal_connect(playbin.get(), "source-setup", G_CALLBACK(onSourceSetup),
                     GUINT_TO_POINTER(m_serverTimeout_ms));
    return playbin;
}

// Another source took the graph while the stream was opening: it is no longer wanted.
bool UrlPlayback::graphTaken() const {
    return !m_graph.isActive() || m_graph.mode() != GraphMode::Capture ||
           m_state.mode() != m_modeAtStart;
}

int UrlPlayback::streamCount() const {
    gint audioStreams = 0;
    gint videoStreams = 0;
    if (m_graph.pipeline())
        g_object_get(m_graph.pipeline(), "n-audio", &audioStreams, "n-video", &videoStreams,
                     nullptr);
    return audioStreams + videoStreams;
}

void UrlPlayback::onOpened(quint64 token, const OpenResult &result) {
    if (!m_connecting || token != m_token)
        return;
    if (!result.opened()) {
        m_connecting = false;
        m_opening = nullptr;
        openFailed(result.error);
        return;
    }
    if (graphTaken()) {
        qCInfo(lcStream) << "dropping" << m_url << "- the graph was taken meanwhile";
        dropPending();
        return;
    }
    if (streamCount() > 0) {
        m_connecting = false;
        m_opening = nullptr;
        startPlaying(result.live);
        return;
    }
    if (!result.live) {
        dropPending();
        openFailed(QStringLiteral("the stream has no audio or video"));
        return;
    }
    // A live source makes its pads only once its data flows (RTSP: after PLAY): it runs, and
    // the streams are counted when its first ones have appeared.
    if (!m_graph.run()) {
        dropPending();
        openFailed(QStringLiteral("the live stream does not run"));
        return;
    }
    qCInfo(lcStream) << m_url << "is live; waiting for its streams";
    m_awaitingStreams = true;
    m_streamPoll.start();
}

void UrlPlayback::checkStreams() {
    if (!isConnecting() || !m_awaitingStreams) {
        // Another source replaced the stream: it is that source's graph now.
        m_connecting = false;
        m_awaitingStreams = false;
        m_opening = nullptr;
        m_streamPoll.stop();
        return;
    }
    if (graphTaken()) {
        qCInfo(lcStream) << "dropping" << m_url << "- the graph was taken meanwhile";
        dropPending();
        return;
    }
    if (streamCount() > 0) {
        m_connecting = false;
        m_awaitingStreams = false;
        m_opening = nullptr;
        m_streamPoll.stop();
        startPlaying(true);
        return;
    }
    if (m_openClock.elapsed() >= m_openTimeout_ms) {
        dropPending();
        openFailed(QStringLiteral("no audio or video arrived from the live stream in time"));
    }
}

void UrlPlayback::startPlaying(bool live) {
    m_state.setMode(SourceMode::Url); // 5
    m_hooks.setStatusText(QStringLiteral("Rendering from ") + m_url);
    if (!m_graph.run()) { // 6
        qCWarning(lcStream) << "the stream" << m_url << "does not run";
        stopReconnecting();
        m_dialogs.showMessage(kPlayError);
        m_cleanup.FilterCleanup(SourceMode::None);
        emit failed(m_url, kPlayError);
        return;
    }
    m_state.setPlayState(PlayState::Playing); // 7
    m_hooks.setStatusText(QStringLiteral("Playing from ") + m_url);
    m_hooks.applyRememberedVolume(); // 8
    m_hooks.rememberUrl();           // 9
    m_playing = true;
    m_openedLive = live;
    qCInfo(lcStream) << "playing" << m_url << (isReconnecting() ? "again" : "");
    m_triesBeforePlaying = m_reconnectAttempt;
    m_reconnectAttempt = 0;
    m_playClock.start();
    emit started(m_url);
}

void UrlPlayback::openFailed(const QString &reason) {
    qCWarning(lcStream) << "cannot open" << m_url << "-" << reason;
    probeTls(m_url);
    if (isReconnecting() && m_reconnectAttempt < m_maxReconnects) {
        scheduleReconnect();
        return;
    }
    const bool gaveUp = isReconnecting();
    stopReconnecting();
    failConnecting();
    if (gaveUp)
        m_hooks.setStatusText(QStringLiteral("Stopped"));
}

void UrlPlayback::failConnecting() {
    dropPending();
    m_dialogs.showMessage(kConnectError);
    m_cleanup.FilterCleanup(SourceMode::None);
    emit failed(m_url, kConnectError);
}

// GStreamer's HTTP source reports a refused certificate as a bare stream error.
void UrlPlayback::probeTls(const QString &url) {
    const QUrl parsed(url.trimmed());
    const QString scheme = parsed.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https")   ? 443
                            : scheme == QLatin1String("rtsps") ? 322
                                                               : 0;
    if (defaultPort == 0 || parsed.host().isEmpty())
        return;
    probeTlsServer(parsed.host(), quint16(parsed.port(defaultPort)), kTlsProbeTimeout_ms, this,
                   [url](const QString &line) {
                       qCWarning(lcStream).noquote() << "cannot open" << url << "-" << line;
                   });
}

void UrlPlayback::onGraphError(const QString &text) {
    if (m_awaitingStreams && isConnecting()) {
        dropPending();
        openFailed(text);
        return;
    }
    // Only a stream this unit started is its business; it ended with an error (the server
    // went away, sent garbage or stalled past the time-out).
    if (!m_playing || m_state.mode() != SourceMode::Url)
        return;
    streamLost(text, true);
}

void UrlPlayback::streamEnded() {
    if (m_awaitingStreams && isConnecting()) {
        dropPending();
        openFailed(QStringLiteral("the stream ended before it played"));
        return;
    }
    if (!m_playing || m_state.mode() != SourceMode::Url)
        return;
    streamLost(QStringLiteral("the server closed the stream"), false);
}

void UrlPlayback::streamLost(const QString &why, bool failedWithError) {
    m_playing = false;
    const bool live = isLive();
    qCWarning(lcStream) << "the stream" << m_url << (failedWithError ? "failed:" : "ended:") << why
                        << (live ? "(live)" : "");
    if (live && m_maxReconnects > 0) {
        m_graph.clearGraph();
        m_state.setPlayState(PlayState::Stopped);
        // A stream that came back only to end again soon spends the same tries.
        const bool steady = m_playClock.isValid() && m_playClock.elapsed() >= m_steady_ms;
        m_reconnectAttempt = steady ? 0 : m_triesBeforePlaying;
        if (m_reconnectAttempt >= m_maxReconnects) {
            stopReconnecting();
            failConnecting();
            m_hooks.setStatusText(QStringLiteral("Stopped"));
            return;
        }
        m_hooks.setStatusText(QStringLiteral("Connecting to ") + m_url);
        scheduleReconnect();
        return;
    }
    if (failedWithError) {
        m_dialogs.showMessage(kPlayError);
        m_cleanup.FilterCleanup(SourceMode::None);
        m_hooks.setStatusText(QStringLiteral("Stopped"));
        emit failed(m_url, kPlayError);
        return;
    }
    // It reached its end: stopped there, as a stopped file is; Play connects again.
    m_graph.stop();
    m_state.setPlayState(PlayState::Stopped);
    m_hooks.setStatusText(QStringLiteral("Stopped"));
    emit ended(m_url);
}

// A live stream may come back: a broadcast (as an MMSH server says), a live source (RTSP), or
// a stream without a known length (a radio). Our MMSH source cannot tell the length of a file.
bool UrlPlayback::isLive() const {
    if (m_openedLive)
        return true;
    GstElement *rawSource = nullptr;
    if (m_graph.pipeline() &&
        g_object_class_find_property(G_OBJECT_GET_CLASS(m_graph.pipeline()), "source"))
        g_object_get(m_graph.pipeline(), "source", &rawSource, nullptr);
    const GstObjectPtr<GstElement> source(rawSource);
    GstElementFactory *factory = source ? gst_element_get_factory(source.get()) : nullptr;
    if (factory && g_strcmp0(GST_OBJECT_NAME(factory), kMmshSourceFactory) == 0) {
        gboolean broadcast = FALSE;
        g_object_get(source.get(), "broadcast", &broadcast, nullptr);
        return broadcast;
    }
    return m_graph.duration_100ns() <= 0;
}

void UrlPlayback::scheduleReconnect() {
    ++m_reconnectAttempt;
    const int delay_ms = m_reconnectDelay_ms * (1 << std::min(m_reconnectAttempt - 1, 10));
    qCInfo(lcStream) << "connecting to" << m_url << "again in" << delay_ms << "ms, try"
                     << m_reconnectAttempt << "of" << m_maxReconnects;
    m_reconnectTimer.start(delay_ms);
}

void UrlPlayback::reconnect() {
    // Another source took over while the stream was away.
    if (m_state.mode() != SourceMode::Url) {
        stopReconnecting();
        return;
    }
    connectTo(m_url);
}

void UrlPlayback::stopReconnecting() {
    m_reconnectTimer.stop();
    m_reconnectAttempt = 0;
}

void UrlPlayback::cancel() {
    stopReconnecting();
    dropPending();
}

// The graph drops the open's continuation when it is cleared; the token drops it otherwise.
void UrlPlayback::dropPending() {
    const bool ours = isConnecting();
    m_connecting = false;
    m_awaitingStreams = false;
    m_streamPoll.stop();
    m_opening = nullptr;
    ++m_token;
    if (ours)
        m_graph.clearGraph();
}

} // namespace zuv
