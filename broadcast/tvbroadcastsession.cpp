/*
 * Starts, runs and ends a live broadcast from a TV card or webcam. Broadcast1Click makes one
 * straight pass: it checks the devices and typed numbers, frees and reopens the card, sets its
 * format, builds a GStreamer pipeline and hands it to m_graph, whose answer arrives in
 * tvBroadcastOpened. Steps that fail after the device check end in tvBroadcastFailed or
 * tvBroadcastFailedAbruptly, and an error of the running graph goes to graphError. ModeHandler
 * attaches the filters when the mode is prepared and takes graph and filters down when it is left.
 * The short lines in m_log tell the progress, while the details of a failure go to the logging
 * category.
 */
#include "broadcast/tvbroadcastsession.h"

#include "broadcast/broadcaster.h"
#include "capture/capturedevicechoice.h"
#include "capture/captureformat.h"
#include "capture/channeltuner.h"
#include "capture/soundmixer.h"
#include "capture/tvsession.h"
#include "model/debuglog.h"
#include "model/sourcemode.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTvBroadcast, "zuv.broadcast.tv")

namespace zuv {

namespace {

const QString kEndOfModule = QStringLiteral("end of the broadcasting module");
// The capture pin's format: YUY2 at 32 bits, as the encoder is fed.
constexpr int kYuy2Compression = 5;
constexpr quint16 kBroadcastBitCount = 32;

} // namespace

// Works directly on the session's members through a reference, so a handler must not outlive the
// session that made it.
class TvBroadcastSession::ModeHandler final : public SourceModeHandler {
public:
    explicit ModeHandler(TvBroadcastSession &session) : m_session(session) {}
    void leave(const ModeContext &c) override {
        const ModeFilters &f = c.filters;
        // The network writer goes with the mode, and the viewers hear that the broadcast ended.
        m_session.m_broadcaster.stop();
        // The graph is stopped, made inactive and cleared before the filters are detached below,
        // so none of them is taken away from a running graph.
        c.graph.stop();
        c.graph.setActive(false);
        c.state.setPlayState(PlayState::Stopped);
        c.graph.clearGraph();
        if (f.AudioFilter)
            f.AudioFilter->unbind();
        c.detach(f.AudioFilter);
        c.detach(f.VideoFilter);
        c.detach(f.ASFWriter1);
        // Detached without asking broadcastDeinterlace() again: the option may have changed since
        // prepare() attached the filter.
        c.detach(f.Deinterlace);
        m_session.m_tv.noteLastTvChannel();
        c.host.clearStatusPanel(2);
    }
    void prepare(const ModeContext &c) override {
        const ModeFilters &f = c.filters;
        c.graph.setMode(GraphMode::Capture);
        c.graph.setActive(false);
        c.attach(f.VideoFilter);
        c.attach(f.AudioFilter);
        if (m_session.m_host.broadcastDeinterlace())
            c.attach(f.Deinterlace);
        // The device is bound between attaching the audio filter and making the graph active; the
        // writer joins only after that. Keep this order when adding a filter.
        m_session.m_devices.bindChosenAudioCaptureDevice();
        c.graph.setActive(true);
        c.attach(f.ASFWriter1);
        m_session.m_mixer.RestoreTVBassTreble();
        c.host.TVComponents(true);
    }

private:
    TvBroadcastSession &m_session;
};

// m_ports is not filled from the parts, so its callbacks may be unset; the code tests each one
// before calling it, and a new call needs the same test.
TvBroadcastSession::TvBroadcastSession(Parts parts, QObject *parent)
    : QObject(parent), m_host(parts.host), m_source(parts.source), m_graph(parts.graph),
      m_filters(parts.filters), m_settings(parts.settings), m_log(parts.log),
      m_dialogs(parts.dialogs), m_devices(parts.devices), m_mixer(parts.mixer), m_tv(parts.tv),
      m_broadcaster(parts.broadcaster) {}

std::unique_ptr<SourceModeHandler> TvBroadcastSession::makeModeHandler() {
    return std::make_unique<ModeHandler>(*this);
}

QString TvBroadcastSession::startChatServer(int port) {
    // The result is an error text. Broadcast1Click takes an empty one from the same callback as
    // success, so a missing server has to be reported as a non-empty string here.
    if (!m_ports.restartChatServer)
        return QStringLiteral("no chat server");
    return m_ports.restartChatServer(port);
}

// Runs the whole start in order and returns at the first step that fails. Returning normally does
// not yet mean that the broadcast is on the air: the last step only hands over the pipeline, and
// tvBroadcastOpened decides the rest.
void TvBroadcastSession::Broadcast1Click() {
    m_host.setStatusPanel(0, QStringLiteral("Initializing TV Broadcasting mode..."));
    m_log.add(QStringLiteral("initializing tv broadcasting mode..."));
    m_host.setItemVisible(QStringLiteral("Stations1"), false);
    m_host.setItemVisible(QStringLiteral("Channels1"), true);
    // Both devices are needed, for a webcam too. This check comes before the TV layout is entered,
    // which is why it ends in endOfBroadcastingModule and not in a failure method that would leave
    // the layout.
    if (!m_devices.VideoDeviceChosen() || !m_devices.AudioDeviceChosen()) {
        m_tv.showDeviceMenus();
        m_dialogs.showMessage(
            QStringLiteral(
                "Please select the video and audio capture devices from the Settings menu."),
            DialogService::Icon::Information, m_host.dialogOwner());
        return endOfBroadcastingModule();
    }

    if (!m_tv.takeChannelStartPending())
        m_host.enterTvLayout();
    const bool webcam = m_settings.webcamMode;
    if (!webcam && m_ports.channelTableStored && m_ports.channelTableStored() && m_ports.CanaleREG)
        m_ports.CanaleREG();

    // Numbers typed into the options are converted here; text that is none fails the start.
    const BroadcastSettings settings = m_host.broadcastSettings();
    bool converted = false;
    // Only the flag is used here; the text itself travels on inside `settings`. Spaces around the
    // number are accepted, so " 8080 " passes, while "80a" or an empty field ends the start.
    settings.port.trimmed().toInt(&converted);
    if (!converted)
        return tvBroadcastFailedAbruptly(
            QStringLiteral("broadcast port \"%1\" is not a number").arg(settings.port));
    settings.maxUsers.trimmed().toInt(&converted);
    if (!converted)
        return tvBroadcastFailedAbruptly(
            QStringLiteral("maximum users \"%1\" is not a number").arg(settings.maxUsers));

    m_host.setStatusPanel(0, QStringLiteral("Preparing filters..."));
    // The card is let go before the cleanup and opened afresh further down, once the chat server
    // and the stream profile are settled.
    m_devices.releaseCard();
    m_tv.clearSound();
    // Kept in a member because tvBroadcastOpened needs the choice later, when `settings` is gone.
    m_preview = settings.preview;
    if (!m_host.filterCleanup(settings.preview ? SourceMode::BcastPrev : SourceMode::BcastNoPrev))
        return tvBroadcastFailedAbruptly(QStringLiteral("filter cleanup"));
    if (m_ports.clearChatUsers)
        m_ports.clearChatUsers();

    m_host.setStatusPanel(0, QStringLiteral("Setting up server for ZUV Remote Chat..."));
    const QString chatPortText = m_host.chatPort();
    const int chatPort = chatPortText.trimmed().toInt(&converted);
    // The range is that of a 16-bit port, 0 included: 65535 passes and 70000 is refused.
    if (!converted || chatPort < 0 || chatPort > 0xFFFF)
        return tvBroadcastFailedAbruptly(
            QStringLiteral("chat port \"%1\" is not a port").arg(chatPortText));
    // Without this callback the broadcast goes on with no chat server; with it, any non-empty
    // answer ends the start.
    if (m_ports.restartChatServer) {
        const QString refusal = m_ports.restartChatServer(chatPort);
        if (!refusal.isEmpty()) {
            qCWarning(lcTvBroadcast).noquote()
                << "chat server on port" << chatPort << ":" << refusal;
            return tvBroadcastFailed(
                QStringLiteral("Port already in use by another ZUV Player broadcasting server..."));
        }
    }
    m_log.add(QStringLiteral("checklist complete..."));

    m_host.setStatusPanel(0, QStringLiteral("Setting up broadcasting profile..."));
    QString why;
    const std::optional<EncoderConfig> config = m_broadcaster.streamProfile(settings, &why);
    if (!config) {
        qCWarning(lcTvBroadcast).noquote() << "tv broadcast:" << why;
        return tvBroadcastFailed(
            QStringLiteral("An error has occured while setting up the stream profile..."));
    }
    if (m_ports.DataFill)
        m_ports.DataFill();

    QString openError;
    if (!m_devices.openCard(&openError))
        return tvBroadcastFailedAbruptly(openError);
    // Dereferenced only after openCard() has succeeded. The interfaces inside may still be null,
    // so each use below has its own check.
    CaptureDeviceInterfaces &card = *m_devices.card();

    if (!webcam && !m_settings.useDriverDefaults) {
        m_host.setStatusPanel(0, QStringLiteral("Setting up TV format..."));
        if (!card.decoder)
            return tvBroadcastFailed(QStringLiteral("Error while quering video subsystems..."),
                                     QStringLiteral("quering video subsystems failed"));
        m_log.add(QStringLiteral("quering video subsystems success"));
        const ResultCode format = card.decoder->put_TVFormat(m_settings.savedTvFormat);
        m_tv.setLastResult(format);
        // A result other than S_OK is recorded and costs only the log line; the start goes on. A
        // capture format that is refused further down does end it.
        if (format == S_OK)
            m_log.add(QStringLiteral("format tv success"));

        m_host.setStatusPanel(0, QStringLiteral("Routing crossbar pins..."));
        if (!card.crossbar)
            return tvBroadcastFailed(QStringLiteral("Error while quering crossbar..."),
                                     QStringLiteral("quering crossbar failed"));
        m_log.add(QStringLiteral("quering crossbar success"));
        const QList<int> &routing = m_settings.crossbarRouting;
        // The index is the crossbar's output pin and the value the input led to it: a saved list
        // of 0, 2 gives Route(0, 0) and Route(1, 2).
        for (int output = 0; output < routing.size(); ++output)
            card.crossbar->Route(output, routing.at(output));
    }

    if (!webcam) {
        m_host.setStatusPanel(0, QStringLiteral("Setting up television mode..."));
        if (!card.tuner)
            return tvBroadcastFailed(QStringLiteral("Error while defining tv mode..."),
                                     QStringLiteral("mode tv failed"));
        const ResultCode mode = card.tuner->put_Mode(AMTUNER_MODE_TV);
        m_tv.setLastResult(mode);
        if (mode == S_OK)
            m_log.add(QStringLiteral("mode tv success"));
        // The card has one stream configuration for both pins.
        for (const char *status : {"Setting up video stream on capture pin...",
                                   "Setting up video stream on preview pin..."}) {
            m_host.setStatusPanel(0, QString::fromLatin1(status));
            const CaptureFormatResult format =
                SetCaptureFormat(card.streamConfig.get(), settings.inputWidth, settings.inputHeight,
                                 kBroadcastBitCount, settings.fps, kYuy2Compression);
            m_tv.setLastResult(format.result);
            // Either round can end the start; the second passes the same size, depth and rate as
            // the first.
            if (!format.ok()) {
                qCWarning(lcTvBroadcast).noquote()
                    << "tv broadcast: capture format:" << format.errorText;
                return tvBroadcastFailed(QStringLiteral("Failed setting video mode"));
            }
        }
    }

    if (!m_settings.compatibilityMode) {
        m_host.setStatusPanel(0, QStringLiteral("Routing crossbar pins..."));
        if (!card.crossbar)
            return tvBroadcastFailed(QStringLiteral("Error while setting up the crossbar"));
        // Comes after the saved routing, so input 3 replaces whatever that list gave output 1.
        card.crossbar->Route(1, 3);
    }

    m_host.setStatusPanel(0, QStringLiteral("Rendering..."));
    // The text of status panel 3 is the input that picks the renderer. The match is exact, so
    // rewording that panel would silently turn the preview sink off.
    const QString renderer = m_host.statusPanel(3);
    const bool overlay = renderer == QLatin1String("Overlay");
    const bool vmr9 = renderer == QLatin1String("VMR9");
    m_source.setMode(settings.preview ? SourceMode::BcastPrev : SourceMode::BcastNoPrev);

    const bool deinterlace = m_host.broadcastDeinterlace();
    TvBroadcastElements elements;
    QString error;
    elements.videoSource = m_graph.createFilterElement(*m_filters.VideoFilter, &error);
    if (!webcam && card.streamConfig) {
        // Read back after SetCaptureFormat, so the caps describe the format the card now reports.
        // A webcam skips both steps and gets no caps from here.
        if (const auto format = card.streamConfig->GetFormat())
            elements.captureCaps = formatCaps(*format).toUtf8();
    }
    if (deinterlace)
        elements.deinterlacer = m_graph.createFilterElement(*m_filters.Deinterlace, &error);
    if (settings.preview && (overlay || vmr9))
        elements.previewSink = m_graph.createVideoSink();
    if (config->audio)
        elements.audioSource = m_graph.createFilterElement(*m_filters.AudioFilter, &error);
    // Each clause reads "not wanted, or made". With preview on and "VMR9" in the panel a missing
    // sink fails the start; with another renderer none was asked for, and the clause holds.
    const bool made = elements.videoSource && (!deinterlace || elements.deinterlacer) &&
                      (!config->audio || elements.audioSource) &&
                      (!settings.preview || !(overlay || vmr9) || elements.previewSink);
    BroadcastGraphOptions options;
    // Has to come before the build, since it fills the options that the graph is built from.
    if (made && !m_broadcaster.openNetwork(settings, *config, &options, &why))
        return tvBroadcastFailedAbruptly(why);
    // Must be read before `elements` is moved into the build below.
    const bool previewWanted = elements.previewSink != nullptr;
    TvBroadcastLinks links;
    GstObjectPtr<GstElement> pipeline;
    if (made)
        pipeline = buildTvBroadcast(std::move(elements), std::move(options), &links, &error);
    // Also reached when an element could not be made, because the build is then skipped and the
    // pipeline stays null. Stopping the broadcaster ends what openNetwork may have started.
    if (!pipeline) {
        qCWarning(lcTvBroadcast).noquote() << "tv broadcast graph:" << error;
        m_broadcaster.stop();
        return tvBroadcastFailed(QStringLiteral("Error while rendering..."));
    }
    if (previewWanted) {
        // A sink exists only for one of the two renderers, so "not overlay" means VMR9 here.
        const QString on = overlay ? QStringLiteral("overlay") : QStringLiteral("vmr9");
        m_log.add(
            QStringLiteral("rendering video on %1 %2")
                .arg(on, links.preview ? QStringLiteral("success") : QStringLiteral("failed")));
    }
    m_log.add(links.capture ? QStringLiteral("rendering video on capture pin success")
                            : QStringLiteral("rendering video on capture pin failed"));
    m_log.add(links.audio ? QStringLiteral("rendering audio success")
                          : QStringLiteral("rendering audio failed"));
    // Needs the pipeline while it is still held here; the next statement moves it away.
    m_broadcaster.attachRelay(pipeline.get());
    m_graph.adoptPipeline(std::move(pipeline), this,
                          [this](const OpenResult &result) { tvBroadcastOpened(result); });
}

void TvBroadcastSession::tvBroadcastOpened(const OpenResult &result) {
    // run() is tried only if the pipeline opened, and the text passed on tells the two failures
    // apart.
    if (!result.opened() || !m_graph.run())
        return tvBroadcastFailedAbruptly(result.opened() ? QStringLiteral("the graph does not run")
                                                         : result.error);
    // Set only now that the graph runs, so a failed start never reports itself as playing.
    m_source.setPlayState(PlayState::Playing);
    m_host.setTvVolume(m_settings.tvVolume);
    m_log.add(QStringLiteral("broadcasting ok"));
    if (!m_preview && m_host.showLogoOption())
        m_host.showLogo();
    // The same restore as a TV start's: the command line's channel, else the last one.
    m_tv.restoreChannelAfterStart();
    m_broadcaster.broadcastStarted(QStringLiteral("Broadcasting mode on ZUV Player"));
    endOfBroadcastingModule();
}

// Closes a successful start, and also one given up for want of a chosen device. The failure
// methods do not pass through here.
void TvBroadcastSession::endOfBroadcastingModule() {
    if (!m_host.tvAudioInputName().isEmpty() && m_ports.AudioLoad)
        m_ports.AudioLoad();
    m_log.add(kEndOfModule);
}

// The graph is left as it stands; the next mode change takes it down.
void TvBroadcastSession::tvBroadcastFailed(const QString &message, const QString &logLine) {
    // For failures with a message of their own. Unlike tvBroadcastFailedAbruptly it does not stop
    // the broadcaster, so a caller that has already opened the network must do that first, as the
    // build step does.
    m_dialogs.showMessage(message, DialogService::Icon::Error, m_host.dialogOwner());
    if (!logLine.isEmpty())
        m_log.add(logLine);
    m_host.leaveTvLayout();
}

// The card went away or its driver failed while broadcasting: as in TV mode, an orderly stop. The
// network writer goes with the mode, and the viewers hear that the broadcast has ended.
void TvBroadcastSession::graphError(const QString &text) {
    // Errors that arrive in another mode, or once there is no pipeline, are not this session's to
    // handle and are dropped without a message.
    if (m_source.mode() != SourceMode::BcastPrev && m_source.mode() != SourceMode::BcastNoPrev)
        return;
    if (!m_graph.pipeline())
        return;
    qCWarning(lcTvBroadcast).noquote() << "tv broadcast graph failed while running:" << text;
    m_dialogs.showMessage(QStringLiteral("Error playing content from capture card..."),
                          DialogService::Icon::None, m_host.dialogOwner());
    m_log.add(QStringLiteral("filtergraph play error"));
    m_tv.abortTvStart(true);
    m_host.setStatusPanel(0, QString());
}

void TvBroadcastSession::tvBroadcastFailedAbruptly(const QString &what) {
    // The user sees only a general message; `what` goes to the logging category. This can run
    // before openNetwork, for example on a bad port number, so the stop() below is also called
    // with no network opened by this start.
    qCWarning(lcTvBroadcast).noquote() << "tv broadcast:" << what;
    m_dialogs.showMessage(unexpectedFailureMessage(), DialogService::Icon::Error,
                          m_host.dialogOwner());
    m_log.add(QStringLiteral("broadcast mode failed abruptly..."));
    m_broadcaster.stop();
    m_host.leaveTvLayout();
    m_mixer.MuteForSwitch(true);
    m_host.setStatusPanel(0, QString());
}

} // namespace zuv
