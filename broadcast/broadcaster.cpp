#include "broadcast/broadcaster.h"

#include "broadcast/broadcastgraph.h"
#include "model/debuglog.h"
#include "model/modeswitch.h"
#include "model/sourcemode.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/localpath.h"
#include "platform/screencast.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace zuv {

namespace {

const QString kFileFailed =
    QStringLiteral("An error occured while trying to broadcast from file...");
const QString kDesktopFailed =
    QStringLiteral("An error occured while trying to broadcast from desktop...");
const QString kRenderFailed =
    QStringLiteral("An error occured while trying to render. If the Desktop filter is not "
                   "installed then install it from ZUV Components.");
const QString kDiskProblem =
    QStringLiteral("Problem occured while trying to write data to the disk...");

QString expandHome(const QString &path) {
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace

Broadcaster::Broadcaster(SourceState &state, FilterGraph &graph, ModeSwitch &modes,
                         DialogService &dialogs, DebugLog &log, QString programFolder, Hooks hooks,
                         QObject *parent)
    : QObject(parent), m_state(state), m_graph(graph), m_modes(modes), m_dialogs(dialogs),
      m_log(log), m_programFolder(std::move(programFolder)), m_hooks(std::move(hooks)) {
    m_relay = std::make_shared<AsfRelay>(
        this, [this](quint64 generation, const QByteArray &bytes) { onBytes(generation, bytes); },
        [this](quint64 generation) { onEnd(generation); });
    connect(&m_server, &MmshServer::logLine, this,
            [this](const QString &line) { m_log.add(line); });
    // A failure after the graph opened (a file that turns out not to decode) ends the broadcast.
    connect(&m_graph, &FilterGraph::graphError, this, [this](const QString &text) {
        if (m_running == Running::File)
            failFile(text);
        else if (m_running == Running::Desktop)
            failDesktop(text, true);
    });
}

Broadcaster::~Broadcaster() {
    m_relay->detach();
    stop();
}

QString Broadcaster::ConnectedClientCount() const {
    return QString::number(m_server.ConnectedClientCount());
}

void Broadcaster::VideoOnDemandClick() {
    if (!ScheduledBroadcastFile.isEmpty()) {
        broadcastFile(std::exchange(ScheduledBroadcastFile, QString()));
        return;
    }
    if (m_hooks.askMediaFile)
        m_hooks.askMediaFile([guard = QPointer<Broadcaster>(this)](const QString &file) {
            if (guard)
                guard->broadcastFile(file);
        });
}

void Broadcaster::broadcastFile(const QString &file) {
    if (file.isEmpty())
        return;

    if (m_hooks.leaveTvLayout)
        m_hooks.leaveTvLayout();
    m_modes.FilterCleanup(SourceMode::FromFile);
    m_state.setMode(SourceMode::FromFile);

    const BroadcastSettings settings = m_hooks.settings();
    Prepared prepared;
    if (!prepare(Kind::File, settings, &prepared))
        return;
    BroadcastGraphOptions options;
    options.config = prepared.config;
    options.fps = settings.fps;
    options.copyPath = prepared.copyPath;
    options.relay = m_relay;
    options.generation = m_generation;
    options.streamRelay = prepared.streamRelay;
    options.relayEncoders = prepared.relayEncoders;
    if (settings.preview) {
        options.previewVideoSink = m_graph.createVideoSink();
        options.previewAudioSink = m_graph.createAudioSink();
    }
    QString error;
    GstObjectPtr<GstElement> pipeline =
        buildFileBroadcast(QString::fromLatin1(fileUriFromPath(QFileInfo(file).absoluteFilePath())),
                           std::move(options), &error);
    if (!pipeline) {
        failFile(error);
        return;
    }
    attachRelay(pipeline.get());
    m_log.add(QStringLiteral("broadcasting from file ") + QFileInfo(file).fileName());
    const QString name = QFileInfo(file).fileName();
    m_running = Running::File;
    m_graph.adoptPipeline(std::move(pipeline), this, [this, name](const OpenResult &result) {
        opened(Kind::File, name, result);
    });
}

void Broadcaster::FromDesktop1Click() {
    if (m_hooks.leaveTvLayout)
        m_hooks.leaveTvLayout();
    m_modes.FilterCleanup(SourceMode::FromDesktop);
    m_state.setMode(SourceMode::FromDesktop);

    const BroadcastSettings settings = m_hooks.settings();
    Prepared prepared;
    if (!prepare(Kind::Desktop, settings, &prepared))
        return;
    if (!m_screenCastAsked) {
        m_screenCastAsked = true;
        if (m_hooks.screenCast)
            m_screenCast = m_hooks.screenCast();
    }
    if (!m_screenCast && qEnvironmentVariableIsEmpty("DISPLAY")) {
        failDesktop(QStringLiteral("no X11 display to capture"), true);
        return;
    }
    if (m_screenCast) {
        // Checked before the portal asks the user to choose a screen that could not be read.
        const GstObjectPtr<GstElementFactory> pipewire(gst_element_factory_find("pipewiresrc"));
        if (!pipewire) {
            failDesktop(QStringLiteral("no pipewiresrc element (gstreamer1.0-pipewire)"), true);
            return;
        }
    }
    GstObjectPtr<GstElement> audio;
    if (prepared.config.audio && m_hooks.audioCaptureElement)
        audio = m_hooks.audioCaptureElement();
    BroadcastGraphOptions options;
    options.config = prepared.config;
    options.fps = settings.fps;
    options.copyPath = prepared.copyPath;
    options.relay = m_relay;
    options.generation = m_generation;
    options.streamRelay = prepared.streamRelay;
    options.relayEncoders = prepared.relayEncoders;
    if (!m_screenCast) {
        renderDesktop(x11ScreenSource(settings.fps), std::move(audio), std::move(options));
        return;
    }
    if (prepared.config.audio && !audio) {
        failDesktop(QStringLiteral("no audio capture device is chosen"), true);
        return;
    }
    m_pendingAudio = std::move(audio);
    m_pendingDesktop = std::move(options);
    m_running = Running::Desktop;
    m_log.add(QStringLiteral("asking the screen cast portal for a screen"));
    m_screenCast->start(
        [this](const ScreenCastStream &stream) {
            m_log.add(QStringLiteral("screen cast: pipewire node %1").arg(stream.node));
            const QByteArray screen =
                pipewireScreenSource(stream.fd, stream.node, m_pendingDesktop.fps);
            renderDesktop(screen, std::move(m_pendingAudio), std::move(m_pendingDesktop));
        },
        [this](const QString &why) { failDesktop(QStringLiteral("screen cast: ") + why, true); });
}

void Broadcaster::renderDesktop(const QByteArray &screen, GstObjectPtr<GstElement> audio,
                                BroadcastGraphOptions options) {
    QString error;
    GstObjectPtr<GstElement> pipeline =
        buildDesktopBroadcast(screen, std::move(audio), std::move(options), &error);
    if (!pipeline) {
        failDesktop(error, true);
        return;
    }
    attachRelay(pipeline.get());
    m_log.add(QStringLiteral("broadcasting the desktop"));
    m_running = Running::Desktop;
    m_graph.adoptPipeline(std::move(pipeline), this, [this](const OpenResult &result) {
        opened(Kind::Desktop, QString(), result);
    });
}

bool Broadcaster::prepare(Kind kind, const BroadcastSettings &settings, Prepared *prepared) {
    QString why;
    std::optional<EncoderConfig> config = streamProfile(settings, &why);
    BroadcastGraphOptions options;
    if (config && openNetwork(settings, *config, &options, &why)) {
        prepared->config = *config;
        prepared->copyPath = options.copyPath;
        prepared->streamRelay = options.streamRelay;
        prepared->relayEncoders = options.relayEncoders;
        return true;
    }
    if (kind == Kind::File)
        failFile(why);
    else
        failDesktop(why, false);
    return false;
}

std::optional<EncoderConfig> Broadcaster::streamProfile(const BroadcastSettings &settings,
                                                        QString *why) {
    StreamProfileRequest request;
    request.saveCopy = settings.saveCopy;
    request.inputWidth = settings.inputWidth;
    request.inputHeight = settings.inputHeight;
    request.outputWidth = settings.outputWidth;
    request.outputHeight = settings.outputHeight;
    request.videoKbps = settings.videoKbps;
    request.audioKbps = settings.audioKbps;
    request.profileName = DetermineProfile(settings.codec, settings.audioKbps);
    ProfileFailure failure;
    std::optional<EncoderConfig> config = ApplyStreamProfile(m_programFolder, request, &failure);
    if (!config) {
        if (failure.diskMessage)
            m_dialogs.showMessage(kDiskProblem, DialogService::Icon::Error, m_hooks.dialogOwner());
        *why = QStringLiteral("stream profile ") + request.profileName + QStringLiteral(": ") +
               failure.detail;
        return std::nullopt;
    }
    if (config->video) {
        QString fallback;
        videoEncoding(config->video->fourcc, &fallback);
        if (!fallback.isEmpty())
            m_log.add(fallback);
    }
    if (config->audio && config->audio->bitrate < kMinimumWma2Bitrate)
        m_log.add(QStringLiteral("wma2 is sent at 24 kbit/s, its encoder's least"));
    return config;
}

bool Broadcaster::openNetwork(const BroadcastSettings &settings, const EncoderConfig &config,
                              BroadcastGraphOptions *options, QString *why) {
    bool portOk = false;
    bool usersOk = false;
    const int port = settings.port.trimmed().toInt(&portOk);
    const int maxUsers = settings.maxUsers.trimmed().toInt(&usersOk);
    if (!portOk || port < 0 || port > 0xFFFF) {
        *why = QStringLiteral("the broadcast port \"%1\" is not a port").arg(settings.port);
        return false;
    }
    if (!usersOk) {
        *why = QStringLiteral("the maximum users \"%1\" is not a number").arg(settings.maxUsers);
        return false;
    }

    finishCopy();
    QString copyPath;
    if (config.saveCopy) {
        const QString final = expandHome(settings.copyFile);
        const QString temp = final + QStringLiteral(".part");
        QFile probe(temp);
        if (final.isEmpty() || !probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // The broadcast goes on without its copy.
            const QString problem =
                final.isEmpty() ? QStringLiteral("no file is named") : probe.errorString();
            m_log.add(QStringLiteral("broadcast copy cannot be written: ") + problem);
            m_dialogs.showMessage(
                QStringLiteral("The copy of the broadcast cannot be written to \"%1\": %2")
                    .arg(final, problem),
                DialogService::Icon::Warning, m_hooks.dialogOwner());
        } else {
            probe.close();
            m_copyTemp = temp;
            m_copyFinal = final;
            copyPath = temp;
        }
    }

    ++m_generation;
    m_splitter = asf::StreamSplitter();
    m_streamBroken = false;
    m_server.setMaxUsers(maxUsers);
    QString error;
    if (!m_server.listen(m_listenAddress, quint16(port), &error)) {
        discardCopy();
        *why = QStringLiteral("the broadcast port %1 cannot be used: %2").arg(port).arg(error);
        return false;
    }
    options->config = config;
    options->fps = settings.fps;
    options->copyPath = copyPath;
    options->relay = m_relay;
    options->generation = m_generation;
    prepareRelay(settings.relay, options);
    return true;
}

void Broadcaster::prepareRelay(const RelaySettings &relay, BroadcastGraphOptions *options) {
    m_streamRelay.reset();
    m_relayTarget.reset();
    m_relayProblem.clear();
    options->streamRelay.reset();
    if (!relay.enabled)
        return;
    QString why;
    std::optional<RelayTarget> target = parseRelayTarget(relay.target, relay.key, &why);
    const std::optional<RelayEncoders> encoders = target ? relayEncoders(&why) : std::nullopt;
    if (!target || !encoders) {
        m_relayProblem = why;
        m_log.add(QStringLiteral("relay: not started: ") + why);
        return;
    }
    target->segmentSeconds = std::max(1, relay.keyFrameSeconds);
    m_relayTarget = std::move(target);
    options->streamRelay = relay;
    options->relayEncoders = *encoders;
}

void Broadcaster::attachRelay(GstElement *pipeline) {
    m_streamRelay.reset();
    if (!m_relayTarget || !pipeline)
        return;
    auto relay = std::make_unique<StreamRelay>(*m_relayTarget);
    QString why;
    if (!relay->attach(pipeline, &why)) {
        m_relayProblem = why;
        m_log.add(QStringLiteral("relay: not started: ") + why);
        return;
    }
    connect(relay.get(), &StreamRelay::logLine, this,
            [this](const QString &line) { m_log.add(line); });
    connect(relay.get(), &StreamRelay::upChanged, this, [this] { showStatus(); });
    m_streamRelay = std::move(relay);
}

void Broadcaster::broadcastStarted(const QString &status) {
    m_status = status;
    if (m_streamRelay)
        m_streamRelay->start();
    showStatus();
}

void Broadcaster::showStatus() {
    if (!m_hooks.setStatus)
        return;
    QString text = m_status;
    if (!m_relayProblem.isEmpty())
        text += QStringLiteral(" - relay: ") + m_relayProblem;
    else if (m_streamRelay && !m_streamRelay->fatalError().isEmpty())
        text += QStringLiteral(" - relay: ") + m_streamRelay->fatalError();
    else if (m_streamRelay && m_streamRelay->isUp())
        text += QStringLiteral(" - relaying to ") + m_streamRelay->target().shown;
    else if (m_streamRelay && m_streamRelay->attempts() > 0)
        text +=
            QStringLiteral(" - relay to %1 is down, retrying").arg(m_streamRelay->target().shown);
    m_hooks.setStatus(text);
}

void Broadcaster::opened(Kind kind, const QString &name, const OpenResult &result) {
    if (!result.opened()) {
        if (kind == Kind::File)
            failFile(result.error);
        else
            failDesktop(result.error, true);
        return;
    }
    if (!m_graph.run()) {
        if (kind == Kind::File)
            failFile(QStringLiteral("the broadcast graph does not run"));
        else
            failDesktop(QStringLiteral("the broadcast graph does not run"), true);
        return;
    }
    m_state.setPlayState(PlayState::Playing);
    const BroadcastSettings settings = m_hooks.settings();
    if (kind == Kind::File) {
        if (!settings.preview && m_hooks.showLogoWithoutPreview)
            m_hooks.showLogoWithoutPreview();
        broadcastStarted(QStringLiteral("Broadcasting ") + name);
    } else {
        broadcastStarted(QStringLiteral("Broadcasting desktop"));
    }
    m_log.add(QStringLiteral("broadcasting on port ") + QString::number(m_server.port()));
}

void Broadcaster::onBytes(quint64 generation, const QByteArray &bytes) {
    if (generation != m_generation || m_streamBroken)
        return;
    m_splitter.append(bytes);
    for (;;) {
        QByteArray piece;
        QString error;
        switch (m_splitter.next(&piece, &error)) {
        case asf::StreamSplitter::Result::NeedMore:
            return;
        case asf::StreamSplitter::Result::Header:
            if (!m_server.setHeader(piece, &error)) {
                m_log.add(QStringLiteral("broadcast stream unusable: ") + error);
                m_streamBroken = true;
                return;
            }
            break;
        case asf::StreamSplitter::Result::Packet:
            m_server.addPacket(piece);
            break;
        case asf::StreamSplitter::Result::Error:
            m_log.add(QStringLiteral("broadcast stream unusable: ") + error);
            m_streamBroken = true;
            return;
        }
    }
}

void Broadcaster::onEnd(quint64 generation) {
    if (generation != m_generation)
        return;
    m_log.add(QStringLiteral("broadcast stream ended"));
    m_server.endStream();
    // Late viewers are still refused in words; here the broadcast reads as a file that stopped.
    if (m_running != Running::None) {
        m_state.setPlayState(PlayState::Stopped);
        m_status = QStringLiteral("Stopped");
        showStatus();
    }
}

void Broadcaster::discardCopy() {
    if (!m_copyTemp.isEmpty())
        QFile::remove(m_copyTemp);
    m_copyTemp.clear();
    m_copyFinal.clear();
}

void Broadcaster::failFile(const QString &why) {
    m_log.add(QStringLiteral("file broadcast failed: ") + why);
    discardCopy();
    stop();
    m_dialogs.showMessage(kFileFailed, DialogService::Icon::Error, m_hooks.dialogOwner());
}

void Broadcaster::failDesktop(const QString &why, bool render) {
    m_log.add(QStringLiteral("desktop broadcast failed: ") + why);
    discardCopy();
    stop();
    m_dialogs.showMessage(render ? kRenderFailed : kDesktopFailed, DialogService::Icon::Error,
                          m_hooks.dialogOwner());
}

void Broadcaster::stop() {
    m_running = Running::None;
    m_streamRelay.reset();
    m_relayTarget.reset();
    m_relayProblem.clear();
    if (m_screenCast)
        m_screenCast->close();
    // Still waiting for the portal: nothing was sent, and an earlier copy keeps its name.
    if (m_pendingDesktop.relay)
        discardCopy();
    m_pendingAudio.reset();
    m_pendingDesktop = BroadcastGraphOptions();
    ++m_generation; // bytes still on their way belong to no broadcast
    m_server.close();
    finishCopy();
}

void Broadcaster::finishCopy() {
    if (m_copyTemp.isEmpty())
        return;
    const QString temp = std::exchange(m_copyTemp, QString());
    const QString final = std::exchange(m_copyFinal, QString());
    // The writer may still be closing the file; the name moves with it.
    if (QFile::exists(final) && !QFile::remove(final))
        m_log.add(QStringLiteral("broadcast copy: cannot replace ") + final);
    else if (!QFile::rename(temp, final))
        m_log.add(QStringLiteral("broadcast copy: cannot rename ") + temp);
}

} // namespace zuv
