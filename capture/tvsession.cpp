/*
 * Starts, runs and ends the live picture of a capture card. Capture1Click opens the card and sets
 * standard, routing, format and tuner mode; renderTvGraph builds the pipeline and hands it to the
 * graph; tvGraphOpened receives the open result, runs the graph and restores the channel. A start
 * that fails ends in abortTvStart or tvModeFailedAbruptly. Sound is an optional branch:
 * m_soundElements holds its element names, so that an error from one of them costs the sound and
 * not the picture. ReapplyCaptureSettings reads the card's state back into the settings and starts
 * again, and the short methods at the end answer the channel unit's questions.
 */
#include "capture/tvsession.h"

#include "capture/capturedevicechoice.h"
#include "capture/captureformat.h"
#include "capture/capturehost.h"
#include "capture/channeltuner.h"
#include "capture/soundmixer.h"
#include "model/debuglog.h"
#include "model/sourcemode.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCapture)

namespace zuv {

namespace {

const QString kChooseDevice =
    QStringLiteral("Please select the video capture device from the Settings menu.");
const QString kEndOfProcedure = QStringLiteral("end of the capture procedure");

// What finding an interface answers when the device lacks it.
constexpr ResultCode E_NOINTERFACE = qint32(0x80004002u);

// Null when GStreamer has no such factory, so the result is tested before it is used.
GstObjectPtr<GstElement> makeNamed(const char *factory, const char *name) {
    return adoptGstObject(gst_element_factory_make(factory, name));
}

// The names of an element and, for a bin, of everything inside it.
void collectElementNames(GstElement *element, QStringList *names) {
    // The bin's own name goes in first, then those of its children at any depth, because an error
    // can name an inner element rather than the bin around it.
    names->append(QString::fromUtf8(GST_OBJECT_NAME(element)));
    if (!GST_IS_BIN(element))
        return;
    GstIterator *children = gst_bin_iterate_recurse(GST_BIN(element));
    GValue item = G_VALUE_INIT;
    // The loop ends at the first answer that is not OK, which includes a bin whose children change
    // during the walk. The list is complete only while nobody else alters the bin, as here, before
    // the elements join a pipeline.
    while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
        names->append(QString::fromUtf8(GST_OBJECT_NAME(g_value_get_object(&item))));
        // The value holds a reference to the child. Resetting it drops that reference and leaves
        // the value ready for the next one.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(children);
}

// Adds the elements in order and links each to the one before it. A refused add ends the work at
// once, with the later elements still outside the pipeline; a refused link is only noted, so the
// rest are still added. False can therefore mean a partly filled pipeline, which addSound has to
// clean up.
bool addAndLink(GstElement *pipeline, const std::vector<GstElement *> &chain) {
    bool linked = true;
    GstElement *previous = nullptr;
    for (GstElement *element : chain) {
        if (!gst_bin_add(GST_BIN(pipeline), element))
            return false;
        if (previous && !gst_element_link(previous, element))
            linked = false;
        previous = element;
    }
    return linked;
}

// Maps the 16-bit volume scale to a gain: 0 gives silence, 49152 about 0.75 and 65535 exactly 1.0.
// Values outside that range are not clamped.
double tvVolumeFactor(int volume) {
    return double(volume) / 65535.0;
}

} // namespace

QString unexpectedFailureMessage() {
    return QStringLiteral(
        "An unknown error has occurred. If it persists, please enable Debugging Mode and, after "
        "closing the program, send the log file \"dev.txt\" to support@zuvplayer.org.");
}

// The TV side of a mode change: prepare attaches the filters TV needs and leave takes them off
// again.
class TvSession::ModeHandler final : public SourceModeHandler {
public:
    explicit ModeHandler(TvSession &tv) : m_tv(tv) {}
    void leave(const ModeContext &c) override {
        const ModeFilters &f = c.filters;
        // The graph is stopped and cleared before its filters are detached. Both deinterlacers are
        // detached whatever the setting says, since it may have changed since prepare chose one of
        // them.
        c.stopGraph();
        c.graph.clearGraph();
        c.detach(f.VideoFilter);
        c.detach(f.Deinterlace);
        c.detach(f.Deinterlace2);
        m_tv.noteLastTvChannel();
    }
    void prepare(const ModeContext &c) override {
        const ModeFilters &f = c.filters;
        c.graph.setMode(GraphMode::Capture);
        c.graph.setActive(false);
        c.attach(f.VideoFilter);
        // Mode 1 attaches Deinterlace and mode 2 Deinterlace2; any other value attaches neither.
        const int deinterlace = m_tv.m_settings.deinterlaceMode; // 0 none, 1 normal, 2 DScaler
        if (deinterlace == 1)
            c.attach(f.Deinterlace);
        else if (deinterlace == 2)
            c.attach(f.Deinterlace2);
        m_tv.m_devices.takeBackAudioCapture();
        c.graph.setActive(true);
        m_tv.m_mixer.RestoreTVBassTreble();
        c.host.TVComponents(true);
    }

private:
    TvSession &m_tv;
};

TvSession::TvSession(Parts parts, QObject *parent)
    : QObject(parent), m_host(parts.host), m_source(parts.source), m_graph(parts.graph),
      m_filters(parts.filters), m_settings(parts.settings), m_log(parts.log),
      m_dialogs(parts.dialogs), m_registry(parts.registry), m_devices(parts.devices),
      m_mixer(parts.mixer) {
    // The conversion is made here, inside the class, because make_unique would otherwise make it
    // from outside, where a base that is not public is out of reach.
    ChannelHost &channelHost = *this;
    m_channels = std::make_unique<ChannelUnit>(channelHost, this);
    // Keeps a copy of the selection for noteLastTvChannel, which runs when TV mode is left.
    connect(m_channels.get(), &ChannelUnit::selectionChanged, this,
            [this](int index) { m_selectedChannel = index; });
}

TvSession::~TvSession() = default;

std::unique_ptr<SourceModeHandler> TvSession::makeModeHandler() {
    return std::make_unique<ModeHandler>(*this);
}

void TvSession::message(const QString &text) {
    m_dialogs.showMessage(text, DialogService::Icon::None, m_host.dialogOwner());
}

void TvSession::showDeviceMenus() {
    // The card modes show these; before any card mode ran they are hidden, and the message that
    // sends the user there would point at nothing.
    m_host.setItemVisible(QStringLiteral("Devices"), true);
    m_host.setItemVisible(QStringLiteral("Devices2"), true);
}

// Reads the flag and clears it, so it counts for one start. OnSelectCanale and ListBox2Click set
// it before they call Capture1Click, which then skips enterTvLayout.
bool TvSession::takeChannelStartPending() {
    const bool pending = m_channelStartPending;
    m_channelStartPending = false;
    return pending;
}

// --- TV mode ------------------------------------------------------------------------------------

void TvSession::Capture1Click() {
    m_log.add(QStringLiteral("initializing tv capture mode..."));
    m_host.setItemVisible(QStringLiteral("Stations1"), false);
    m_host.setItemVisible(QStringLiteral("Channels1"), true);
    // Tested before file playback is suspended and the card released, so a start without a chosen
    // device leaves both as they were.
    if (!m_devices.VideoDeviceChosen()) {
        showDeviceMenus();
        m_dialogs.showMessage(kChooseDevice, DialogService::Icon::Information,
                              m_host.dialogOwner());
        m_log.add(kEndOfProcedure);
        return;
    }
    m_host.setStatusPanel(0, QStringLiteral("Initializing TV Mode..."));
    if (!takeChannelStartPending())
        m_host.enterTvLayout();

    m_host.suspendFilePlayback();
    if (m_channels->channelCountAtStartup() != -1 && !m_settings.webcamMode)
        m_channels->CanaleREG();

    m_host.setStatusPanel(0, QStringLiteral("Preparing filters..."));
    // The interfaces of an earlier run are given up here and openCard below gets them anew, so a
    // restart while TV is already running takes the same path as a first start.
    m_devices.releaseCard();
    if (!m_host.filterCleanup(SourceMode::Tv))
        return tvModeFailedAbruptly(QStringLiteral("filter cleanup"));
    m_log.add(QStringLiteral("filter cleanup complete"));
    // Set only after the cleanup has succeeded. graphError ignores errors in any mode but this
    // one.
    m_source.setMode(SourceMode::Tv);
    m_channels->DataFill();

    // A webcam skips crossbar, standard, pin format and tuner and goes from the opened device
    // straight to rendering.
    const bool webcam = m_settings.webcamMode;
    QString openError;
    if (!m_devices.openCard(&openError))
        return tvModeFailedAbruptly(openError);
    if (webcam)
        return renderTvGraph(true);

    CaptureDeviceInterfaces &card = *m_devices.card();
    // A first route that does not depend on the stored routing. The stored list, when it is used,
    // comes later and wins: with {0, 2}, output 1 is first routed to input 3 here and then to
    // input 2.
    if (!m_settings.compatibilityMode) {
        m_host.setStatusPanel(0, QStringLiteral("Routing crossbar pins..."));
        m_lastResult = card.crossbar ? S_OK : E_NOINTERFACE;
        if (card.crossbar)
            card.crossbar->Route(1, 3); // errors of this step are ignored
    }
    // With driver defaults the TV standard and the stored routing are left as the card has them.
    // The pin format and the tuner mode below are set in either case.
    if (!m_settings.useDriverDefaults) {
        const bool capturePin = m_settings.useCapturePin;
        m_host.setStatusPanel(0, QStringLiteral("Preparing filters..."));
        m_lastResult = card.decoder ? S_OK : E_NOINTERFACE;
        if (card.decoder)
            m_log.add(capturePin ? QStringLiteral("using capture pin - ok")
                                 : QStringLiteral("using preview pin - ok"));

        m_host.setStatusPanel(0, QStringLiteral("Setting TV format..."));
        // A card without a decoder ends the start, while a decoder that merely refuses the stored
        // standard does not.
        if (!card.decoder) {
            message(QStringLiteral("An error has occured while setting TV format..."));
            m_log.add(QStringLiteral("setting tv format - errors encountered"));
            return abortTvStart(true);
        }
        m_lastResult = card.decoder->put_TVFormat(m_settings.savedTvFormat);
        if (m_lastResult == S_OK)
            m_log.add(QStringLiteral("setting tv format - succesfully"));
        else // the card keeps decoding its own standard; the stored one stays for the next card
            qCWarning(lcCapture).noquote() << "tv: the card does not decode standard" << Qt::hex
                                           << m_settings.savedTvFormat << "and keeps its own";

        m_host.setStatusPanel(0, QStringLiteral("Routing crossbar pins..."));
        m_lastResult = card.crossbar ? S_OK : E_NOINTERFACE;
        if (card.crossbar)
            m_log.add(QStringLiteral("engaging crossbar - succesfully"));
        const QList<int> &routing = m_settings.crossbarRouting;
        // Only a stored routing needs a crossbar. With an empty list the loop below makes no pass,
        // so the null crossbar is not touched; a list with entries and no crossbar stops here.
        if (!routing.isEmpty() && !card.crossbar) {
            message(QStringLiteral("An error has occured while setting up the crossbar. Perhaps "
                                   "the capture card is in use by another application."));
            m_log.add(QStringLiteral("engaging corssbar - errors encountered"));
            return abortTvStart(true);
        }
        // The position in the list is the output pin and the value its input: {2, 3} gives
        // Route(0, 2) and Route(1, 3). The results are not looked at, so a refused route does not
        // stop the start.
        for (int output = 0; output < routing.size(); ++output)
            card.crossbar->Route(output, routing.at(output));
    }

    const struct {
        const char *status;
        const char *failureLog;
    } pins[] = {
        {"Setting up video stream on preview pin...",
         "failed setting video mode (preview), aborting..."},
        {"Setting up video stream on capture pin...",
         "failed setting video mode (capture), aborting..."},
    };
    // Both passes set the same format on the same stream configuration; they differ in the status
    // text and in the line logged on failure.
    for (const auto &pin : pins) {
        m_host.setStatusPanel(0, QString::fromLatin1(pin.status));
        const CaptureFormatResult format = SetCaptureFormat(
            card.streamConfig.get(), m_settings.captureWidth, m_settings.captureHeight, 32,
            m_settings.captureFps, m_settings.colourCompression);
        m_lastResult = format.result;
        if (!format.ok()) {
            m_dialogs.showMessage(format.errorText, DialogService::Icon::Error);
            m_dialogs.showMessage(
                QStringLiteral("Failed setting video mode. Capture mode aborted."),
                DialogService::Icon::Error);
            m_log.add(QString::fromLatin1(pin.failureLog));
            // False undoes the layout and nothing more: the card stays open and the source mode
            // stays Tv.
            return abortTvStart(false);
        }
    }

    m_host.setStatusPanel(0, QStringLiteral("Acquiring tvtuner interfaces..."));
    m_host.setStatusPanel(0, QStringLiteral("Setting up television mode..."));
    // Without a tuner the start ends, but a tuner that refuses TV mode only goes without the
    // success line in the log, and rendering follows.
    if (!card.tuner) {
        message(QStringLiteral("An error has occured while setting up interfaces for TV mode..."));
        m_log.add(QStringLiteral("setting tvtuner mode to TV - errors"));
        return abortTvStart(true);
    }
    m_lastResult = card.tuner->put_Mode(AMTUNER_MODE_TV);
    if (m_lastResult == S_OK)
        m_log.add(QStringLiteral("setting tvtuner mode to TV - success"));
    renderTvGraph(false);
}

void TvSession::renderTvGraph(bool webcam) {
    m_host.setStatusPanel(0, QStringLiteral("Rendering..."));
    // The text of status panel 3 decides the renderer, so changing what that panel shows changes
    // what is built here. Only the exact texts "Overlay" and "VMR9" lead to a pipeline.
    const QString renderer = m_host.statusPanel(3);
    const bool overlay = renderer == QLatin1String("Overlay");
    if (!overlay && renderer != QLatin1String("VMR9")) {
        // Nothing to render into: the graph runs unconnected.
        OpenResult nothing;
        return tvGraphOpened(nothing);
    }
    const int deinterlace = m_settings.deinterlaceMode;
    // Both 0 and -1 mean no deinterlacing. buildTvPipeline makes the same test, and the two must
    // agree for the log and the error text to match what was built.
    const bool stageA = deinterlace != 0 && deinterlace != -1;
    if (stageA)
        m_log.add(overlay ? QStringLiteral("attempting deinterlace on overlay...")
                          : QStringLiteral("attempting deinterlace on vmr9..."));
    else
        m_log.add(overlay ? QStringLiteral("attempting overlay (no deint)...")
                          : QStringLiteral("attempting vmr9 (no deint)..."));
    const QString pinName =
        m_settings.useCapturePin ? QStringLiteral("capture pin") : QStringLiteral("preview pin");

    // Kept because tvGraphOpened may have to build the pipeline again without sound and is not
    // given this argument.
    m_webcam = webcam;
    QString error;
    bool linked = false;
    auto pipeline = buildTvPipeline(webcam, m_devices.AudioDeviceChosen(), &linked, &error);
    // Null means that a needed element could not be made, which ends the start. A pipeline that
    // was made but did not link goes on to adoptPipeline with E_FAIL as the last result.
    if (!pipeline) {
        qCWarning(lcCapture).noquote() << "tv graph:" << error;
        message(stageA ? QStringLiteral("Error rendering from capture card. If the Deinterlace "
                                        "filter is not installed, please install it from ZUV "
                                        "Components")
                       : QStringLiteral("Error rendering from capture card..."));
        m_log.add(QStringLiteral("errors using ") + pinName);
        return abortTvStart(true);
    }
    m_lastResult = linked ? S_OK : E_FAIL;
    if (linked)
        m_log.add(QStringLiteral("success using ") + pinName);
    // The start continues in tvGraphOpened, so code placed after this call must not count on a
    // running graph.
    m_graph.adoptPipeline(std::move(pipeline), this,
                          [this](const OpenResult &result) { tvGraphOpened(result); });
}

// The picture chain is source, the card's format where known, tee, queue, deinterlacer if chosen,
// converter and sink; the sound is a separate chain in the same pipeline. Returns null, with
// *error filled, when a required element is lacking. *linked speaks for the picture chain alone,
// as trouble with the sound is dealt with in addSound.
GstObjectPtr<GstElement> TvSession::buildTvPipeline(bool webcam, bool withSound, bool *linked,
                                                    QString *error) {
    const int deinterlace = m_settings.deinterlaceMode;
    const bool stageA = deinterlace != 0 && deinterlace != -1;
    // Making the elements is where a missing deinterlacer or device shows; linking them is the
    // render call, whose refusal only leaves the graph unconnected.
    auto pipeline = adoptGstObject(gst_pipeline_new("zuvtv"));
    auto source = m_graph.createFilterElement(*m_filters.VideoFilter, error);
    GstObjectPtr<GstElement> deinterlacer;
    if (stageA)
        deinterlacer = m_graph.createFilterElement(
            deinterlace == 1 ? *m_filters.Deinterlace : *m_filters.Deinterlace2, error);
    auto sink = m_graph.createVideoSink();
    // Preview and capture branches: broadcasting takes a second branch of the tee later.
    auto tee = makeNamed("tee", "capturetee");
    auto queue = makeNamed("queue", "previewqueue");
    // Passes through when the sink takes the card's format.
    auto convert = makeNamed("videoconvert", "previewconvert");
    GstObjectPtr<GstElement> caps;
    const CaptureDeviceInterfaces *card = m_devices.card();
    // The caps come from the format the card reports now, not from the size and rate in the
    // settings. Without a stream configuration or a reported format there is no caps filter, and
    // source and tee negotiate freely.
    if (!webcam && card && card->streamConfig) {
        if (const auto format = card->streamConfig->GetFormat()) {
            caps = makeNamed("capsfilter", "captureformat");
            GstCaps *wanted = gst_caps_from_string(formatCaps(*format).toUtf8().constData());
            // The element takes its own reference to the caps, so ours is dropped afterwards. Text
            // that does not parse gives null caps, and the filter is then left out rather than
            // added without a format.
            if (caps && wanted)
                g_object_set(caps.get(), "caps", wanted, nullptr);
            if (wanted)
                gst_caps_unref(wanted);
            else
                caps.reset();
        }
    }
    // One test covers all required elements, and those already made are freed on return. The caps
    // filter is not tested because the chain works without it.
    if (!pipeline || !source || !sink || !tee || !queue || !convert || (stageA && !deinterlacer)) {
        // createFilterElement may already have given a more exact reason, which is kept.
        if (error->isEmpty())
            *error = QStringLiteral("a GStreamer element of the TV graph could not be made");
        return {};
    }
    std::vector<GstElement *> chain{source.get()};
    if (caps)
        chain.push_back(caps.get());
    chain.insert(chain.end(), {tee.get(), queue.get()});
    if (deinterlacer)
        chain.push_back(deinterlacer.get());
    chain.insert(chain.end(), {convert.get(), sink.get()});
    *linked = addAndLink(pipeline.get(), chain);
    // Emptied even when no sound is wanted. On the rebuild without sound this makes isSoundElement
    // answer false, so a second failure counts as the picture's and tvGraphOpened does not rebuild
    // for ever.
    m_soundElements.clear();
    if (withSound)
        addSound(pipeline.get());
    return pipeline;
}

void TvSession::addSound(GstElement *pipeline) {
    // The card's sound comes from an audio capture device (ALSA and the like) rather than a line
    // into the sound card, so the graph plays it. Without it the picture still shows.
    QString error;
    auto source = m_graph.createFilterElement(*m_filters.AudioFilter, &error);
    auto queue = makeNamed("queue", "tvsoundqueue");
    auto convert = makeNamed("audioconvert", "tvsoundconvert");
    auto resample = makeNamed("audioresample", "tvsoundresample");
    auto volume = makeNamed("audioamplify", "tvvolume");
    auto sink = m_graph.createAudioSink();
    // An element that cannot be made leaves the pipeline as it was, since nothing has been added
    // yet.
    if (!source || !queue || !convert || !resample || !volume || !sink) {
        qCWarning(lcCapture).noquote()
            << "tv sound: left out:"
            << (error.isEmpty() ? QStringLiteral("an element is missing") : error);
        m_log.add(QStringLiteral("tv sound - errors, picture only"));
        return;
    }
    // The name must be set before the element joins the pipeline, because GStreamer refuses to
    // rename an object that has a parent, and before the names are collected below.
    gst_object_set_name(GST_OBJECT(source.get()), "tvsoundsource");
    // The new branch starts at the current volume. applyVolume later finds this element by its
    // name, "tvvolume".
    g_object_set(volume.get(), "amplification", tvVolumeFactor(m_host.tvVolume()), nullptr);
    const std::vector<GstElement *> chain{source.get(),   queue.get(),  convert.get(),
                                          resample.get(), volume.get(), sink.get()};
    QStringList names;
    // The names are collected now but stored only once the branch is linked, so m_soundElements
    // does not list a branch that was left out.
    for (GstElement *element : chain)
        collectElementNames(element, &names);
    if (!addAndLink(pipeline, chain)) {
        qCWarning(lcCapture) << "tv sound: its branch does not link; picture only";
        m_log.add(QStringLiteral("tv sound - errors, picture only"));
        // addAndLink may have stopped half way, so only elements that reached the pipeline are
        // removed. A source left there unlinked would fail when the graph runs, and its error
        // would pass for the card's.
        for (GstElement *element : chain) {
            if (GST_OBJECT_PARENT(element) == GST_OBJECT(pipeline))
                gst_bin_remove(GST_BIN(pipeline), element);
        }
        return;
    }
    m_soundElements = names;
}

void TvSession::applyVolume(int volume) {
    // Acts only on a pipeline named "zuvtv" or "zuvfm" whose sound branch is present; g_strcmp0
    // gives 0 for equal names, so the inner test is true when neither matches. In other cases the
    // volume change does nothing here.
    GstElement *pipeline = m_graph.pipeline();
    if (!pipeline || m_soundElements.isEmpty() ||
        (g_strcmp0(GST_OBJECT_NAME(pipeline), "zuvtv") &&
         g_strcmp0(GST_OBJECT_NAME(pipeline), "zuvfm")))
        return;
    // The lookup returns a reference of its own, which the smart pointer gives back on return.
    const GstObjectPtr<GstElement> element(gst_bin_get_by_name(GST_BIN(pipeline), "tvvolume"));
    if (element)
        g_object_set(element.get(), "amplification", tvVolumeFactor(volume), nullptr);
}

// An error that names no element counts as the picture's.
bool TvSession::isSoundElement(const QString &name) const {
    return !name.isEmpty() && m_soundElements.contains(name);
}

// Called for each open result, so up to twice in a start: a failure in the sound branch leads to a
// second pipeline without sound, whose result comes back here.
void TvSession::tvGraphOpened(const OpenResult &result) {
    if (!result.opened() && isSoundElement(result.source)) {
        // The sound failed (device busy, no output): show the picture without it.
        qCWarning(lcCapture).noquote() << "tv sound:" << result.error << "- picture only";
        m_log.add(QStringLiteral("tv sound - errors, picture only"));
        QString error;
        bool linked = false;
        auto pipeline = buildTvPipeline(m_webcam, false, &linked, &error);
        // If even the picture-only pipeline cannot be built, control falls through to the failure
        // path below with the first result.
        if (pipeline) {
            m_graph.adoptPipeline(std::move(pipeline), this,
                                  [this](const OpenResult &again) { tvGraphOpened(again); });
            return;
        }
    }
    m_host.setStatusPanel(0, QString());
    m_log.add(QStringLiteral("tv init complete"));
    // run() is tried only on a graph that opened; either failure ends with the same message and a
    // full teardown.
    if (!result.opened() || !m_graph.run()) {
        if (!result.opened())
            qCWarning(lcCapture).noquote() << "tv graph:" << result.error;
        message(QStringLiteral("Error playing content from capture card..."));
        m_log.add(QStringLiteral("filtergraph play error"));
        return abortTvStart(true);
    }
    m_source.setPlayState(PlayState::Playing);
    m_host.setTvVolume(m_settings.tvVolume);
    restoreChannelAfterStart();
    m_log.add(QStringLiteral("rendering..."));
    m_log.add(kEndOfProcedure);
}

// Takes errors from a running graph. One that arrives in another mode, after the pipeline is gone
// or while one with another name is in place is ignored, so it cannot stop something else.
void TvSession::graphError(const QString &text, const QString &source) {
    GstElement *pipeline = m_graph.pipeline();
    if (m_source.mode() != SourceMode::Tv || !pipeline ||
        g_strcmp0(GST_OBJECT_NAME(pipeline), "zuvtv"))
        return;
    if (isSoundElement(source)) {
        // The picture has its own branch and goes on.
        qCWarning(lcCapture).noquote() << "tv sound lost:" << text;
        m_log.add(QStringLiteral("tv sound - errors, picture only"));
        return;
    }
    // The card went away or its driver failed: an orderly stop rather than a frozen picture.
    qCWarning(lcCapture).noquote() << "tv graph failed while running:" << text;
    message(QStringLiteral("Error playing content from capture card..."));
    m_log.add(QStringLiteral("filtergraph play error"));
    abortTvStart(true);
}

void TvSession::restoreChannelAfterStart() {
    // With driver defaults or a webcam no channel is tuned after the start.
    if (m_settings.useDriverDefaults || m_settings.webcamMode)
        return;
    m_channels->restoreChannel(m_host.startupChannelName());
}

// Undoes a start, or a running picture when called from graphError. With tearDown false only the
// layout goes back; with true the filters are cleaned up, the card is released and the play state
// becomes Stopped.
void TvSession::abortTvStart(bool tearDown) {
    m_host.leaveTvLayout();
    if (!tearDown)
        return;
    m_host.filterCleanup(SourceMode::None);
    m_devices.releaseCard();
    // The pipeline these names belong to is finished, and with the list empty applyVolume has no
    // branch to act on.
    m_soundElements.clear();
    m_source.setPlayState(PlayState::Stopped);
}

// For failures before there is a graph: the filter cleanup or the opening of the card. Unlike
// abortTvStart it also silences the sound card line and clears the status text, and it leaves the
// play state alone.
void TvSession::tvModeFailedAbruptly(const QString &what) {
    qCWarning(lcCapture).noquote() << "tv mode:" << what;
    m_dialogs.showMessage(unexpectedFailureMessage(), DialogService::Icon::Error,
                          m_host.dialogOwner());
    m_log.add(QStringLiteral("tv mode failed abruptly..."));
    m_host.leaveTvLayout();
    m_mixer.MuteForSwitch(true);
    m_host.filterCleanup(SourceMode::None);
    m_devices.releaseCard();
    m_host.setStatusPanel(0, QString());
}

// --- Capture format, TV standard and property pages ---------------------------------------------

bool TvSession::liveCaptureEngaged() const {
    // The graph can run and has no length to seek in: a card mode's live graph.
    return m_source.GetTV() && m_graph.isActive() && m_graph.pipeline() != nullptr;
}

// Answers 0 both without a decoder and when the decoder gives no standard; m_lastResult tells them
// apart, with E_NOINTERFACE for the first and S_OK for the second. `card` may point into
// `temporary`, so it is good only as long as that lives.
qint32 TvSession::GetFormatTv() {
    std::optional<CaptureDeviceInterfaces> temporary;
    CaptureDeviceInterfaces *card = m_devices.cardInterfaces(temporary);
    m_lastResult = card && card->decoder ? S_OK : E_NOINTERFACE;
    if (!card || !card->decoder)
        return 0;
    return card->decoder->get_TVFormat().value_or(0);
}

// Sets the standard on the card alone. The stored one does not change until ReapplyCaptureSettings
// reads it back.
void TvSession::PutFormatTv(qint32 standard) {
    std::optional<CaptureDeviceInterfaces> temporary;
    CaptureDeviceInterfaces *card = m_devices.cardInterfaces(temporary);
    m_lastResult = card && card->decoder ? S_OK : E_NOINTERFACE;
    if (!card || !card->decoder)
        return;
    m_lastResult = card->decoder->put_TVFormat(standard);
    if (m_lastResult != S_OK)
        qCInfo(lcCapture).noquote()
            << "tv standard" << Qt::hex << standard << "refused:" << AMGetErrorText(m_lastResult);
}

void TvSession::ReapplyCaptureSettings() {
    if (m_settings.webcamMode) {
        Capture1Click();
        return;
    }
    // Capture mode as the card modes set it: a custom file or stream also builds its graph by
    // hand, and is no card to record.
    if (m_graph.mode() != GraphMode::Capture || !m_source.GetTV())
        return;
    // Must be off before the restart, or Capture1Click would skip the standard and the routing
    // recorded below.
    m_settings.useDriverDefaults = false;

    std::optional<CaptureDeviceInterfaces> temporary;
    CaptureDeviceInterfaces *card = m_devices.cardInterfaces(temporary);
    m_lastResult = card && card->crossbar ? S_OK : E_NOINTERFACE;
    // Without a crossbar there are no pins to record, and a TV start then routes nothing.
    QList<int> routing;
    // Builds the list Capture1Click replays, one input per output and at most kMaxCrossbarEntries
    // of them. An output whose route cannot be read is kept as -1 so that later ones hold their
    // place: routed, unknown, routed may give {0, -1, 3}.
    if (card && card->crossbar) {
        const int outputs = qMin(card->crossbar->outputPinCount(), kMaxCrossbarEntries);
        for (int output = 0; output < outputs; ++output)
            routing.append(card->crossbar->get_IsRoutedTo(output).value_or(-1));
    }
    // Stored even when empty. An old list kept for a card without a crossbar would make the next
    // start abort.
    m_settings.crossbarRouting = routing;
    if (card && card->decoder) {
        // A standard that cannot be read leaves the stored one in place.
        if (const std::optional<qint32> standard = card->decoder->get_TVFormat())
            m_settings.savedTvFormat = *standard;
    }

    m_graph.clearGraph();
    const CaptureFormatResult format =
        SetCaptureFormat(card ? card->streamConfig.get() : nullptr, m_settings.captureWidth,
                         m_settings.captureHeight, 32, 25, m_settings.colourCompression);
    m_lastResult = format.result;
    // The failure is reported but does not stop the restart, which sets the format again itself.
    if (!format.ok()) {
        m_dialogs.showMessage(format.errorText, DialogService::Icon::Error);
        m_dialogs.showMessage(QStringLiteral("Failed setting video mode"),
                              DialogService::Icon::Error);
    }
    // Interfaces opened only for this call are let go before Capture1Click opens the card for
    // itself. `card` must not be used after this line.
    temporary.reset();
    Capture1Click();
}

// --- Channels ------------------------------------------------------------------------------------

void TvSession::OnSelectCanale(int tag) {
    // From normal playback TV is started first and the channel handled after it. The flag is set
    // before the call because Capture1Click reads it on the way.
    if (m_graph.mode() == GraphMode::Normal) {
        m_channelStartPending = true;
        Capture1Click();
    }
    m_channels->OnSelectCanale(tag);
}

void TvSession::ListBox2Click() {
    // The FM branch belongs to FM mode's stations.
    const int index = m_channels->selectedIndex();
    // A negative index means that nothing is selected. The index is taken before TV starts because
    // DataFill fills the list again during the start.
    if (m_source.mode() == SourceMode::Fm || index < 0)
        return;
    if (m_source.mode() == SourceMode::Normal) {
        m_channelStartPending = true;
        Capture1Click();
        // The TV start rebuilt the list; the entry clicked is tuned all the same.
        m_channels->select(index);
    }
    m_channels->ChangeChannel(index);
}

void TvSession::noteLastTvChannel() {
    // With no selection the channel remembered earlier is kept.
    if (m_selectedChannel >= 0)
        m_lastTvChannel = m_selectedChannel;
}

// The tuner stays owned by the card's interfaces, so the pointer is good only until the card is
// released; ask again rather than keep it. Null also while the graph is not in capture mode, even
// if a card is open.
ChannelTuner *TvSession::findTuner() {
    CaptureDeviceInterfaces *card = m_devices.card();
    if (m_graph.mode() != GraphMode::Capture || !card || !card->tuner)
        return nullptr;
    return card->tuner.get();
}

bool TvSession::enhancedAudioMode() const {
    return m_host.enhancedAudio();
}

void TvSession::muteForSwitch(bool silence) {
    m_mixer.MuteForSwitch(silence);
}

bool TvSession::osdChannelNames() const {
    return m_host.osdChannelNames();
}

QString TvSession::statusText() const {
    return m_host.statusPanel(0);
}

void TvSession::setStatusText(const QString &text) {
    m_host.setStatusPanel(0, text);
}

bool TvSession::muteBoxChecked() const {
    return m_mixer.muteChecked();
}

// Reads the host's TV volume and not m_mixer, just as setMixerVolume sets it there.
int TvSession::mixerVolume() const {
    return m_host.tvVolume();
}

void TvSession::setMixerVolume(int volume) {
    m_host.setTvVolume(volume);
}

// The view's live levels come first; without a view the stored levels stand in.
ImageLevels TvSession::imageLevels() const {
    if (m_channelView.imageLevels)
        return m_channelView.imageLevels();
    return m_host.storedImageLevels();
}

void TvSession::setImageLevels(const ImageLevels &levels) {
    // Without a view the new levels are dropped, not stored.
    if (m_channelView.setImageLevels)
        m_channelView.setImageLevels(levels);
}

QString TvSession::channelTablePath() const {
    return m_host.channelTablePath();
}

} // namespace zuv
