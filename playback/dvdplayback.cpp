#include "playback/dvdplayback.h"

#include "model/modeswitch.h"
#include "platform/dialogs.h"
#include "platform/gstfiltergraph.h"
#include "platform/gstpipelines.h"
#include "platform/gstptr.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <gst/gst.h>
#include <gst/video/navigation.h>

#include <mutex>

Q_LOGGING_CATEGORY(lcDvd, "zuv.playback.dvd")

namespace zuv {

const QString DvdPlayback::kPlayError = QStringLiteral(
    "An error occured while trying to play DVD. Make sure that your system has a decoder "
    "installed...");
const QString DvdPlayback::kRenderFail =
    QStringLiteral("Some basic error occurred in building the graph.\n"
                   "Possibilities include the DVD Navigator filter or the video or audio "
                   "renderer not instantiating,\n"
                   "a trivial connection or pin enumeration failing, or none of the streams "
                   "rendering.");
const QString DvdPlayback::kDecNotEnough =
    QStringLiteral("There isn't enough hardware or software decoders to decode all streams.");
const QString DvdPlayback::kInvalidArg = QStringLiteral("Invalid Argument.");
const QString DvdPlayback::kVolInvalid =
    QStringLiteral("The specified DVD volume to be played does not exist.");
const QString DvdPlayback::kVolUnknown =
    QStringLiteral("No DVD volume is specified or isn't found.");
const QString DvdPlayback::kStreamsFailed = QStringLiteral("Can't render one or more stream.");

namespace {

const char kVideoEntry[] = "zuvdvdvideo";
const char kAudioEntry[] = "zuvdvdaudio";
constexpr qint64 k100nsPerSecond = 10'000'000;

enum OpenOutcome { Opened, Failed, MissingDecoder };

// The navigator opens a disc folder (the one holding VIDEO_TS, or VIDEO_TS itself) or a drive.
QString deviceFor(const QString &ifoPath) {
    const QFileInfo info(ifoPath);
    if (info.isDir())
        return info.absoluteFilePath();
    QDir folder = info.absoluteDir();
    if (folder.dirName().compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0)
        folder.cdUp();
    return folder.absolutePath();
}

void followFirstPlay(GstBin *, GstElement *element, gpointer) {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "fast-start"))
        g_object_set(element, "fast-start", FALSE, nullptr);
}

GstFormat namedFormat(const char *nick) {
    return gst_format_get_by_nick(nick);
}

} // namespace

// Carries the opening pipeline's messages to the UI thread; `target` is cleared under the lock
// before the pipeline is let go or the unit dies.
struct DvdPlayback::Bridge {
    std::mutex mutex;
    DvdPlayback *target = nullptr;
    quint64 token = 0;
    WId window = 0;
    GstFilterGraph *graph = nullptr; // makes the sinks; lives as long as the unit
    GstElement *bin = nullptr;       // the pipeline being opened; alive while it signals

    static GstBusSyncReply onSyncMessage(GstBus *, GstMessage *message, gpointer data) {
        return (*static_cast<std::shared_ptr<Bridge> *>(data))->handle(message);
    }
    static void release(gpointer data) { delete static_cast<std::shared_ptr<Bridge> *>(data); }

    void post(int kind, const QString &text) {
        std::lock_guard lock(mutex);
        if (!target)
            return;
        DvdPlayback *unit = target;
        const quint64 posted = token;
        QMetaObject::invokeMethod(
            unit, [unit, posted, kind, text] { unit->onOpenMessage(posted, kind, text); },
            Qt::QueuedConnection);
    }

    GstBusSyncReply handle(GstMessage *message) {
        {
            std::lock_guard lock(mutex);
            if (answerWindowRequest(message, window))
                return GST_BUS_DROP;
        }
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ASYNC_DONE:
            if (GST_IS_PIPELINE(GST_MESSAGE_SRC(message)))
                post(Opened, QString());
            break;
        case GST_MESSAGE_ERROR: {
            GError *rawError = nullptr;
            gchar *rawDebug = nullptr;
            gst_message_parse_error(message, &rawError, &rawDebug);
            const GErrorPtr error(rawError);
            const GCharPtr debug(rawDebug);
            QString text = QString::fromUtf8(error ? error->message : "unknown error");
            if (debug)
                text += QStringLiteral(" (%1)").arg(QString::fromUtf8(debug.get()));
            int kind = Failed;
            if (error && ((error->domain == GST_CORE_ERROR &&
                           error->code == GST_CORE_ERROR_MISSING_PLUGIN) ||
                          (error->domain == GST_STREAM_ERROR &&
                           error->code == GST_STREAM_ERROR_CODEC_NOT_FOUND)))
                kind = MissingDecoder;
            else if (error && error->domain == GST_RESOURCE_ERROR)
                kind = Failed + 10; // the volume
            post(kind, text);
            break;
        }
        case GST_MESSAGE_ELEMENT: {
            const GstStructure *s = gst_message_get_structure(message);
            if (s && gst_structure_has_name(s, "missing-plugin"))
                post(MissingDecoder, QStringLiteral("a decoder is missing"));
            break;
        }
        default:
            break;
        }
        return GST_BUS_DROP;
    }

    // Each stream the navigator offers gets its own branch to a sink.
    static void onPadAdded(GstElement *, GstPad *pad, gpointer data) {
        (*static_cast<std::shared_ptr<Bridge> *>(data))->link(pad);
    }

    void link(GstPad *pad) {
        const GCharPtr name(gst_pad_get_name(pad));
        const bool video = g_str_has_prefix(name.get(), "video");
        const bool audio = g_str_has_prefix(name.get(), "audio");
        const char *description = video   ? "queue name=%1 ! videoconvert ! videoscale"
                                  : audio ? "queue name=%1 ! audioconvert ! audioresample"
                                          : "queue name=%1";
        GError *rawError = nullptr;
        const QByteArray launch = QString::fromLatin1(description)
                                      .arg(QLatin1String(video   ? kVideoEntry
                                                         : audio ? kAudioEntry
                                                                 : "zuvdvdother"))
                                      .toLatin1();
        GstElement *chain = gst_parse_bin_from_description(launch.constData(), TRUE, &rawError);
        const GErrorPtr error(rawError);
        GstObjectPtr<GstElement> sink;
        if (chain) {
            GstObjectPtr<GstElement> made;
            {
                std::lock_guard lock(mutex);
                if (graph)
                    made = video   ? graph->createVideoSink()
                           : audio ? graph->createAudioSink()
                                   : adoptGstObject(gst_element_factory_make("fakesink", nullptr));
            }
            sink = std::move(made);
        }
        if (!chain || !sink) {
            qCWarning(lcDvd) << "no branch for the stream" << name.get();
            if (chain)
                gst_object_unref(chain);
            post(Failed, QStringLiteral("no branch for a stream"));
            return;
        }
        GstElement *outer = gst_bin_new(nullptr);
        gst_bin_add_many(GST_BIN(outer), chain, sink.release(), nullptr);
        GstElement *sinkElement = nullptr;
        {
            GstIterator *it = gst_bin_iterate_sinks(GST_BIN(outer));
            GValue item = G_VALUE_INIT;
            if (gst_iterator_next(it, &item) == GST_ITERATOR_OK)
                sinkElement = GST_ELEMENT(g_value_get_object(&item));
            const bool linked = sinkElement && gst_element_link(chain, sinkElement);
            g_value_unset(&item);
            gst_iterator_free(it);
            if (!linked) {
                gst_object_unref(outer);
                post(Failed, QStringLiteral("a stream could not be linked to its sink"));
                return;
            }
        }
        GstPad *chainSink = gst_element_get_static_pad(chain, "sink");
        gst_element_add_pad(outer, gst_ghost_pad_new("sink", chainSink));
        gst_object_unref(chainSink);
        gst_bin_add(GST_BIN(bin), outer);
        gst_element_sync_state_with_parent(outer);
        GstPad *outerSink = gst_element_get_static_pad(outer, "sink");
        const GstPadLinkReturn result = gst_pad_link(pad, outerSink);
        gst_object_unref(outerSink);
        if (GST_PAD_LINK_FAILED(result))
            post(Failed, QStringLiteral("a stream could not be rendered"));
    }
};

DvdPlayback::DvdPlayback(SourceState &state, FilterGraph &graph, ModeSwitch &cleanup,
                         DialogService &dialogs, Hooks hooks, QObject *parent)
    : QObject(parent), m_state(state), m_graph(graph), m_cleanup(cleanup), m_dialogs(dialogs),
      m_hooks(std::move(hooks)) {
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (m_pending)
            failOpening({kRenderFail}, QStringLiteral("the disc did not open in time"));
    });
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &DvdPlayback::poll);
}

DvdPlayback::~DvdPlayback() {
    dropPending();
}

GstElement *DvdPlayback::pipeline() const {
    auto *graph = qobject_cast<GstFilterGraph *>(&m_graph);
    if (!graph || !m_loaded || !graph->isActive() || graph->mode() != GraphMode::Dvd ||
        graph->pipelineForInspection() != m_loaded)
        return nullptr;
    return m_loaded;
}

bool DvdPlayback::discLoaded() const {
    return pipeline() != nullptr;
}

void DvdPlayback::PlayDVD(const QString &path) {
    // Play (an empty path) resumes what the graph holds; a chosen disc always renders anew.
    if (path.isEmpty() && m_graph.isActive() && m_graph.mode() == GraphMode::Dvd) {
        if (m_graph.run())
            m_state.setPlayState(PlayState::Playing);
        if (discLoaded())
            playAtSpeed(1.0);
        return;
    }

    dropPending();
    m_loaded = nullptr;
    m_tick.stop();
    m_title = m_chapter = -1;
    m_speed = 1.0;
    m_lastPosition_ns = 0;
    m_hooks.showDvdItems();                   // 1
    m_cleanup.FilterCleanup(SourceMode::Dvd); // 2
    m_state.setMode(SourceMode::Dvd);         // 3

    // 4: the navigator opens the disc; the outcome arrives through the bridge.
    m_defaultDrive = path.isEmpty();
    m_device = m_defaultDrive ? m_defaultDevice : deviceFor(path);
    m_hooks.resetAndShowSlider(); // 5

    auto *graph = qobject_cast<GstFilterGraph *>(&m_graph);
    if (!graph || !graph->isActive()) {
        qCWarning(lcDvd) << "the graph cannot take a disc";
        m_dialogs.showMessage(kPlayError);
        return;
    }
    if (!m_defaultDrive && !QFileInfo(path).isFile()) {
        failOpening({kVolInvalid}, QStringLiteral("no such file"));
        return;
    }
    GstElement *pipe = gst_pipeline_new("zuvdvd");
    GstElement *navigator = gst_element_factory_make("rsndvdbin", "zuvdvdnavigator");
    if (!pipe || !navigator) {
        if (pipe)
            gst_object_unref(pipe);
        if (navigator)
            gst_object_unref(navigator);
        failOpening({kRenderFail}, QStringLiteral("GStreamer's DVD navigator is not installed"));
        return;
    }
    g_object_set(navigator, "device", m_device.toUtf8().constData(), nullptr);
    // The disc's own first-play program decides where it starts; the navigator's source would
    // otherwise skip it and show the menu.
    g_signal_connect(navigator, "element-added", G_CALLBACK(&followFirstPlay), nullptr);
    gst_bin_add(GST_BIN(pipe), navigator);

    m_pending = pipe;
    m_bridge = std::make_shared<Bridge>();
    m_bridge->target = this;
    m_bridge->token = ++m_token;
    m_bridge->window = m_hooks.videoWindow ? m_hooks.videoWindow() : 0;
    m_bridge->graph = graph;
    m_bridge->bin = pipe;
    // The signal handler holds the bridge as long as the navigator lives.
    auto *holder = new std::shared_ptr<Bridge>(m_bridge);
    g_signal_connect_data(
        navigator, "pad-added", G_CALLBACK(&Bridge::onPadAdded), holder,
        [](gpointer data, GClosure *) { delete static_cast<std::shared_ptr<Bridge> *>(data); },
        GConnectFlags(0));
    const GstObjectPtr<GstBus> bus(gst_element_get_bus(pipe));
    gst_bus_set_sync_handler(bus.get(), &Bridge::onSyncMessage,
                             new std::shared_ptr<Bridge>(m_bridge), &Bridge::release);
    m_deadline.start(m_openTimeout_ms);
    qCInfo(lcDvd) << "opening" << m_device;

    if (gst_element_set_state(pipe, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        // The error message, when there is one, is on its way and names the cause.
        const quint64 token = m_token;
        QTimer::singleShot(0, this, [this, token] {
            onOpenMessage(token, Failed + 10, QStringLiteral("the disc could not be opened"));
        });
    }
}

void DvdPlayback::onOpenMessage(quint64 token, int kind, const QString &text) {
    if (!m_pending || token != m_token)
        return;
    switch (kind) {
    case Opened:
        finishOpening();
        break;
    case MissingDecoder:
        failOpening({kDecNotEnough}, text);
        break;
    case Failed + 10:
        failOpening({m_defaultDrive ? kVolUnknown : kVolInvalid}, text);
        break;
    default:
        failOpening({kStreamsFailed}, text);
        break;
    }
}

void DvdPlayback::finishOpening() {
    m_deadline.stop();
    auto *graph = qobject_cast<GstFilterGraph *>(&m_graph);
    // Another source took the graph while the disc was opening: it is no longer wanted.
    if (!graph || !graph->isActive() || graph->mode() != GraphMode::Dvd ||
        graph->pipelineForInspection() || m_state.mode() != SourceMode::Dvd) {
        qCInfo(lcDvd) << "dropping" << m_device << "- the graph was taken meanwhile";
        dropPending();
        return;
    }
    GstElement *pipe = m_pending;
    {
        const GstObjectPtr<GstBus> bus(gst_element_get_bus(pipe));
        gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
        std::lock_guard lock(m_bridge->mutex);
        m_bridge->target = nullptr;
    }
    m_bridge.reset();
    m_pending = nullptr;
    QString error;
    if (!graph->adoptPipeline(GstObjectPtr<GstElement>(pipe), &error)) {
        qCWarning(lcDvd) << "the graph did not take the disc:" << error;
        m_dialogs.showMessage(kRenderFail, DialogService::Icon::Error, nullptr,
                              QStringLiteral("Error"));
        m_graph.clearGraph();
        emit failed({kRenderFail});
        return;
    }
    m_loaded = pipe;
    // 6: time events are always on here; parental-level changes are never asked about.
    if (!m_graph.run()) {
        qCWarning(lcDvd) << "the disc does not run";
        m_graph.clearGraph();
        m_loaded = nullptr;
        m_dialogs.showMessage(kPlayError);
        emit failed({kPlayError});
        return;
    }
    m_state.setPlayState(PlayState::Playing);
    m_tick.start();
    qCInfo(lcDvd) << "playing" << m_device;
    emit started();
    poll();
}

void DvdPlayback::failOpening(const QStringList &messages, const QString &reason) {
    qCWarning(lcDvd) << "cannot play" << m_device << "-" << reason;
    dropPending();
    // 7: each message in its own box; nothing plays, the graph stays active and empty.
    for (const QString &message : messages)
        m_dialogs.showMessage(message, DialogService::Icon::Error, nullptr,
                              QStringLiteral("Error"));
    m_graph.clearGraph();
    emit failed(messages);
}

void DvdPlayback::cancel() {
    dropPending();
}

void DvdPlayback::dropPending() {
    m_deadline.stop();
    if (m_bridge) {
        std::lock_guard lock(m_bridge->mutex);
        m_bridge->target = nullptr;
        m_bridge->window = 0;
        m_bridge->graph = nullptr;
    }
    m_bridge.reset();
    releasePipelineInBackground(m_pending);
    m_pending = nullptr;
}

// --- Status -----------------------------------------------------------------------------------

void DvdPlayback::poll() {
    GstElement *pipe = pipeline();
    if (!pipe) {
        m_tick.stop();
        return;
    }
    gint64 value = 0;
    const GstFormat titleFormat = namedFormat("title");
    if (titleFormat != GST_FORMAT_UNDEFINED &&
        gst_element_query_position(pipe, titleFormat, &value) && value != m_title) {
        m_title = int(value);
        m_hooks.setStatusPanel(0, QStringLiteral("Title ") + QString::number(m_title));
        emit FilterGraph1DVDTitleChange(m_title);
    }
    const GstFormat chapterFormat = namedFormat("chapter");
    if (chapterFormat != GST_FORMAT_UNDEFINED &&
        gst_element_query_position(pipe, chapterFormat, &value) && value != m_chapter) {
        m_chapter = int(value);
        m_hooks.setStatusPanel(1, QString::number(m_chapter));
        emit FilterGraph1DVDChapterStart(m_chapter);
    }
    gint64 position_ns = 0;
    if (!gst_element_query_position(pipe, GST_FORMAT_TIME, &position_ns) || position_ns < 0)
        return;
    m_lastPosition_ns = position_ns;
    const DvdTimeCode current = SecondsToTimeCode(position_ns / GST_SECOND);
    m_hooks.setStatusPanel(2, dvdTimeText(current));
    gint64 duration_ns = 0;
    if (gst_element_query_duration(pipe, GST_FORMAT_TIME, &duration_ns) && duration_ns > 0) {
        DvdTimeCode total = SecondsToTimeCode(duration_ns / GST_SECOND);
        total.bFrames = 1;
        m_hooks.setSlider(int(TimeCodeToSeconds(total)), int(TimeCodeToSeconds(current)));
    }
    emit FilterGraph1DVDCurrentHMSFTime(current);
}

std::optional<DvdNavigatorState> DvdPlayback::currentState() const {
    GstElement *pipe = pipeline();
    if (!pipe)
        return std::nullopt;
    DvdNavigatorState state;
    state.device = m_device;
    gint64 value = 0;
    const GstFormat titleFormat = namedFormat("title");
    const GstFormat chapterFormat = namedFormat("chapter");
    if (titleFormat == GST_FORMAT_UNDEFINED ||
        !gst_element_query_position(pipe, titleFormat, &value))
        return std::nullopt;
    state.title = int(value);
    if (chapterFormat != GST_FORMAT_UNDEFINED &&
        gst_element_query_position(pipe, chapterFormat, &value))
        state.chapter = int(value);
    if (!gst_element_query_position(pipe, GST_FORMAT_TIME, &value) || value < 0)
        return std::nullopt;
    state.position_100ns = value / 100;
    return state;
}

// --- Controls ---------------------------------------------------------------------------------

bool DvdPlayback::sendNavigationCommand(int command) {
    return sendToNavigator(
        gst_navigation_event_new_command(static_cast<GstNavigationCommand>(command)));
}

// Seeks only make sense in a title: the navigator counts its menus as title 0 and, asked to seek
// in one, never returns. Right after a flushing seek it cannot tell; the last title seen holds.
GstElement *DvdPlayback::titlePipeline() const {
    GstElement *pipe = pipeline();
    const GstFormat titleFormat = namedFormat("title");
    if (!pipe || titleFormat == GST_FORMAT_UNDEFINED)
        return nullptr;
    gint64 title = 0;
    if (!gst_element_query_position(pipe, titleFormat, &title))
        title = m_title;
    return title > 0 ? pipe : nullptr;
}

bool DvdPlayback::seekChapterBy(int step) {
    GstElement *pipe = titlePipeline();
    const GstFormat chapterFormat = namedFormat("chapter");
    gint64 chapter = 0;
    if (!pipe || chapterFormat == GST_FORMAT_UNDEFINED ||
        !gst_element_query_position(pipe, chapterFormat, &chapter))
        return false;
    const gint64 target = chapter + step;
    if (target < 0)
        return false;
    return gst_element_seek(pipe, 1.0, chapterFormat, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET,
                            target, GST_SEEK_TYPE_NONE, -1);
}

bool DvdPlayback::seekTitleTime(qint64 position_ns) {
    GstElement *pipe = titlePipeline();
    if (!pipe)
        return false;
    if (!gst_element_seek(pipe, m_speed, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET,
                          position_ns, GST_SEEK_TYPE_NONE, -1))
        return false;
    m_lastPosition_ns = position_ns;
    return true;
}

bool DvdPlayback::playAtSpeed(double speed) {
    GstElement *pipe = titlePipeline();
    if (!pipe)
        return false;
    // Right after a flushing seek the navigator cannot tell its place yet; the last one known
    // is as good.
    gint64 position_ns = 0;
    if (!gst_element_query_position(pipe, GST_FORMAT_TIME, &position_ns) || position_ns < 0)
        position_ns = m_lastPosition_ns;
    const bool sent = speed > 0
                          ? gst_element_seek(pipe, speed, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH,
                                             GST_SEEK_TYPE_SET, position_ns, GST_SEEK_TYPE_NONE, -1)
                          : gst_element_seek(pipe, speed, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH,
                                             GST_SEEK_TYPE_SET, 0, GST_SEEK_TYPE_SET, position_ns);
    if (sent) {
        m_speed = speed;
        m_lastPosition_ns = position_ns;
    } else
        qCInfo(lcDvd) << "the navigator refused speed" << speed;
    return sent;
}

void DvdPlayback::FrameStep1Click() {
    GstElement *pipe = pipeline();
    if (!pipe)
        return;
    // A step moves a paused picture on by one frame and leaves it paused.
    if (m_graph.state() != GraphState::Paused) {
        if (!m_graph.pause())
            return;
        m_state.setPlayState(PlayState::Paused);
    }
    if (!gst_element_send_event(pipe, gst_event_new_step(GST_FORMAT_BUFFERS, 1, 1.0, TRUE, FALSE)))
        qCInfo(lcDvd) << "the navigator refused a frame step";
}

void DvdPlayback::RootMenu1Click() {
    sendNavigationCommand(GST_NAVIGATION_COMMAND_DVD_ROOT_MENU);
}

void DvdPlayback::itleMenu1Click() {
    sendNavigationCommand(GST_NAVIGATION_COMMAND_DVD_TITLE_MENU);
}

void DvdPlayback::NextChapter1Click() {
    seekChapterBy(1);
}

void DvdPlayback::PreviousChapter1Click() {
    seekChapterBy(-1);
}

void DvdPlayback::FastForward1Click() {
    playAtSpeed(8.0);
}

void DvdPlayback::Rewind1Click() {
    playAtSpeed(-8.0);
}

void DvdPlayback::RxSlider1MouseUp(int value) {
    if (DvdSeeking)
        return;
    DvdSeeking = true;
    const DvdTimeCode target = SecondsToTimeCode(value);
    seekTitleTime(TimeCodeToSeconds(target) * GST_SECOND);
    DvdSeeking = false;
}

void DvdPlayback::SaveBookmark1Click() {
    const auto state = currentState();
    if (!state || !m_hooks.bookmarkFile)
        return;
    saveDvdBookmark(m_hooks.bookmarkFile(), *state);
}

void DvdPlayback::RestoreBookmark1Click() {
    // From a menu the navigator would not come back (see titlePipeline).
    GstElement *pipe = titlePipeline();
    if (!pipe || !m_hooks.bookmarkFile)
        return;
    const auto state = loadDvdBookmark(m_hooks.bookmarkFile());
    // A state of another disc, or of no title, means nothing to this one.
    if (!state || state->device != m_device || state->title <= 0)
        return;
    const GstFormat titleFormat = namedFormat("title");
    gint64 title = 0;
    if (titleFormat == GST_FORMAT_UNDEFINED ||
        !gst_element_query_position(pipe, titleFormat, &title))
        return;
    if (title != state->title &&
        !gst_element_seek(pipe, 1.0, titleFormat, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET,
                          state->title, GST_SEEK_TYPE_NONE, -1)) {
        qCInfo(lcDvd) << "the navigator refused title" << state->title;
        return;
    }
    m_speed = 1.0;
    if (!seekTitleTime(state->position_100ns * 100))
        qCInfo(lcDvd) << "the navigator refused the bookmark's time";
}

// Through the picture's branch only, so the navigator hears each event once.
bool DvdPlayback::sendToNavigator(GstEvent *event) {
    GstElement *pipe = pipeline();
    const GstObjectPtr<GstElement> entry(pipe ? gst_bin_get_by_name(GST_BIN(pipe), kVideoEntry)
                                              : nullptr);
    if (!entry) {
        gst_event_unref(event);
        return false;
    }
    return gst_element_send_event(entry.get(), event);
}

void DvdPlayback::DSVideoWindowEx1MouseMove(QPoint videoPosition) {
    sendToNavigator(gst_navigation_event_new_mouse_move(videoPosition.x(), videoPosition.y(),
                                                        GST_NAVIGATION_MODIFIER_NONE));
}

void DvdPlayback::DSVideoWindowEx1MouseDown(QPoint videoPosition) {
    // The navigator activates the button under the pointer when the button comes up.
    if (sendToNavigator(gst_navigation_event_new_mouse_button_press(
            1, videoPosition.x(), videoPosition.y(), GST_NAVIGATION_MODIFIER_NONE)))
        sendToNavigator(gst_navigation_event_new_mouse_button_release(
            1, videoPosition.x(), videoPosition.y(), GST_NAVIGATION_MODIFIER_NONE));
}

} // namespace zuv
