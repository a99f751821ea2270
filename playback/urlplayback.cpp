#include "playback/urlplayback.h"

#include "model/modeswitch.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "playback/mmsh.h"
#include "playback/mmshsource.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

#include <gst/gst.h>

Q_LOGGING_CATEGORY(lcStream, "zuv.playback.url")

namespace zuv {

const QString UrlPlayback::kConnectError =
    QStringLiteral("An error has occured while connecting...");
const QString UrlPlayback::kPlayError =
    QStringLiteral("An error has occured when trying to play the content...");

namespace {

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
}

// The graph drops the continuation of an open still under way by itself.
UrlPlayback::~UrlPlayback() = default;

bool UrlPlayback::isConnecting() const {
    // Another source may have replaced the stream in the graph meanwhile.
    return m_connecting && m_graph.isOpening() && m_graph.pipeline() == m_opening;
}

void UrlPlayback::PlayUrl(const QString &url) {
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
        failConnecting(error);
        return;
    }
    m_connecting = true;
    m_opening = pipeline.get();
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

void UrlPlayback::onOpened(quint64 token, const OpenResult &result) {
    if (!m_connecting || token != m_token)
        return;
    m_connecting = false;
    m_opening = nullptr;
    if (!result.opened())
        failConnecting(result.error);
    else
        finishOpening();
}

void UrlPlayback::finishOpening() {
    // Another source took the graph while the stream was opening: it is no longer wanted.
    if (!m_graph.isActive() || m_graph.mode() != GraphMode::Capture ||
        m_state.mode() != m_modeAtStart) {
        qCInfo(lcStream) << "dropping" << m_url << "- the graph was taken meanwhile";
        m_graph.clearGraph();
        return;
    }
    gint audioStreams = 0;
    gint videoStreams = 0;
    g_object_get(m_graph.pipeline(), "n-audio", &audioStreams, "n-video", &videoStreams, nullptr);
    if (audioStreams + videoStreams == 0) {
        m_graph.clearGraph();
        failConnecting(QStringLiteral("the stream has no audio or video"));
        return;
    }

    m_state.setMode(SourceMode::Url); // 5
    m_hooks.setStatusText(QStringLiteral("Rendering from ") + m_url);
    if (!m_graph.run()) { // 6
        qCWarning(lcStream) << "the stream" << m_url << "does not run";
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
    qCInfo(lcStream) << "playing" << m_url;
    emit started(m_url);
}

void UrlPlayback::failConnecting(const QString &reason) {
    qCWarning(lcStream) << "cannot open" << m_url << "-" << reason;
    dropPending();
    m_dialogs.showMessage(kConnectError);
    m_cleanup.FilterCleanup(SourceMode::None);
    emit failed(m_url, kConnectError);
}

void UrlPlayback::onGraphError(const QString &text) {
    // Only a stream this unit started is its business; it ended with an error (the server
    // went away, sent garbage or stalled past the time-out).
    if (!m_playing || m_state.mode() != SourceMode::Url)
        return;
    m_playing = false;
    qCWarning(lcStream) << "the stream" << m_url << "failed:" << text;
    m_dialogs.showMessage(kPlayError);
    m_cleanup.FilterCleanup(SourceMode::None);
    emit failed(m_url, kPlayError);
}

void UrlPlayback::cancel() {
    dropPending();
}

// The graph drops the open's continuation when it is cleared; the token drops it otherwise.
void UrlPlayback::dropPending() {
    const bool ours = isConnecting();
    m_connecting = false;
    m_opening = nullptr;
    ++m_token;
    if (ours)
        m_graph.clearGraph();
}

} // namespace zuv
