#include "playback/urlplayback.h"

#include "model/modeswitch.h"
#include "platform/dialogs.h"
#include "platform/gstfiltergraph.h"
#include "platform/gstpipelines.h"
#include "platform/gstptr.h"
#include "playback/mmsh.h"
#include "playback/mmshsource.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

#include <gst/gst.h>

#include <mutex>

Q_LOGGING_CATEGORY(lcStream, "zuv.playback.url")

namespace zuv {

const QString UrlPlayback::kConnectError =
    QStringLiteral("An error has occured while connecting...");
const QString UrlPlayback::kPlayError =
    QStringLiteral("An error has occured when trying to play the content...");

namespace {

// Schemes the address box plays; anything else (fd://, appsrc://, device sources) is refused.
bool isPlayableScheme(const QString &scheme) {
    static const QStringList schemes = {QStringLiteral("http"),  QStringLiteral("https"),
                                        QStringLiteral("rtsp"),  QStringLiteral("rtspt"),
                                        QStringLiteral("rtspu"), QStringLiteral("rtsps"),
                                        QStringLiteral("file")};
    return schemes.contains(scheme.toLower()) || mmsh::isMmshScheme(scheme);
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

// Carries the opening pipeline's messages to the UI thread. `target` is cleared (under the
// lock) before the pipeline is let go or the unit dies, so no late message reaches it.
struct UrlPlayback::Bridge {
    std::mutex mutex;
    UrlPlayback *target = nullptr;
    quint64 token = 0;
    WId window = 0;

    static GstBusSyncReply onSyncMessage(GstBus *, GstMessage *message, gpointer data) {
        return (*static_cast<std::shared_ptr<Bridge> *>(data))->handle(message);
    }
    static void release(gpointer data) { delete static_cast<std::shared_ptr<Bridge> *>(data); }

    GstBusSyncReply handle(GstMessage *message) {
        {
            std::lock_guard lock(mutex);
            if (answerWindowRequest(message, window))
                return GST_BUS_DROP;
        }
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (type != GST_MESSAGE_ERROR && type != GST_MESSAGE_ASYNC_DONE)
            return GST_BUS_DROP;
        // Only the pipeline's own completion counts, not a child's.
        if (type == GST_MESSAGE_ASYNC_DONE && !GST_IS_PIPELINE(GST_MESSAGE_SRC(message)))
            return GST_BUS_DROP;
        QString text;
        if (type == GST_MESSAGE_ERROR) {
            GError *rawError = nullptr;
            gchar *rawDebug = nullptr;
            gst_message_parse_error(message, &rawError, &rawDebug);
            const GErrorPtr error(rawError);
            const GCharPtr debug(rawDebug);
            text = QString::fromUtf8(error ? error->message : "unknown error");
            if (debug)
                text += QStringLiteral(" (%1)").arg(QString::fromUtf8(debug.get()));
        }
        std::lock_guard lock(mutex);
        if (target) {
            UrlPlayback *unit = target;
            const quint64 posted = token;
            const bool failed = type == GST_MESSAGE_ERROR;
            QMetaObject::invokeMethod(
                unit, [unit, posted, failed, text] { unit->onOpenMessage(posted, failed, text); },
                Qt::QueuedConnection);
        }
        return GST_BUS_DROP;
    }
};

UrlPlayback::UrlPlayback(SourceState &state, FilterGraph &graph, ModeSwitch &cleanup,
                         DialogService &dialogs, Hooks hooks, QObject *parent)
    : QObject(parent), m_state(state), m_graph(graph), m_cleanup(cleanup), m_dialogs(dialogs),
      m_hooks(std::move(hooks)) {
    registerMmshSource();
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (m_pending)
            failConnecting(QStringLiteral("the stream did not open in time"));
    });
    connect(&m_graph, &FilterGraph::graphError, this, &UrlPlayback::onGraphError);
}

UrlPlayback::~UrlPlayback() {
    dropPending();
}

void UrlPlayback::PlayUrl(const QString &url) {
    dropPending();
    m_playing = false;
    m_url = url;
    m_hooks.setStatusText(QStringLiteral("Connecting to ") + url); // 1
    m_hooks.fileLayout();                                          // 2
    m_cleanup.FilterCleanup(SourceMode::Url);                      // 3
    m_modeAtStart = m_state.mode();

    // 4: open the address; the outcome arrives through the bridge.
    QString error;
    GstElement *pipeline = buildPipeline(url, &error);
    if (!pipeline) {
        failConnecting(error);
        return;
    }
    m_pending = pipeline;
    m_bridge = std::make_shared<Bridge>();
    m_bridge->target = this;
    m_bridge->token = ++m_token;
    m_bridge->window = m_hooks.videoWindow ? m_hooks.videoWindow() : 0;
    const GstObjectPtr<GstBus> bus(gst_element_get_bus(pipeline));
    gst_bus_set_sync_handler(bus.get(), &Bridge::onSyncMessage,
                             new std::shared_ptr<Bridge>(m_bridge), &Bridge::release);
    m_deadline.start(m_openTimeout_ms);
    qCInfo(lcStream) << "opening" << url;

    switch (gst_element_set_state(pipeline, GST_STATE_PAUSED)) {
    case GST_STATE_CHANGE_FAILURE:
        // The error message, when there is one, is on its way; this is the answer anyway.
        failConnecting(QStringLiteral("the stream could not be opened"));
        break;
    case GST_STATE_CHANGE_ASYNC:
        break;
    default:
        // Opened at once (a live source delivers only when running).
        QMetaObject::invokeMethod(
            this, [this, token = m_token] { onOpenMessage(token, false, QString()); },
            Qt::QueuedConnection);
        break;
    }
}

GstElement *UrlPlayback::buildPipeline(const QString &url, QString *error) {
    auto *graph = qobject_cast<GstFilterGraph *>(&m_graph);
    if (!graph || !graph->isActive()) {
        *error = QStringLiteral("the graph cannot take a stream");
        return nullptr;
    }
    const QString uri = uriFor(url, error);
    if (uri.isEmpty())
        return nullptr;
    auto playbin = adoptGstObject(gst_element_factory_make("playbin", "zuvurlplaybin"));
    if (!playbin) {
        *error = QStringLiteral("GStreamer's playbin element is not installed");
        return nullptr;
    }
    g_object_set(playbin.get(), "uri", uri.toUtf8().constData(), nullptr);
    if (auto sink = graph->createVideoSink())
        g_object_set(playbin.get(), "video-sink", sink.get(), nullptr);
    if (auto sink = graph->createAudioSink())
        g_object_set(playbin.get(), "audio-sink", sink.get(), nullptr);
    g_signal_connect(playbin.get(), "source-setup", G_CALLBACK(onSourceSetup),
                     GUINT_TO_POINTER(m_serverTimeout_ms));
    return playbin.release();
}

void UrlPlayback::onOpenMessage(quint64 token, bool failed, const QString &text) {
    if (!m_pending || token != m_token)
        return;
    if (failed)
        failConnecting(text);
    else
        finishOpening();
}

void UrlPlayback::finishOpening() {
    m_deadline.stop();
    GstElement *pipeline = m_pending;
    auto *graph = qobject_cast<GstFilterGraph *>(&m_graph);
    // Another source took the graph while the stream was opening: it is no longer wanted.
    if (!graph || !graph->isActive() || graph->mode() != GraphMode::Capture ||
        graph->pipelineForInspection() || m_state.mode() != m_modeAtStart) {
        qCInfo(lcStream) << "dropping" << m_url << "- the graph was taken meanwhile";
        dropPending();
        return;
    }
    gint audioStreams = 0;
    gint videoStreams = 0;
    g_object_get(pipeline, "n-audio", &audioStreams, "n-video", &videoStreams, nullptr);
    if (audioStreams + videoStreams == 0) {
        failConnecting(QStringLiteral("the stream has no audio or video"));
        return;
    }

    // The graph takes the opened pipeline and watches its bus from now on.
    {
        const GstObjectPtr<GstBus> bus(gst_element_get_bus(pipeline));
        gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
        std::lock_guard lock(m_bridge->mutex);
        m_bridge->target = nullptr;
    }
    m_bridge.reset();
    m_pending = nullptr;
    QString error;
    if (!graph->adoptPipeline(GstObjectPtr<GstElement>(pipeline), &error)) {
        failConnecting(error);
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

void UrlPlayback::dropPending() {
    m_deadline.stop();
    if (m_bridge) {
        std::lock_guard lock(m_bridge->mutex);
        m_bridge->target = nullptr;
        m_bridge->window = 0;
    }
    m_bridge.reset();
    releasePipelineInBackground(m_pending);
    m_pending = nullptr;
}

} // namespace zuv
