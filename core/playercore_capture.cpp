// The capture device lists and TV mode of the core.
#include "core/playercore.h"

#include "capture/captureformat.h"
#include "capture/simulatedcard.h"
#include "capture/soundmixer.h"
#include "core/modecleanup.h"
#include "core/startup.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCore)

namespace zuv {

namespace {

const QString kChooseDevice =
    QStringLiteral("Please select the video capture device from the Settings menu.");
// Logged where the start gives up for want of a chosen device and where tvGraphOpened has the
// picture running. The failure exits log lines of their own instead.
const QString kEndOfProcedure = QStringLiteral("end of the capture procedure");

// What FindInterface answers when the device lacks the interface.
constexpr ResultCode E_NOINTERFACE = qint32(0x80004002u);

} // namespace

// Stands outside the unnamed namespace, so other units can link to it. Here tvModeFailedAbruptly
// shows it, while the detailed reason goes to the log category.
QString unexpectedFailureMessage() {
    return QStringLiteral(
        "An unknown error has occurred. If it persists, please enable Debugging Mode and, after "
        "closing the program, send the log file \"dev.txt\" to support@zuvplayer.org.");
}

// The zuv:: prefix is needed: inside the class the bare name means this method, not the free
// function that scans one kind of device.
void PlayerCore::enumerateCaptureDevices() {
    setCaptureDevices(zuv::enumerateCaptureDevices(CaptureDeviceKind::Video, m_simulatedDevices),
                      zuv::enumerateCaptureDevices(CaptureDeviceKind::Audio, m_simulatedDevices));
}

// Lists scanned beforehand take the same path as a scan made here, so the stored choice and the
// enabled commands follow in both cases. The audio renderers object must exist by now.
void PlayerCore::setDeviceLists(DeviceLists lists) {
    setCaptureDevices(std::move(lists.video), std::move(lists.audio));
    m_playback.renderers->setDevices(std::move(lists.renderers));
}

// The lists are moved into place first, because the restoring step needs their sizes and the
// bindings below read from them. The result is kept in m_restoredDevices, as reselectDevices uses
// its checked items later.
void PlayerCore::setCaptureDevices(QList<CaptureDevice> video, QList<CaptureDevice> audio) {
    m_videoDevices = std::move(video);
    m_audioDevices = std::move(audio);
    StoredDeviceChoice stored;
    stored.videoDeviceChosen = m_settings.videoDeviceChosen;
    stored.videoDeviceIndex = m_settings.videoDeviceIndex;
    stored.audioDeviceChosen = m_settings.audioDeviceChosen;
    stored.audioDeviceIndex = m_settings.audioDeviceIndex;
    stored.videoMenuIndex = m_settings.videoCaptureItem;
    stored.audioMenuIndex = m_settings.audioCaptureItem;
    m_restoredDevices =
        restoreDeviceChoice(stored, int(m_videoDevices.size()), int(m_audioDevices.size()));
    // The stored values stay as they were (a device may come back); only what exists is bound.
    if (m_restoredDevices.videoDevice && !m_restoredDevices.checkedVideoItem) {
        // Binds without touching the settings. When a menu item is to be checked as well, this
        // branch is skipped and reselectDevices does the binding through OnSelectDevice.
        m_videoDeviceIndex = *m_restoredDevices.videoDevice;
        const CaptureDevice &device = m_videoDevices.at(m_videoDeviceIndex);
        m_filters.VideoFilter->bind(device.description, device.name);
    }
    // Sound is restored apart from the picture, so either device can be missing without holding
    // back the other.
    if (m_restoredDevices.audioDevice && !m_restoredDevices.checkedAudioItem) {
        m_audioDeviceIndex = *m_restoredDevices.audioDevice;
        const CaptureDevice &device = m_audioDevices.at(m_audioDeviceIndex);
        m_filters.AudioFilter->bind(device.description, device.name);
    }
    // The video list alone decides, for radio too. An empty audio list disables nothing, since TV
    // can run without sound.
    const bool haveVideo = !m_videoDevices.isEmpty();
    for (const char *id : {"Capture1", "Radio1", "Broadcast1"})
        m_commands.setEnabled(QString::fromLatin1(id), haveVideo);
}

void PlayerCore::showDeviceMenus() {
    // The card modes show these; before any card mode ran they are hidden, and the message that
    // sends the user there would point at nothing.
    m_commands.setVisible(QStringLiteral("Devices"), true);
    m_commands.setVisible(QStringLiteral("Devices2"), true);
}

// Goes through the selection handlers, so besides binding the filters this writes the settings
// again. The handlers ignore an index outside the current lists.
void PlayerCore::reselectDevices() {
    if (m_restoredDevices.checkedVideoItem)
        OnSelectDevice(*m_restoredDevices.checkedVideoItem);
    if (m_restoredDevices.checkedAudioItem)
        OnSelectDevice2(*m_restoredDevices.checkedAudioItem);
}

// The index counts into m_videoDevices: with three devices 2 is taken and 3 is ignored. The filter
// and m_videoDeviceIndex must change together, because Capture1Click opens the card by the index
// while buildTvPipeline makes its source from the filter.
void PlayerCore::OnSelectDevice(int index) {
    if (index < 0 || index >= m_videoDevices.size())
        return;
    const CaptureDevice &device = m_videoDevices.at(index);
    m_filters.VideoFilter->bind(device.description, device.name);
    m_videoDeviceIndex = index;
    m_settings.videoDeviceChosen = true;
    m_settings.videoDeviceIndex = index;
    m_settings.videoCaptureItem = index;
}

// The sound counterpart of OnSelectDevice. The new binding is picked up when addTvSound next makes
// its source; a branch already built keeps its element.
void PlayerCore::OnSelectDevice2(int index) {
    if (index < 0 || index >= m_audioDevices.size())
        return;
    const CaptureDevice &device = m_audioDevices.at(index);
    m_filters.AudioFilter->bind(device.description, device.name);
    m_audioDeviceIndex = index;
    m_settings.audioDeviceChosen = true;
    m_settings.audioDeviceIndex = index;
    m_settings.audioCaptureItem = index;
}

// --- TV mode ------------------------------------------------------------------------------------

void PlayerCore::Capture1Click() {
    // The start goes in order: device check, parking a playing file, clean-up, opening the card,
    // setting it up, and building the graph. Its outcome arrives in tvGraphOpened, so returning
    // from here does not by itself mean that TV plays.
    m_log.add(QStringLiteral("initializing tv capture mode..."));
    m_commands.setVisible(QStringLiteral("Stations1"), false);
    m_commands.setVisible(QStringLiteral("Channels1"), true);
    // Tested before the current graph is paused or cleaned up, so without a chosen device whatever
    // is playing goes on behind the message.
    if (!VideoDeviceChosen()) {
        showDeviceMenus();
        m_services.dialogs->showMessage(kChooseDevice, DialogService::Icon::Information,
                                        m_dialogOwner);
        m_log.add(kEndOfProcedure);
        return;
    }
    setStatusPanel(0, QStringLiteral("Initializing TV Mode..."));
    // The flag is set by OnSelectCanale and ListBox2Click just before they call this. It
    // suppresses the layout request for that one start and is cleared below, so the next start
    // asks again.
    if (!ChannelStartPending)
        emit tvLayoutEntryRequested();
    ChannelStartPending = false;

    // The position has to be read while the file is still in the graph. After clearGraph there
    // would be nothing left to read it from.
    if (m_source.mode() == SourceMode::Normal && m_graph->isActive()) {
        m_graph->pause();
        m_source.setPlayState(PlayState::Paused);
        m_transport->savePosition(m_graph->currentPosition_100ns());
        m_graph->clearGraph();
    }
    if (m_channels->channelCountAtStartup() != -1 && !m_settings.webcamMode)
        m_channels->CanaleREG();

    setStatusPanel(0, QStringLiteral("Preparing filters..."));
    // A card held from an earlier start is let go before the new one is opened. The assignment
    // further down would otherwise open the device while the old object still held it.
    m_card.reset();
    if (!FilterCleanup(SourceMode::Tv))
        return tvModeFailedAbruptly(QStringLiteral("filter cleanup"));
    m_log.add(QStringLiteral("filter cleanup complete"));
    // The mode changes only after the clean-up has succeeded, and before the graph is built,
    // because tvGraphError passes over errors that arrive in unrelated modes.
    m_source.setMode(SourceMode::Tv);
    m_channels->DataFill();

    const bool webcam = m_settings.webcamMode;
    QString openError;
    m_card =
        openCaptureDevice(m_videoDevices.at(m_videoDeviceIndex), AutoTuneTable(m_services.registry),
                          simulatedFaultsFromEnvironment(), &openError);
    if (!m_card)
        return tvModeFailedAbruptly(openError);
    // A webcam goes straight to rendering. The crossbar, decoder, capture format and tuner steps
    // below are for TV cards, and a missing tuner would end the start.
    if (webcam)
        return renderTvGraph(true);

    // Refers into m_card, which abortTvStart(true) frees. Nothing may use this reference after
    // such a call, which is why each one is returned from at once.
    CaptureDeviceInterfaces &card = *m_card;
    // Compatibility mode skips this fixed route alone. The stored routing further down depends on
    // useDriverDefaults and comes later, so an entry it has for output 1 is applied after this
    // one.
    if (!m_settings.compatibilityMode) {
        setStatusPanel(0, QStringLiteral("Routing crossbar pins..."));
        LastResult = card.crossbar ? S_OK : E_NOINTERFACE;
        if (card.crossbar)
            card.crossbar->Route(1, 3); // errors of this step are ignored
    }
    // With driver defaults the TV standard and the stored routing stay untouched and no decoder is
    // required. The capture format and tuner mode are still set afterwards.
    if (!m_settings.useDriverDefaults) {
        const bool capturePin = m_settings.useCapturePin;
        setStatusPanel(0, QStringLiteral("Preparing filters..."));
        LastResult = card.decoder ? S_OK : E_NOINTERFACE;
        if (card.decoder)
            m_log.add(capturePin ? QStringLiteral("using capture pin - ok")
                                 : QStringLiteral("using preview pin - ok"));

        setStatusPanel(0, QStringLiteral("Setting TV format..."));
        // Without a decoder there is nothing to set the standard on, so the start ends. A decoder
        // that merely refuses the standard does not stop it.
        if (!card.decoder) {
            m_services.dialogs->showMessage(
                QStringLiteral("An error has occured while setting TV format..."),
                DialogService::Icon::None, m_dialogOwner);
            m_log.add(QStringLiteral("setting tv format - errors encountered"));
            return abortTvStart(true);
        }
        LastResult = card.decoder->put_TVFormat(m_settings.savedTvFormat);
        if (LastResult == S_OK)
            m_log.add(QStringLiteral("setting tv format - succesfully"));
        else // the card keeps decoding its own standard; the stored one stays for the next card
            qCWarning(lcCore).noquote() << "tv: the card does not decode standard" << Qt::hex
                                        << m_settings.savedTvFormat << "and keeps its own";

        setStatusPanel(0, QStringLiteral("Routing crossbar pins..."));
        LastResult = card.crossbar ? S_OK : E_NOINTERFACE;
        if (card.crossbar)
            m_log.add(QStringLiteral("engaging crossbar - succesfully"));
        // The position in the list is the output and the value is what it is routed to: {0, 2}
        // gives Route(0, 0) and Route(1, 2). A card without a crossbar fails only if a routing is
        // stored; with an empty list the loop never runs, so the null pointer is not touched.
        const QList<int> &routing = m_settings.crossbarRouting;
        if (!routing.isEmpty() && !card.crossbar) {
            m_services.dialogs->showMessage(
                QStringLiteral("An error has occured while setting up the crossbar. Perhaps the "
                               "capture card is in use by another application."),
                DialogService::Icon::None, m_dialogOwner);
            m_log.add(QStringLiteral("engaging corssbar - errors encountered"));
            return abortTvStart(true);
        }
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
    // Both rounds apply the same size, rate and compression to the same stream configuration; the
    // row supplies the status text and the log line. The first failure ends the start.
    for (const auto &pin : pins) {
        setStatusPanel(0, QString::fromLatin1(pin.status));
        const CaptureFormatResult format = SetCaptureFormat(
            card.streamConfig.get(), m_settings.captureWidth, m_settings.captureHeight, 32,
            m_settings.captureFps, m_settings.colourCompression);
        LastResult = format.result;
        if (!format.ok()) {
            m_services.dialogs->showMessage(format.errorText, DialogService::Icon::Error);
            m_services.dialogs->showMessage(
                QStringLiteral("Failed setting video mode. Capture mode aborted."),
                DialogService::Icon::Error);
            m_log.add(QString::fromLatin1(pin.failureLog));
            return abortTvStart(false);
        }
    }

    setStatusPanel(0, QStringLiteral("Acquiring tvtuner interfaces..."));
    setStatusPanel(0, QStringLiteral("Setting up television mode..."));
    if (!card.tuner) {
        m_services.dialogs->showMessage(
            QStringLiteral("An error has occured while setting up interfaces for TV mode..."),
            DialogService::Icon::None, m_dialogOwner);
        m_log.add(QStringLiteral("setting tvtuner mode to TV - errors"));
        return abortTvStart(true);
    }
    // A refusal is kept in LastResult and shows as a missing success line in the log. The start
    // goes on to rendering all the same.
    LastResult = card.tuner->put_Mode(AMTUNER_MODE_TV);
    if (LastResult == S_OK)
        m_log.add(QStringLiteral("setting tvtuner mode to TV - success"));
    renderTvGraph(false);
}

// The renderer is recognised by the text of status panel 3, so that panel must read exactly
// "Overlay" or "VMR9" for a pipeline to be built.
void PlayerCore::renderTvGraph(bool webcam) {
    setStatusPanel(0, QStringLiteral("Rendering..."));
    const QString renderer = statusPanel(3);
    const bool overlay = renderer == QLatin1String("Overlay");
    if (!overlay && renderer != QLatin1String("VMR9")) {
        // Nothing to render into: the graph runs unconnected.
        OpenResult nothing;
        return tvGraphOpened(nothing);
    }
    const int deinterlace = m_settings.deinterlaceMode;
    // Both 0 and -1 mean no deinterlacing. The same test stands in buildTvPipeline and has to
    // agree, or the log and the error message would speak of a filter that the pipeline lacks.
    const bool stageA = deinterlace != 0 && deinterlace != -1;
    if (stageA)
        m_log.add(overlay ? QStringLiteral("attempting deinterlace on overlay...")
                          : QStringLiteral("attempting deinterlace on vmr9..."));
    else
        m_log.add(overlay ? QStringLiteral("attempting overlay (no deint)...")
                          : QStringLiteral("attempting vmr9 (no deint)..."));
    const QString pinName =
        m_settings.useCapturePin ? QStringLiteral("capture pin") : QStringLiteral("preview pin");

    // Remembered for tvGraphOpened, which may have to build the same kind of pipeline again
    // without its sound.
    m_tvWebcam = webcam;
    QString error;
    bool linked = false;
    // Failure has two grades: no pipeline at all means an element could not be made and ends the
    // start, while linked being false is only recorded and the graph is still adopted.
    auto pipeline = buildTvPipeline(webcam, AudioDeviceChosen(), &linked, &error);
    if (!pipeline) {
        qCWarning(lcCore).noquote() << "tv graph:" << error;
        m_services.dialogs->showMessage(
            stageA ? QStringLiteral("Error rendering from capture card. If the Deinterlace filter "
                                    "is not installed, please install it from ZUV Components")
                   : QStringLiteral("Error rendering from capture card..."),
            DialogService::Icon::None, m_dialogOwner);
        m_log.add(QStringLiteral("errors using ") + pinName);
        return abortTvStart(true);
    }
    LastResult = linked ? S_OK : E_FAIL;
    if (linked)
        m_log.add(QStringLiteral("success using ") + pinName);
    // Ownership passes to the graph here, and the local pointer must not be used afterwards. The
    // start continues in tvGraphOpened when the result comes.
    m_graph->adoptPipeline(std::move(pipeline), this,
                           [this](const OpenResult &result) { tvGraphOpened(result); });
}

namespace {

// Gives null when GStreamer has no such factory, so callers check each element. The fixed names
// matter: applyTvVolume finds its element by name.
GstObjectPtr<GstElement> makeNamed(const char *factory, const char *name) {
    return adoptGstObject(gst_element_factory_make(factory, name));
}

// The names of an element and, for a bin, of everything inside it.
void collectElementNames(GstElement *element, QStringList *names) {
    names->append(QString::fromUtf8(GST_OBJECT_NAME(element)));
    if (!GST_IS_BIN(element))
        return;
    // The recursive walk also reaches elements in nested bins. An error may name such an inner
    // element rather than the bin that was put into the chain.
    GstIterator *children = gst_bin_iterate_recurse(GST_BIN(element));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
        names->append(QString::fromUtf8(GST_OBJECT_NAME(g_value_get_object(&item))));
        // Drops the reference this item holds before the next one is written into the same value.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(children);
}

// Elements are added before they are linked, since GStreamer links only elements under a common
// parent. A failed link is noted and the rest are still added, but a failed add stops at once, so
// false can leave the chain partly inside the pipeline.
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

// Maps the card line's range to an amplification from 0 to 1: 0 is silence, 65535 is 1.0 and 32768
// is about 0.5.
double tvVolumeFactor(int volume) {
    return double(volume) / 65535.0;
}

} // namespace

// The picture runs from the source through the optional format filter, the tee, a queue, the
// optional deinterlacer and the converter to the sink. An empty result means an element is missing
// and error says why; linked is set only when a pipeline is returned. Both pointers must be valid.
GstObjectPtr<GstElement> PlayerCore::buildTvPipeline(bool webcam, bool withSound, bool *linked,
                                                     QString *error) {
    const int deinterlace = m_settings.deinterlaceMode;
    const bool stageA = deinterlace != 0 && deinterlace != -1;
    // Making the elements is where a missing deinterlacer or device shows; linking them is the
    // render call, whose refusal only leaves the graph unconnected.
    auto pipeline = adoptGstObject(gst_pipeline_new("zuvtv"));
    auto source = m_graph->createFilterElement(*m_filters.VideoFilter, error);
    GstObjectPtr<GstElement> deinterlacer;
    // Mode 1 takes the first deinterlacer; other values that get here, such as 2, take the second.
    if (stageA)
        deinterlacer = m_graph->createFilterElement(
            deinterlace == 1 ? *m_filters.Deinterlace : *m_filters.Deinterlace2, error);
    auto sink = m_graph->createVideoSink();
    // Preview and capture branches: broadcasting takes a second branch of the tee later.
    auto tee = makeNamed("tee", "capturetee");
    // The queue gives the preview a thread of its own behind the tee, so that a second branch and
    // this one need not wait for each other.
    auto queue = makeNamed("queue", "previewqueue");
    // Passes through when the sink takes the card's format.
    auto convert = makeNamed("videoconvert", "previewconvert");
    GstObjectPtr<GstElement> caps;
    // Holds the source to the format that the card reports after SetCaptureFormat, so that
    // negotiation does not settle on another. A webcam, or a card that reports no format,
    // negotiates freely.
    if (!webcam && m_card && m_card->streamConfig) {
        if (const auto format = m_card->streamConfig->GetFormat()) {
            caps = makeNamed("capsfilter", "captureformat");
            GstCaps *wanted = gst_caps_from_string(formatCaps(*format).toUtf8().constData());
            if (caps && wanted)
                g_object_set(caps.get(), "caps", wanted, nullptr);
            // The filter keeps its own reference to the caps, so this one is given back. Text that
            // does not parse gives null, and the filter is then dropped rather than left in the
            // chain without a format.
            if (wanted)
                gst_caps_unref(wanted);
            else
                caps.reset();
        }
    }
    if (!pipeline || !source || !sink || !tee || !queue || !convert || (stageA && !deinterlacer)) {
        // createFilterElement may already have given a more exact reason, which this general text
        // must not overwrite.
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
    // Cleared on every successful build, with or without sound. After a build without sound no
    // element counts as a sound element, so tvGraphOpened cannot keep retrying.
    m_tvSoundElements.clear();
    if (withSound)
        addTvSound(pipeline.get());
    return pipeline;
}

// Adds a second chain to the pipeline, not linked to the picture's. Errors stay in a local string
// and end in a log line, so a failure here does not fail the pipeline.
void PlayerCore::addTvSound(GstElement *pipeline) {
    // The card's sound comes from an audio capture device (ALSA and the like) rather than a line
    // into the sound card, so the graph plays it. Without it the picture still shows.
    QString error;
    auto source = m_graph->createFilterElement(*m_filters.AudioFilter, &error);
    auto queue = makeNamed("queue", "tvsoundqueue");
    auto convert = makeNamed("audioconvert", "tvsoundconvert");
    auto resample = makeNamed("audioresample", "tvsoundresample");
    auto volume = makeNamed("audioamplify", "tvvolume");
    auto sink = m_graph->createAudioSink();
    if (!source || !queue || !convert || !resample || !volume || !sink) {
        qCWarning(lcCore).noquote()
            << "tv sound: left out:"
            << (error.isEmpty() ? QStringLiteral("an element is missing") : error);
        m_log.add(QStringLiteral("tv sound - errors, picture only"));
        return;
    }
    // Must come before the names are collected, because later errors are matched against those
    // names.
    gst_object_set_name(GST_OBJECT(source.get()), "tvsoundsource");
    g_object_set(volume.get(), "amplification", tvVolumeFactor(m_tvVolume), nullptr);
    const std::vector<GstElement *> chain{source.get(),   queue.get(),  convert.get(),
                                          resample.get(), volume.get(), sink.get()};
    QStringList names;
    for (GstElement *element : chain)
        collectElementNames(element, &names);
    if (!addAndLink(pipeline, chain)) {
        qCWarning(lcCore) << "tv sound: its branch does not link; picture only";
        m_log.add(QStringLiteral("tv sound - errors, picture only"));
        for (GstElement *element : chain) {
            // addAndLink may have stopped halfway, so only elements that really are in this
            // pipeline are removed. If the third add failed, the first two are taken out and the
            // other four are skipped.
            if (GST_OBJECT_PARENT(element) == GST_OBJECT(pipeline))
                gst_bin_remove(GST_BIN(pipeline), element);
        }
        return;
    }
    // Stored only once the branch is in place. On the failure paths the list stays empty, as
    // buildTvPipeline left it.
    m_tvSoundElements = names;
}

// g_strcmp0 gives 0 for equal names, so this returns when the pipeline is neither the TV nor the
// FM one. The volume of a playing file is thus left alone, and without a sound branch there is
// nothing to set.
void PlayerCore::applyTvVolume() {
    GstElement *pipeline = m_graph->pipeline();
    if (!pipeline || m_tvSoundElements.isEmpty() ||
        (g_strcmp0(GST_OBJECT_NAME(pipeline), "zuvtv") &&
         g_strcmp0(GST_OBJECT_NAME(pipeline), "zuvfm")))
        return;
    const GstObjectPtr<GstElement> volume(gst_bin_get_by_name(GST_BIN(pipeline), "tvvolume"));
    if (volume)
        g_object_set(volume.get(), "amplification", tvVolumeFactor(m_tvVolume), nullptr);
}

// An error may come without a source name; that is never taken for a sound failure.
bool PlayerCore::isTvSoundElement(const QString &name) const {
    return !name.isEmpty() && m_tvSoundElements.contains(name);
}

// Runs once for a normal start and a second time if sound stopped the first attempt. The second
// pipeline has no sound elements, so another failure goes past this branch to the error message.
void PlayerCore::tvGraphOpened(const OpenResult &result) {
    if (!result.opened() && isTvSoundElement(result.source)) {
        // The sound failed (device busy, no output): show the picture without it.
        qCWarning(lcCore).noquote() << "tv sound:" << result.error << "- picture only";
        m_log.add(QStringLiteral("tv sound - errors, picture only"));
        QString error;
        bool linked = false;
        // If even the picture alone cannot be built, control falls through with the first result,
        // which did not open, and the start is aborted below.
        auto pipeline = buildTvPipeline(m_tvWebcam, false, &linked, &error);
        if (pipeline) {
            m_graph->adoptPipeline(std::move(pipeline), this,
                                   [this](const OpenResult &again) { tvGraphOpened(again); });
            return;
        }
    }
    setStatusPanel(0, QString());
    m_log.add(QStringLiteral("tv init complete"));
    // The graph is run only if it opened. Either failure leads to the same message and a full
    // teardown.
    if (!result.opened() || !m_graph->run()) {
        if (!result.opened())
            qCWarning(lcCore).noquote() << "tv graph:" << result.error;
        m_services.dialogs->showMessage(
            QStringLiteral("Error playing content from capture card..."), DialogService::Icon::None,
            m_dialogOwner);
        m_log.add(QStringLiteral("filtergraph play error"));
        return abortTvStart(true);
    }
    m_source.setPlayState(PlayState::Playing);
    setTvVolume(m_settings.tvVolume);
    // Tuning comes last, when the graph is running and the stored volume has been applied.
    restoreChannelAfterTvStart();
    m_log.add(QStringLiteral("rendering..."));
    m_log.add(kEndOfProcedure);
}

// Handles errors from a graph that is already running; source is the name of the element that
// reported it. The broadcast modes have their own handling and are sorted out first.
void PlayerCore::tvGraphError(const QString &text, const QString &source) {
    GstElement *pipeline = m_graph->pipeline();
    if (m_source.mode() == SourceMode::BcastPrev || m_source.mode() == SourceMode::BcastNoPrev)
        return tvBroadcastGraphError(text);
    // An error can arrive after the mode or the pipeline has changed. Without this test it would
    // tear down whatever has taken the place of TV.
    if (m_source.mode() != SourceMode::Tv || !pipeline ||
        g_strcmp0(GST_OBJECT_NAME(pipeline), "zuvtv"))
        return;
    if (isTvSoundElement(source)) {
        // The picture has its own branch and goes on.
        qCWarning(lcCore).noquote() << "tv sound lost:" << text;
        m_log.add(QStringLiteral("tv sound - errors, picture only"));
        return;
    }
    // The card went away or its driver failed: an orderly stop rather than a frozen picture.
    qCWarning(lcCore).noquote() << "tv graph failed while running:" << text;
    m_services.dialogs->showMessage(QStringLiteral("Error playing content from capture card..."),
                                    DialogService::Icon::None, m_dialogOwner);
    m_log.add(QStringLiteral("filtergraph play error"));
    abortTvStart(true);
}

// Driver defaults leave the tuning alone, and a webcam start never sets up a tuner.
void PlayerCore::restoreChannelAfterTvStart() {
    if (m_settings.useDriverDefaults || m_settings.webcamMode)
        return;
    m_channels->restoreChannel(m_startup->channelName());
}

// --- Channels ------------------------------------------------------------------------------------

void PlayerCore::OnSelectCanale(int tag) {
    // Picking a channel while the graph is in Normal mode starts TV first. The pending flag keeps
    // that start from requesting the TV layout.
    if (m_graph->mode() == GraphMode::Normal) {
        ChannelStartPending = true;
        Capture1Click();
    }
    m_channels->OnSelectCanale(tag);
}

// A click with nothing selected is ignored. From Normal mode TV is started first, whereas in the
// other modes apart from FM the channel is changed directly.
void PlayerCore::ListBox2Click() {
    // The FM branch belongs to FM mode's stations.
    const int index = m_channels->selectedIndex();
    if (m_source.mode() == SourceMode::Fm || index < 0)
        return;
    if (m_source.mode() == SourceMode::Normal) {
        ChannelStartPending = true;
        Capture1Click();
        // The TV start rebuilt the list; the entry clicked is tuned all the same.
        m_channels->select(index);
    }
    m_channels->ChangeChannel(index);
}

// Null unless a capture graph is up and the card has a tuner. The pointer is borrowed from m_card
// and dies when the card is reset, so ask again after a mode change instead of keeping it.
ChannelTuner *PlayerCore::findTuner() {
    if (m_graph->mode() != GraphMode::Capture || !m_card || !m_card->tuner)
        return nullptr;
    return m_card->tuner.get();
}

bool PlayerCore::enhancedAudioMode() const {
    return m_options.enhancedAudio();
}

bool PlayerCore::osdChannelNames() const {
    return m_options.osdChannelNames();
}

bool PlayerCore::muteBoxChecked() const {
    return m_mixer->muteChecked();
}

// Levels come from the view when it has supplied a reader, otherwise from the settings.
ImageLevels PlayerCore::imageLevels() const {
    if (m_channelView.imageLevels)
        return m_channelView.imageLevels();
    return {m_settings.brightness, m_settings.contrast, m_settings.hue, m_settings.saturation};
}

// Without a view hook the call does nothing; unlike reading, it does not fall back to the
// settings.
void PlayerCore::setImageLevels(const ImageLevels &levels) {
    if (m_channelView.setImageLevels)
        m_channelView.setImageLevels(levels);
}

void PlayerCore::showMessage(const QString &text) {
    m_services.dialogs->showMessage(text, DialogService::Icon::None, m_dialogOwner);
}

QString PlayerCore::channelTablePath() const {
    return m_services.paths.programFile(QStringLiteral("channels.xml"));
}

// With tearDown false only the file layout is requested; the card, graph and mode stay as they
// are. The full form clears the graph before it releases the card the graph was built for, and
// also serves tvGraphError for a picture that fails while running.
void PlayerCore::abortTvStart(bool tearDown) {
    emit layoutRequested(false);
    if (!tearDown)
        return;
    FilterCleanup(SourceMode::None);
    m_card.reset();
    m_tvSoundElements.clear();
    m_source.setPlayState(PlayState::Stopped);
}

// For failures before a pipeline exists: the clean-up or the opening of the card. The reason goes
// to the log category and the user sees the general text. The status panel is emptied here because
// tvGraphOpened, which does so otherwise, is not reached.
void PlayerCore::tvModeFailedAbruptly(const QString &what) {
    qCWarning(lcCore).noquote() << "tv mode:" << what;
    m_services.dialogs->showMessage(unexpectedFailureMessage(), DialogService::Icon::Error,
                                    m_dialogOwner);
    m_log.add(QStringLiteral("tv mode failed abruptly..."));
    emit layoutRequested(false);
    MuteForSwitch(true);
    FilterCleanup(SourceMode::None);
    m_card.reset();
    setStatusPanel(0, QString());
}

} // namespace zuv
