#include "playback/dvdplayback.h"

#include "model/modeswitch.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/gstpipelines.h"
#include "platform/gstptr.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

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
// How often rewinding steps back.
constexpr int kRewindStep_ms = 250;

// The navigator opens a disc folder (the one holding VIDEO_TS, or VIDEO_TS itself) or a drive.
QString deviceFor(const QString &ifoPath) {
    // For "/films/disc/VIDEO_TS/VIDEO_TS.IFO" the result is "/films/disc"; for a file in a folder
    // of another name it is that folder. An existing directory is returned as it is.
    const QFileInfo info(ifoPath);
    if (info.isDir())
        return info.absoluteFilePath();
    QDir folder = info.absoluteDir();
    if (folder.dirName().compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0)
        folder.cdUp();
    return folder.absolutePath();
}

// Called for each element the navigator adds to itself. The property is looked up first because
// setting one that an element lacks makes GLib warn.
void followFirstPlay(GstBin *, GstElement *element, gpointer) {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "fast-start"))
        g_object_set(element, "fast-start", FALSE, nullptr);
}

// A format the navigator registers at run time ("title", "chapter"), held as a number: its value
// lies outside the enum's declared ones, which the sanitizer rejects in an enum variable.
int namedFormat(const char *nick) {
    return gst_format_get_by_nick(nick);
}

// The sinks for the navigator's streams, made on the UI thread before it opens; its pads come
// on a streaming thread.
struct DvdBranches {
    // Held while a sink is taken, so two pads arriving together can't both claim the same one.
    std::mutex mutex;
    // A plain pointer on purpose: the navigator's signal connection owns this struct, so a counted
    // reference to the pipeline would form a cycle that never frees.
    GstElement *pipeline = nullptr; // owns the navigator that calls back, so it outlives the calls
    // Empty once a stream has taken it, which is how onNavigatorPad tells the first picture from
    // later ones; audioSink works alike.
    GstObjectPtr<GstElement> videoSink;
    GstObjectPtr<GstElement> audioSink;

    static void destroy(gpointer data, GClosure *) { delete static_cast<DvdBranches *>(data); }
};

// The new element has a floating reference that whoever adds it to a bin takes over. On failure
// the null is logged here and goes into the caller's chain unchecked.
GstElement *make(const char *factory, const char *name = nullptr) {
    GstElement *element = gst_element_factory_make(factory, name);
    if (!element)
        qCWarning(lcDvd) << "no GStreamer element" << factory;
    return element;
}

// Each stream the navigator offers gets its own branch: the first picture and the first sound to
// the graph's sinks (their queues are the entries for navigation events), others to nothing.
void onNavigatorPad(GstElement *navigator, GstPad *pad, gpointer data) {
    auto &b = *static_cast<DvdBranches *>(data);
    const PadMedia media = padMedia(pad);
    std::lock_guard lock(b.mutex);
    QList<GstElement *> chain;
    // release() empties the member while the chain is built, so a second picture stream falls
    // through to the last branch.
    if (media == PadMedia::Video && b.videoSink) {
        chain = {make("queue", kVideoEntry), make("videoconvert"), make("videoscale"),
                 b.videoSink.release()};
    } else if (media == PadMedia::Audio && b.audioSink) {
        chain = {make("queue", kAudioEntry), make("audioconvert"), make("audioresample"),
                 b.audioSink.release()};
    } else {
        // A stream left unlinked would return a flow error to the navigator, so unwanted ones are
        // drained into a fakesink.
        chain = {make("queue"), make("fakesink")};
    }
    // This runs on a streaming thread, so the failure is posted as an element error instead of
    // being shown in a dialog from here.
    if (!plugPadIntoChain(b.pipeline, pad, chain)) {
        const GCharPtr name(gst_pad_get_name(pad));
        qCWarning(lcDvd) << "no branch for the stream" << name.get();
        postElementError(navigator, QStringLiteral("a stream could not be rendered"));
    }
}

// Codes are only unique within their domain, so the two are compared together. A missing plugin
// counts even when no error came with it.
bool isMissingDecoder(const OpenResult &result) {
    return result.missingPlugin ||
           (result.domain == GST_CORE_ERROR && result.code == GST_CORE_ERROR_MISSING_PLUGIN) ||
           (result.domain == GST_STREAM_ERROR && result.code == GST_STREAM_ERROR_CODEC_NOT_FOUND);
}

// A flushing seek waits for the navigator's thread, which may be reading the disc: it goes to
// the graph's worker, behind the run or pause asked before it.
bool seekOnWorker(FilterGraph &graph, QObject *context, double rate, int format, gint64 target,
                  const char *what, std::function<void(bool)> done = {}) {
    return graph.postToPipeline(
        [rate, format, target, what](GstElement *pipe) {
            const bool sent =
                gst_element_seek(pipe, rate, static_cast<GstFormat>(format), GST_SEEK_FLAG_FLUSH,
                                 GST_SEEK_TYPE_SET, target, GST_SEEK_TYPE_NONE, -1);
            if (!sent)
                qCInfo(lcDvd) << "the navigator refused" << what << target;
            return sent;
        },
        context, std::move(done));
}

} // namespace

DvdPlayback::DvdPlayback(SourceState &state, FilterGraph &graph, ModeSwitch &cleanup,
                         DialogService &dialogs, Hooks hooks, QObject *parent)
    : QObject(parent), m_state(state), m_graph(graph), m_cleanup(cleanup), m_dialogs(dialogs),
      m_hooks(std::move(hooks)) {
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &DvdPlayback::poll);
    m_rewind.setInterval(kRewindStep_ms);
    connect(&m_rewind, &QTimer::timeout, this, &DvdPlayback::rewindStep);
    // The graph takes a run at once and the disc may refuse it a moment later.
    connect(&m_graph, &FilterGraph::stateRefused, this, [this](GraphState asked) {
        if (asked == GraphState::Running && m_loaded && m_graph.pipeline() == m_loaded)
            runRefused();
    });
}

// The graph drops the continuation of an open still under way by itself.
DvdPlayback::~DvdPlayback() = default;

bool DvdPlayback::isOpening() const {
    // Another source may have replaced the disc in the graph meanwhile.
    return m_pending && m_graph.isOpening() && m_graph.pipeline() == m_opening;
}

// Null unless the graph holds exactly the pipeline that finished opening here. m_loaded may be
// stale after another source took over, so it is compared and never used directly. The graph owns
// the result: fetch it anew in each method rather than keep it.
GstElement *DvdPlayback::pipeline() const {
    if (!m_loaded || !m_graph.isActive() || m_graph.mode() != GraphMode::Dvd ||
        m_graph.pipeline() != m_loaded || m_graph.isOpening())
        return nullptr;
    return m_loaded;
}

bool DvdPlayback::discLoaded() const {
    return pipeline() != nullptr;
}

void DvdPlayback::DVD1Click() {
    if (m_hooks.vmr9Chosen && m_hooks.vmr9Chosen()) {
        m_dialogs.showMessage(QStringLiteral("DVD Playback is not supported in VMR9 mode."));
        return;
    }
    FileDialogOptions options;
    options.title = QStringLiteral("Open DVD");
    options.filter = QStringLiteral("VIDEO_TS.IFO|VIDEO_TS.IFO|IFO Files|*.IFO");
    m_dialogs.openFileName(m_hooks.dialogOwner ? m_hooks.dialogOwner() : nullptr, options,
                           [this, guard = QPointer<DvdPlayback>(this)](const QString &path) {
                               if (!guard || path.isEmpty())
                                   return;
                               if (m_hooks.fileLayout)
                                   m_hooks.fileLayout();
                               PlayDVD(path);
                           });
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
    m_rewind.stop();
    m_title = m_chapter = -1;
    m_speed = m_takenSpeed = 1.0;
    m_lastPosition_ns = 0;
    emit itemsRequested();                    // 1
    m_cleanup.FilterCleanup(SourceMode::Dvd); // 2
    m_state.setMode(SourceMode::Dvd);         // 3

    // 4: the navigator opens the disc; the outcome arrives through the bridge.
    m_defaultDrive = path.isEmpty();
    m_device = m_defaultDrive ? m_defaultDevice : deviceFor(path);
    emit sliderReset(); // 5

    if (!m_graph.isActive()) {
        qCWarning(lcDvd) << "the graph cannot take a disc";
        m_dialogs.showMessage(kPlayError);
        return;
    }
    if (!m_defaultDrive && !QFileInfo(path).isFile()) {
        failOpening({kVolInvalid}, QStringLiteral("no such file"));
        return;
    }
    auto pipe = adoptGstObject(gst_pipeline_new("zuvdvd"));
    GstElement *navigator = gst_element_factory_make("rsndvdbin", "zuvdvdnavigator");
    if (!pipe || !navigator) {
        if (navigator)
            gst_object_unref(gst_object_ref_sink(navigator));
        failOpening({kRenderFail}, QStringLiteral("GStreamer's DVD navigator is not installed"));
        return;
    }
    g_object_set(navigator, "device", m_device.toUtf8().constData(), nullptr);
    // The disc's own first-play program decides where it starts; the navigator's source would
    // otherwise skip it and show the menu.
    g_signal_connect(navigator, "element-added", G_CALLBACK(&followFirstPlay), nullptr);
    gst_bin_add(GST_BIN(pipe.get()), navigator);
    auto *branches = new DvdBranches;
    branches->pipeline = pipe.get();
    branches->videoSink = m_graph.createVideoSink();
    branches->audioSink = m_graph.createAudioSink();
    // The navigator owns the handler's data and frees it with the connection.
    g_signal_connect_data(navigator, "pad-added", G_CALLBACK(&onNavigatorPad), branches,
                          &DvdBranches::destroy, GConnectFlags(0));

    m_pending = true;
    m_opening = pipe.get();
    qCInfo(lcDvd) << "opening" << m_device;
    m_graph.adoptPipeline(
        std::move(pipe), this,
        [this, token = ++m_token](const OpenResult &result) { onOpened(token, result); },
        AdoptOptions{m_openTimeout_ms, true});
}

void DvdPlayback::onOpened(quint64 token, const OpenResult &result) {
    if (!m_pending || token != m_token)
        return;
    // Cleared before the outcome is handled, so dropPending inside failOpening finds nothing of
    // ours to clear and the graph is emptied only after the message boxes.
    m_pending = false;
    m_opening = nullptr;
    // The order decides the message. A disc that opened but lacks a decoder for some stream counts
    // as failed, and a missing decoder is reported even when the opening also timed out. A domain
    // of 0 means no error was given. A resource error on a chosen disc ends in kVolInvalid, on the
    // default drive in kVolUnknown.
    if (result.opened() && !result.missingPlugin)
        finishOpening();
    else if (isMissingDecoder(result))
        failOpening({kDecNotEnough}, result.error);
    else if (result.timedOut)
        failOpening({kRenderFail}, result.error);
    else if (result.domain == GST_RESOURCE_ERROR || result.domain == 0)
        // The navigator could not read the volume (or refused to start without saying why).
        failOpening({m_defaultDrive ? kVolUnknown : kVolInvalid}, result.error);
    else
        failOpening({kStreamsFailed}, result.error);
}

void DvdPlayback::finishOpening() {
    // Another source took the graph while the disc was opening: it is no longer wanted.
    if (!m_graph.isActive() || m_graph.mode() != GraphMode::Dvd ||
        m_state.mode() != SourceMode::Dvd) {
        qCInfo(lcDvd) << "dropping" << m_device << "- the graph was taken meanwhile";
        m_graph.clearGraph();
        return;
    }
    GstElement *pipe = m_graph.pipeline();
    m_loaded = pipe;
    // 6: time events are always on here; parental-level changes are never asked about.
    if (!m_graph.run())
        return runRefused();
    m_state.setPlayState(PlayState::Playing);
    m_tick.start();
    qCInfo(lcDvd) << "playing" << m_device;
    emit started();
    poll();
}

void DvdPlayback::runRefused() {
    qCWarning(lcDvd) << "the disc does not run";
    m_tick.stop();
    m_graph.clearGraph();
    m_loaded = nullptr;
    m_dialogs.showMessage(kPlayError);
    emit failed({kPlayError});
}

// Used for openings that were never handed over as well as for those that came back failed. The
// signal goes out last, when the graph is already empty.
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

// Touches only an opening under way; a disc that already plays goes on.
void DvdPlayback::cancel() {
    dropPending();
}

void DvdPlayback::dropPending() {
    // Has to be asked before the members below are reset, since it depends on them. The graph is
    // cleared only if it still holds our opening, so another source's pipeline stays.
    const bool ours = isOpening();
    m_pending = false;
    m_opening = nullptr;
    ++m_token;
    if (ours)
        m_graph.clearGraph();
}

// --- Status -----------------------------------------------------------------------------------

void DvdPlayback::poll() {
    GstElement *pipe = pipeline();
    if (!pipe) {
        m_tick.stop();
        return;
    }
    gint64 value = 0;
    const int titleFormat = namedFormat("title");
    if (titleFormat != GST_FORMAT_UNDEFINED &&
        gst_element_query_position(pipe, static_cast<GstFormat>(titleFormat), &value) &&
        value != m_title) {
        m_title = int(value);
        m_hooks.setStatusPanel(0, QStringLiteral("Title ") + QString::number(m_title));
        emit FilterGraph1DVDTitleChange(m_title);
    }
    const int chapterFormat = namedFormat("chapter");
    if (chapterFormat != GST_FORMAT_UNDEFINED &&
        gst_element_query_position(pipe, static_cast<GstFormat>(chapterFormat), &value) &&
        value != m_chapter) {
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
        emit sliderChanged(int(TimeCodeToSeconds(total)), int(TimeCodeToSeconds(current)));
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
    const int titleFormat = namedFormat("title");
    const int chapterFormat = namedFormat("chapter");
    if (titleFormat == GST_FORMAT_UNDEFINED ||
        !gst_element_query_position(pipe, static_cast<GstFormat>(titleFormat), &value))
        return std::nullopt;
    state.title = int(value);
    if (chapterFormat != GST_FORMAT_UNDEFINED &&
        gst_element_query_position(pipe, static_cast<GstFormat>(chapterFormat), &value))
        state.chapter = int(value);
    if (!gst_element_query_position(pipe, GST_FORMAT_TIME, &value) || value < 0)
        return std::nullopt;
    state.position_100ns = value / 100;
    return state;
}

// --- Controls ---------------------------------------------------------------------------------

bool DvdPlayback::sendNavigationCommand(int command) {
    return sendToNavigator(
        {gst_navigation_event_new_command(static_cast<GstNavigationCommand>(command))});
}

// Seeks only make sense in a title: the navigator counts its menus as title 0 and, asked to seek
// in one, never returns. Right after a flushing seek it cannot tell; the last title seen holds.
GstElement *DvdPlayback::titlePipeline() const {
    GstElement *pipe = pipeline();
    const int titleFormat = namedFormat("title");
    if (!pipe || titleFormat == GST_FORMAT_UNDEFINED)
        return nullptr;
    gint64 title = 0;
    if (!gst_element_query_position(pipe, static_cast<GstFormat>(titleFormat), &title))
        title = m_title;
    return title > 0 ? pipe : nullptr;
}

bool DvdPlayback::seekChapterBy(int step) {
    GstElement *pipe = titlePipeline();
    const int chapterFormat = namedFormat("chapter");
    gint64 chapter = 0;
    if (!pipe || chapterFormat == GST_FORMAT_UNDEFINED ||
        !gst_element_query_position(pipe, static_cast<GstFormat>(chapterFormat), &chapter))
        return false;
    const gint64 target = chapter + step;
    if (target < 0)
        return false;
    return seekOnWorker(m_graph, this, 1.0, chapterFormat, target, "chapter");
}

bool DvdPlayback::seekTitleTime(qint64 position_ns) {
    if (!titlePipeline() || !seekOnWorker(m_graph, this, navigatorRate(), GST_FORMAT_TIME,
                                          position_ns, "the time (ns)"))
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
    // The navigator plays forwards only (backwards its segments break): rewinding plays at the
    // normal rate and steps back by the speed's worth of time several times a second.
    m_rewind.stop();
    const bool sent =
        seekOnWorker(m_graph, this, speed > 0 ? speed : 1.0, GST_FORMAT_TIME, position_ns,
                     "a speed change at (ns)", [this, speed](bool taken) {
                         if (taken) {
                             m_takenSpeed = speed;
                             return;
                         }
                         // Back to the last speed the navigator took, unless another speed
                         // was asked since (its answer decides).
                         if (m_speed != speed)
                             return;
                         m_speed = m_takenSpeed;
                         if (m_speed < 0)
                             m_rewind.start();
                         else
                             m_rewind.stop();
                     });
    if (!sent)
        return false;
    m_speed = speed;
    m_lastPosition_ns = position_ns;
    if (speed < 0)
        m_rewind.start();
    return true;
}

void DvdPlayback::rewindStep() {
    GstElement *pipe = titlePipeline();
    if (!pipe || m_speed >= 0) {
        m_rewind.stop();
        return;
    }
    gint64 position_ns = 0;
    if (!gst_element_query_position(pipe, GST_FORMAT_TIME, &position_ns) || position_ns < 0)
        position_ns = m_lastPosition_ns;
    const gint64 back_ns = gint64(-m_speed * kRewindStep_ms) * GST_MSECOND;
    // At the start of the title the disc plays on normally.
    if (position_ns <= back_ns) {
        m_rewind.stop();
        m_speed = m_takenSpeed = 1.0;
        seekTitleTime(0);
        return;
    }
    if (!seekTitleTime(position_ns - back_ns))
        qCInfo(lcDvd) << "the navigator refused a step back";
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
    // Behind the pause on the graph's worker: stepping a playing picture would not leave it
    // paused where it stepped.
    m_graph.postToPipeline([](GstElement *pipeline) {
        const bool stepped = gst_element_send_event(
            pipeline, gst_event_new_step(GST_FORMAT_BUFFERS, 1, 1.0, TRUE, FALSE));
        if (!stepped)
            qCInfo(lcDvd) << "the navigator refused a frame step";
        return stepped;
    });
}

// Menu commands travel as navigation events, not seeks, so they need no title and can go out from
// within a menu.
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

// Starts from the current place; in a menu playAtSpeed does nothing. Play with an empty path
// returns to normal speed.
void DvdPlayback::FastForward1Click() {
    playAtSpeed(8.0);
}

void DvdPlayback::Rewind1Click() {
    playAtSpeed(-8.0);
}

void DvdPlayback::RxSlider1MouseUp(int value) {
    // Drops a mouse-up that arrives while an earlier one is still being handled.
    if (DvdSeeking)
        return;
    DvdSeeking = true;
    // The slider counts whole seconds of the title, the unit poll sets it in, so a value is turned
    // into nanoseconds only for the seek.
    const DvdTimeCode target = SecondsToTimeCode(value);
    seekTitleTime(TimeCodeToSeconds(target) * GST_SECOND);
    DvdSeeking = false;
}

void DvdPlayback::SaveBookmark1Click() {
    // In a menu this can yield title 0; such a bookmark is saved but ignored on restoring.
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
    const int titleFormat = namedFormat("title");
    gint64 title = 0;
    if (titleFormat == GST_FORMAT_UNDEFINED ||
        !gst_element_query_position(pipe, static_cast<GstFormat>(titleFormat), &title))
        return;
    // The title and the time within it, one after the other on the graph's worker.
    const gint64 position_ns = state->position_100ns * 100;
    const bool otherTitle = title != state->title;
    const gint64 wantedTitle = state->title;
    const bool posted = m_graph.postToPipeline([=](GstElement *pipeline) {
        if (otherTitle && !gst_element_seek(pipeline, 1.0, static_cast<GstFormat>(titleFormat),
                                            GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET, wantedTitle,
                                            GST_SEEK_TYPE_NONE, -1)) {
            qCInfo(lcDvd) << "the navigator refused title" << wantedTitle;
            return false;
        }
        if (!gst_element_seek(pipeline, 1.0, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH,
                              GST_SEEK_TYPE_SET, position_ns, GST_SEEK_TYPE_NONE, -1)) {
            qCInfo(lcDvd) << "the navigator refused the bookmark's time";
            return false;
        }
        return true;
    });
    if (!posted)
        return;
    m_speed = m_takenSpeed = 1.0;
    m_lastPosition_ns = position_ns;
}

// Through the picture's branch only, so the navigator hears each event once. On the graph's
// worker, in order after the state changes asked before them: an event that meets a state change
// of the navigator's pipeline on another thread can be lost. The events go one after the other;
// after one the navigator refuses, the rest are dropped.
bool DvdPlayback::sendToNavigator(std::vector<GstEvent *> events) {
    const auto dropAll = [](const std::vector<GstEvent *> &list) {
        for (GstEvent *event : list)
            gst_event_unref(event);
    };
    const bool posted = pipeline() && m_graph.postToPipeline([events](GstElement *pipe) {
        const GstObjectPtr<GstElement> entry(gst_bin_get_by_name(GST_BIN(pipe), kVideoEntry));
        bool sent = entry != nullptr;
        for (GstEvent *event : events) {
            if (sent)
                sent = gst_element_send_event(entry.get(), event);
            else
                gst_event_unref(event);
        }
        return sent;
    });
    if (!posted)
        dropAll(events);
    return posted;
}

void DvdPlayback::DSVideoWindowEx1MouseMove(QPoint videoPosition) {
    sendToNavigator({gst_navigation_event_new_mouse_move(videoPosition.x(), videoPosition.y(),
                                                         GST_NAVIGATION_MODIFIER_NONE)});
}

void DvdPlayback::DSVideoWindowEx1MouseDown(QPoint videoPosition) {
    // The navigator activates the button under the pointer when the button comes up.
    sendToNavigator({gst_navigation_event_new_mouse_button_press(
                         1, videoPosition.x(), videoPosition.y(), GST_NAVIGATION_MODIFIER_NONE),
                     gst_navigation_event_new_mouse_button_release(
                         1, videoPosition.x(), videoPosition.y(), GST_NAVIGATION_MODIFIER_NONE)});
}

} // namespace zuv
