// Broadcasting live TV: the card's picture and the audio capture device's sound to the network
// writer, the picture also to the video window.
#include "core/playercore.h"

#include "broadcast/broadcaster.h"
#include "capture/captureformat.h"
#include "capture/simulatedcard.h"
#include "core/modecleanup.h"
#include "core/startup.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCore)

namespace zuv {

namespace {

const QString kEndOfModule = QStringLiteral("end of the broadcasting module");
// The capture pin's format: YUY2 at 32 bits, as the encoder is fed.
constexpr int kYuy2Compression = 5;
constexpr quint16 kBroadcastBitCount = 32;

} // namespace

BroadcastSettings PlayerCore::broadcastSettings() const {
    BroadcastSettings b;
    const Settings &s = m_settings;
    b.codec = s.broadcastCodec;
    b.audioKbps = s.broadcastAudioKbps;
    b.videoKbps = s.broadcastVideoKbps;
    b.inputWidth = s.broadcastInputWidth;
    b.inputHeight = s.broadcastInputHeight;
    b.outputWidth = s.broadcastOutputWidth;
    b.outputHeight = s.broadcastOutputHeight;
    b.fps = s.broadcastFps;
    b.preview = s.broadcastPreview;
    b.saveCopy = s.broadcastSaveCopy;
    b.copyFile = s.broadcastLocalFile;
    b.port = s.broadcastPort;
    b.maxUsers = s.maxUsers;
    b.relay = s.relay;
    return b;
}

void PlayerCore::Broadcast1Click() {
    setStatusPanel(0, QStringLiteral("Initializing TV Broadcasting mode..."));
    m_log.add(QStringLiteral("initializing tv broadcasting mode..."));
    m_commands.setVisible(QStringLiteral("Stations1"), false);
    m_commands.setVisible(QStringLiteral("Channels1"), true);
    if (!VideoDeviceChosen() || !AudioDeviceChosen()) {
        showDeviceMenus();
        m_services.dialogs->showMessage(
            QStringLiteral(
                "Please select the video and audio capture devices from the Settings menu."),
            DialogService::Icon::Information, m_dialogOwner);
        return endOfBroadcastingModule();
    }

    if (!ChannelStartPending)
        emit tvLayoutEntryRequested();
    ChannelStartPending = false;
    const bool webcam = m_settings.webcamMode;
    if (!webcam && m_tvPorts.channelTableStored && m_tvPorts.channelTableStored() &&
        m_tvPorts.CanaleREG)
        m_tvPorts.CanaleREG();

    // Numbers typed into the options are converted here; text that is none fails the start.
    const BroadcastSettings settings = broadcastSettings();
    bool converted = false;
    settings.port.trimmed().toInt(&converted);
    if (!converted)
        return tvBroadcastFailedAbruptly(
            QStringLiteral("broadcast port \"%1\" is not a number").arg(settings.port));
    settings.maxUsers.trimmed().toInt(&converted);
    if (!converted)
        return tvBroadcastFailedAbruptly(
            QStringLiteral("maximum users \"%1\" is not a number").arg(settings.maxUsers));

    setStatusPanel(0, QStringLiteral("Preparing filters..."));
    m_card.reset();
    m_tvSoundElements.clear();
    m_tvBroadcastPreview = settings.preview;
    if (!FilterCleanup(settings.preview ? SourceMode::BcastPrev : SourceMode::BcastNoPrev))
        return tvBroadcastFailedAbruptly(QStringLiteral("filter cleanup"));
    if (m_tvPorts.clearChatUsers)
        m_tvPorts.clearChatUsers();

    setStatusPanel(0, QStringLiteral("Setting up server for ZUV Remote Chat..."));
    const int chatPort = m_settings.chatPort.trimmed().toInt(&converted);
    if (!converted || chatPort < 0 || chatPort > 0xFFFF)
        return tvBroadcastFailedAbruptly(
            QStringLiteral("chat port \"%1\" is not a port").arg(m_settings.chatPort));
    if (m_tvPorts.restartChatServer) {
        const QString refusal = m_tvPorts.restartChatServer(quint16(chatPort));
        if (!refusal.isEmpty()) {
            qCWarning(lcCore).noquote() << "chat server on port" << chatPort << ":" << refusal;
            return tvBroadcastFailed(
                QStringLiteral("Port already in use by another ZUV Player broadcasting server..."));
        }
    }
    m_log.add(QStringLiteral("checklist complete..."));

    setStatusPanel(0, QStringLiteral("Setting up broadcasting profile..."));
    QString why;
    const std::optional<EncoderConfig> config = m_broadcaster->streamProfile(settings, &why);
    if (!config) {
        qCWarning(lcCore).noquote() << "tv broadcast:" << why;
        return tvBroadcastFailed(
            QStringLiteral("An error has occured while setting up the stream profile..."));
    }
    if (m_tvPorts.DataFill)
        m_tvPorts.DataFill();

    QString openError;
    m_card =
        openCaptureDevice(m_videoDevices.at(m_videoDeviceIndex), AutoTuneTable(m_services.registry),
                          simulatedFaultsFromEnvironment(), &openError);
    if (!m_card)
        return tvBroadcastFailedAbruptly(openError);
    CaptureDeviceInterfaces &card = *m_card;

    if (!webcam && !m_settings.useDriverDefaults) {
        setStatusPanel(0, QStringLiteral("Setting up TV format..."));
        if (!card.decoder)
            return tvBroadcastFailed(QStringLiteral("Error while quering video subsystems..."),
                                     QStringLiteral("quering video subsystems failed"));
        m_log.add(QStringLiteral("quering video subsystems success"));
        LastResult = card.decoder->put_TVFormat(m_settings.savedTvFormat);
        if (LastResult == S_OK)
            m_log.add(QStringLiteral("format tv success"));

        setStatusPanel(0, QStringLiteral("Routing crossbar pins..."));
        if (!card.crossbar)
            return tvBroadcastFailed(QStringLiteral("Error while quering crossbar..."),
                                     QStringLiteral("quering crossbar failed"));
        m_log.add(QStringLiteral("quering crossbar success"));
        const QList<int> &routing = m_settings.crossbarRouting;
        for (int output = 0; output < routing.size(); ++output)
            card.crossbar->Route(output, routing.at(output));
    }

    if (!webcam) {
        setStatusPanel(0, QStringLiteral("Setting up television mode..."));
        if (!card.tuner)
            return tvBroadcastFailed(QStringLiteral("Error while defining tv mode..."),
                                     QStringLiteral("mode tv failed"));
        LastResult = card.tuner->put_Mode(AMTUNER_MODE_TV);
        if (LastResult == S_OK)
            m_log.add(QStringLiteral("mode tv success"));
        // The card has one stream configuration for both pins.
        for (const char *status : {"Setting up video stream on capture pin...",
                                   "Setting up video stream on preview pin..."}) {
            setStatusPanel(0, QString::fromLatin1(status));
            const CaptureFormatResult format =
                SetCaptureFormat(card.streamConfig.get(), settings.inputWidth, settings.inputHeight,
                                 kBroadcastBitCount, settings.fps, kYuy2Compression);
            LastResult = format.result;
            if (!format.ok()) {
                qCWarning(lcCore).noquote() << "tv broadcast: capture format:" << format.errorText;
                return tvBroadcastFailed(QStringLiteral("Failed setting video mode"));
            }
        }
    }

    if (!m_settings.compatibilityMode) {
        setStatusPanel(0, QStringLiteral("Routing crossbar pins..."));
        if (!card.crossbar)
            return tvBroadcastFailed(QStringLiteral("Error while setting up the crossbar"));
        card.crossbar->Route(1, 3);
    }

    setStatusPanel(0, QStringLiteral("Rendering..."));
    const QString renderer = statusPanel(3);
    const bool overlay = renderer == QLatin1String("Overlay");
    const bool vmr9 = renderer == QLatin1String("VMR9");
    m_source.setMode(settings.preview ? SourceMode::BcastPrev : SourceMode::BcastNoPrev);

    TvBroadcastElements elements;
    QString error;
    elements.videoSource = m_graph->createFilterElement(*m_filters.VideoFilter, &error);
    if (!webcam && card.streamConfig) {
        if (const auto format = card.streamConfig->GetFormat())
            elements.captureCaps = formatCaps(*format).toUtf8();
    }
    if (m_settings.broadcastDeinterlace)
        elements.deinterlacer = m_graph->createFilterElement(*m_filters.Deinterlace, &error);
    if (settings.preview && (overlay || vmr9))
        elements.previewSink = m_graph->createVideoSink();
    if (config->audio)
        elements.audioSource = m_graph->createFilterElement(*m_filters.AudioFilter, &error);
    const bool made = elements.videoSource &&
                      (!m_settings.broadcastDeinterlace || elements.deinterlacer) &&
                      (!config->audio || elements.audioSource) &&
                      (!settings.preview || !(overlay || vmr9) || elements.previewSink);
    BroadcastGraphOptions options;
    if (made && !m_broadcaster->openNetwork(settings, *config, &options, &why))
        return tvBroadcastFailedAbruptly(why);
    const bool previewWanted = elements.previewSink != nullptr;
    TvBroadcastLinks links;
    GstObjectPtr<GstElement> pipeline;
    if (made)
        pipeline = buildTvBroadcast(std::move(elements), std::move(options), &links, &error);
    if (!pipeline) {
        qCWarning(lcCore).noquote() << "tv broadcast graph:" << error;
        m_broadcaster->stop();
        return tvBroadcastFailed(QStringLiteral("Error while rendering..."));
    }
    if (previewWanted) {
        const QString on = overlay ? QStringLiteral("overlay") : QStringLiteral("vmr9");
        m_log.add(
            QStringLiteral("rendering video on %1 %2")
                .arg(on, links.preview ? QStringLiteral("success") : QStringLiteral("failed")));
    }
    m_log.add(links.capture ? QStringLiteral("rendering video on capture pin success")
                            : QStringLiteral("rendering video on capture pin failed"));
    m_log.add(links.audio ? QStringLiteral("rendering audio success")
                          : QStringLiteral("rendering audio failed"));
    m_broadcaster->attachRelay(pipeline.get());
    m_graph->adoptPipeline(std::move(pipeline), this,
                           [this](const OpenResult &result) { tvBroadcastOpened(result); });
}

void PlayerCore::tvBroadcastOpened(const OpenResult &result) {
    if (!result.opened() || !m_graph->run())
        return tvBroadcastFailedAbruptly(result.opened() ? QStringLiteral("the graph does not run")
                                                         : result.error);
    m_source.setPlayState(PlayState::Playing);
    setTvVolume(m_settings.tvVolume);
    m_log.add(QStringLiteral("broadcasting ok"));
    if (!m_tvBroadcastPreview && m_options.showLogo())
        emit logoRequested();
    tvBroadcastChannelRestore();
    m_broadcaster->broadcastStarted(QStringLiteral("Broadcasting mode on ZUV Player"));
    endOfBroadcastingModule();
}

// The same restore as a TV start's: the command line's channel, else the last one.
void PlayerCore::tvBroadcastChannelRestore() {
    if (m_settings.useDriverDefaults || m_settings.webcamMode)
        return;
    m_channels->restoreChannel(m_startup->channelName());
}

void PlayerCore::endOfBroadcastingModule() {
    if (!m_settings.tvAudioInputName.isEmpty() && m_tvPorts.AudioLoad)
        m_tvPorts.AudioLoad();
    m_log.add(kEndOfModule);
}

// The graph is left as it stands; the next mode change takes it down.
void PlayerCore::tvBroadcastFailed(const QString &message, const QString &logLine) {
    m_services.dialogs->showMessage(message, DialogService::Icon::Error, m_dialogOwner);
    if (!logLine.isEmpty())
        m_log.add(logLine);
    emit layoutRequested(false);
}

// The card went away or its driver failed while broadcasting: as in TV mode, an orderly stop. The
// network writer goes with the mode, and the viewers hear that the broadcast has ended.
void PlayerCore::tvBroadcastGraphError(const QString &text) {
    if (!m_graph->pipeline())
        return;
    qCWarning(lcCore).noquote() << "tv broadcast graph failed while running:" << text;
    m_services.dialogs->showMessage(QStringLiteral("Error playing content from capture card..."),
                                    DialogService::Icon::None, m_dialogOwner);
    m_log.add(QStringLiteral("filtergraph play error"));
    abortTvStart(true);
    setStatusPanel(0, QString());
}

void PlayerCore::tvBroadcastFailedAbruptly(const QString &what) {
    qCWarning(lcCore).noquote() << "tv broadcast:" << what;
    m_services.dialogs->showMessage(unexpectedFailureMessage(), DialogService::Icon::Error,
                                    m_dialogOwner);
    m_log.add(QStringLiteral("broadcast mode failed abruptly..."));
    m_broadcaster->stop();
    emit layoutRequested(false);
    MuteForSwitch(true);
    setStatusPanel(0, QString());
}

} // namespace zuv
