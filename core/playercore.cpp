#include "core/playercore.h"

#include "broadcast/broadcaster.h"
#include "broadcast/broadcastmodes.h"
#include "capture/fmradio.h"
#include "capture/soundmixer.h"
#include "core/capturehost.h"
#include "core/commands.h"
#include "core/coremodehost.h"
#include "core/modecleanup.h"
#include "core/playbackhost.h"
#include "core/playerchat.h"
#include "core/startup.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"
#include "platform/registry.h"
#include "platform/screencast.h"
#include "playback/dvdplayback.h"
#include "playback/playbackmodes.h"
#include "playback/urlplayback.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCore, "zuv.core")

namespace zuv {

PlayerCore::PlayerCore(Services &services, QStringList arguments, QObject *parent)
    : QObject(parent), m_services(services), m_arguments(std::move(arguments)),
      m_graph(services.makeGraph()) {
    // An option, not a file to open.
    const bool simulatedDevices = simulatedDevicesRequested(m_arguments);
    m_arguments.removeAll(QStringLiteral("--simulated-devices"));
    const auto placeholder = [this](const char *name) {
        return FilterPlaceholder::createStandard(QString::fromLatin1(name), this);
    };
    m_filters = {
        placeholder("VideoFilter"),  placeholder("AudioFilter"),  placeholder("Deinterlace"),
        placeholder("Deinterlace2"), placeholder("vobsubfilter"), placeholder("FileSource"),
        placeholder("AudioRender"),  placeholder("PushSource"),   placeholder("ASFWriter1")};

    m_modeHost = std::make_unique<CoreModeHost>(*this);
    ModeHost &modeHost = *m_modeHost;
    m_cleanup = std::make_unique<ModeCleanup>(m_source, *m_graph, m_filters, modeHost, m_commands,
                                              *m_services.dialogs);
    m_cleanup->setHandler(SourceMode::Normal, makeFileModeHandler(false));
    m_cleanup->setHandler(SourceMode::Custom, makeFileModeHandler(true));
    m_cleanup->setHandler(SourceMode::Url, makeUrlModeHandler());
    m_cleanup->setHandler(SourceMode::Dvd, makeDvdModeHandler());
    const auto stopBroadcast = [this] {
        if (m_broadcaster)
            m_broadcaster->stop();
    };
    m_cleanup->setHandler(SourceMode::FromFile, makeFileBroadcastModeHandler(stopBroadcast));
    m_cleanup->setHandler(SourceMode::FromDesktop,
                          makeDesktopBroadcastModeHandler(stopBroadcast, [this] {
                              m_devices->bindChosenAudioCaptureDevice();
                          }));

    m_playbackHost = std::make_unique<PlaybackHost>(*this);
    m_transport = std::make_unique<Transport>(m_source, *m_graph, *m_playbackHost);
    m_playback.renderers =
        std::make_unique<AudioRenderers>(m_filters.AudioRender, [this](int index) {
            m_settings.audioRendererChosen = index;
            m_settings.audioRendererItem = index;
            // A custom graph in use is built again on the new renderer.
            if (m_source.mode() == SourceMode::Custom && m_graph->isActive()) {
                m_playbackHost->toggleRelease(true);
                m_playbackHost->toggleRelease(false);
            }
        });
    m_playback.url = std::make_unique<UrlPlayback>(
        m_source, *m_graph, *m_cleanup, *m_services.dialogs,
        UrlPlayback::Hooks{[this](const QString &text) { setStatusPanel(0, text); },
                           [this] { emit layoutRequested(false); },
                           [this] { setFileVolume(m_settings.fileVolume); },
                           [this] { m_settings.lastUrl = m_playback.url->address(); }});
    m_playback.file = std::make_unique<FileSession>(
        FileSession::Parts{m_source, *m_graph, *m_cleanup, m_filters, *m_services.dialogs,
                           *m_services.registry, *m_playback.url, *m_playback.renderers, m_log,
                           m_services.paths.programFolder()},
        *m_playbackHost);
    DvdPlayback::Hooks dvd;
    dvd.setStatusPanel = [this](int panel, const QString &text) { setStatusPanel(panel, text); };
    dvd.bookmarkFile = [this] {
        return m_services.paths.programFile(QStringLiteral("bookmark.bmk"));
    };
    dvd.vmr9Chosen = [this] { return m_renderer == VideoRendererKind::Vmr9; };
    dvd.dialogOwner = [this]() -> QWidget * { return m_dialogOwner; };
    dvd.fileLayout = [this] { emit layoutRequested(false); };
    m_playback.dvd = std::make_unique<DvdPlayback>(m_source, *m_graph, *m_cleanup,
                                                   *m_services.dialogs, std::move(dvd));
    Broadcaster::Hooks broadcast;
    broadcast.settings = [this] { return broadcastSettingsOf(m_settings); };
    broadcast.setStatus = [this](const QString &text) { setStatusPanel(0, text); };
    broadcast.leaveTvLayout = [this] { emit layoutRequested(false); };
    broadcast.showLogoWithoutPreview = [this] {
        if (m_options.showLogo())
            emit logoRequested();
    };
    broadcast.dialogOwner = [this]() -> QWidget * { return m_dialogOwner; };
    broadcast.askMediaFile = [this](std::function<void(const QString &)> chosen) {
        FileDialogOptions options;
        options.title = QStringLiteral("Broadcast From File");
        options.filter = mediaFileFilter();
        m_services.dialogs->openFileName(m_dialogOwner, options, std::move(chosen));
    };
    broadcast.audioCaptureElement = [this] {
        QString error;
        GstObjectPtr<GstElement> element;
        if (m_filters.AudioFilter && m_filters.AudioFilter->isBound())
            element = m_graph->createFilterElement(*m_filters.AudioFilter, &error);
        if (!error.isEmpty())
            m_log.add(QStringLiteral("audio capture device: ") + error);
        return element;
    };
    broadcast.screenCast = [] { return createSessionScreenCast(); };
    m_broadcastPresets = BroadcastPresets(m_services.protector);
    QString presetsError;
    if (!m_broadcastPresets.open(m_services.paths.programFile(QStringLiteral("bcast_presets.apr")),
                                 &presetsError))
        m_log.add(QStringLiteral("broadcast presets: ") + presetsError);
    m_broadcaster =
        std::make_unique<Broadcaster>(m_source, *m_graph, *m_cleanup, *m_services.dialogs, m_log,
                                      m_services.paths.programFolder(), std::move(broadcast));
    m_chat = std::make_unique<PlayerChat>(*this);
    createCaptureSessions(*this, simulatedDevices);

    connect(m_graph.get(), &FilterGraph::graphComplete, m_playback.file.get(),
            &FileSession::FilterGraph1GraphComplete);
    connect(m_graph.get(), &FilterGraph::graphError, this,
            [this](const QString &text, const QString &source) {
                m_log.add(QStringLiteral("filtergraph error: ") + text);
                m_tvBroadcast->graphError(text);
                m_tv->graphError(text, source);
            });
    // A channel's saved picture belongs to the card's picture: every other mode (files, streams,
    // discs, the file and desktop broadcasts) starts without it.
    connect(&m_source, &SourceState::modeChanged, this, [this](SourceMode mode) {
        if (mode != SourceMode::Tv && mode != SourceMode::BcastPrev &&
            mode != SourceMode::BcastNoPrev)
            m_tv->channels().restorePictureBeforeChannels();
    });
    m_statusPanels[3] = QStringLiteral("Overlay");
    m_options.mirrorInto(m_commands);
    bindCommands();
    m_playerCommands = std::make_unique<PlayerCommands>(*this);
    m_startup = std::make_unique<StartUp>(*this);
}

PlayerCore::~PlayerCore() = default;

void PlayerCore::bindCommands() {
    CommandTable &c = m_commands;
    Transport &t = *m_transport;
    FileSession &file = *m_playback.file;
    DvdPlayback &dvd = *m_playback.dvd;
    c.bind(QStringLiteral("Play1"), [&t] { t.SpeedButton1Click(); });
    c.bind(QStringLiteral("Pause1"), [&t] { t.SpeedButton2Click(); });
    c.bind(QStringLiteral("Stop1"), [&t] { t.SpeedButton3Click(); });
    c.bind(QStringLiteral("togglecapture"), [&t] { t.ToggleCaptureClick(); });
    c.bind(QStringLiteral("Open1"), [&file] { file.Open1Click(); });
    c.bind(QStringLiteral("Expert1"), [&file] { file.Expert1Click(); });
    c.bind(QStringLiteral("DVD1"), [&dvd] { dvd.DVD1Click(); });
    c.bind(QStringLiteral("Capture1"), [this] { m_tv->Capture1Click(); });
    c.bind(QStringLiteral("Radio1"), [this] { m_fm->Radio1Click(); });
    c.bind(QStringLiteral("Broadcast1"), [this] { m_tvBroadcast->Broadcast1Click(); });
    c.bind(QStringLiteral("RecallChannel1"), [this] { m_tv->channels().RecallChannel1Click(); });
    c.bind(QStringLiteral("FromDesktop1"), [this] { m_broadcaster->FromDesktop1Click(); });
    c.bind(QStringLiteral("Mute1"),
           [this] { m_mixer->CheckBox3Click(m_commands.isChecked(QStringLiteral("Mute1"))); });
    const std::pair<const char *, void (FmRadio::*)()> stationCommands[] = {
        {"Add2", &FmRadio::Add2Click},
        {"Delete1", &FmRadio::Delete1Click},
        {"Clear2", &FmRadio::Clear2Click},
        {"Save1", &FmRadio::Save1Click}};
    // Named copies: a structured binding cannot be captured by every compiler yet.
    for (const auto &entry : stationCommands) {
        const auto command = entry.second;
        c.bind(QString::fromLatin1(entry.first), [this, command] { (m_fm->radio().*command)(); });
    }
    c.bind(QStringLiteral("VideoOnDemand"), [this] { m_broadcaster->VideoOnDemandClick(); });
    c.bind(QStringLiteral("Add1"), [&file] { file.Add1Click(); });
    c.bind(QStringLiteral("Clear1"), [&file] { file.Clear1Click(); });
    c.bind(QStringLiteral("SpeedButton6"), [&file] { file.SpeedButton6Click(); });
    c.bind(QStringLiteral("SpeedButton7"), [&file] { file.SpeedButton7Click(); });
    c.bind(QStringLiteral("SpeedButton11"), [&t] { t.SpeedButton11Click(); });
    c.bind(QStringLiteral("SpeedButton12"), [&t] { t.SpeedButton12Click(); });
    c.bind(QStringLiteral("SpeedButton14"), [&t] { t.SpeedButton14Click(); });
    for (const char *id : {"ShowSubtitle1", "ShowSubtitle2"})
        c.bind(QString::fromLatin1(id), [&file] { file.ShowSubtitle1Click(); });
    for (const char *id : {"HideSubtitle1", "HideSubtitle2"})
        c.bind(QString::fromLatin1(id), [&file] { file.HideSubtitle1Click(); });
    for (const char *id : {"BrowseforSubtitle1", "BrowseForSubtitle2"})
        c.bind(QString::fromLatin1(id), [&file] { file.BrowseforSubtitle1Click(); });
    const auto dvdCommand = [&dvd, &c](const char *id, void (DvdPlayback::*command)()) {
        c.bind(QString::fromLatin1(id), [&dvd, command] { (dvd.*command)(); });
    };
    dvdCommand("FrameStep1", &DvdPlayback::FrameStep1Click);
    dvdCommand("RootMenu1", &DvdPlayback::RootMenu1Click);
    dvdCommand("itleMenu1", &DvdPlayback::itleMenu1Click);
    dvdCommand("NextChapter1", &DvdPlayback::NextChapter1Click);
    dvdCommand("PreviousChapter1", &DvdPlayback::PreviousChapter1Click);
    dvdCommand("FastForward1", &DvdPlayback::FastForward1Click);
    dvdCommand("Rewind1", &DvdPlayback::Rewind1Click);
    dvdCommand("SaveBookmark1", &DvdPlayback::SaveBookmark1Click);
    dvdCommand("RestoreBookmark1", &DvdPlayback::RestoreBookmark1Click);
}

bool PlayerCore::FilterCleanup(SourceMode target) {
    if (m_source.mode() == SourceMode::Fm)
        m_fm->radio().hideBar();
    return m_cleanup->FilterCleanup(target);
}

// --- State ----------------------------------------------------------------------------------

QString PlayerCore::statusPanel(int panel) const {
    return panel >= 0 && panel < int(m_statusPanels.size()) ? m_statusPanels[panel] : QString();
}

void PlayerCore::setStatusPanel(int panel, const QString &text) {
    if (panel < 0 || panel >= int(m_statusPanels.size()))
        return;
    m_statusPanels[panel] = text;
    emit statusPanelChanged(panel, text);
}

void PlayerCore::setRenderer(VideoRendererKind renderer) {
    m_renderer = renderer;
    setStatusPanel(3, renderer == VideoRendererKind::Vmr9 ? QStringLiteral("VMR9")
                                                          : QStringLiteral("Overlay"));
    emit rendererChanged(renderer);
}

void PlayerCore::setFileVolume(int volume) {
    volume = std::clamp(volume, 0, int(FilterGraph::MaxVolume));
    m_graph->setVolume(volume);
    if (volume == m_fileVolume)
        return;
    m_fileVolume = volume;
    emit fileVolumeChanged(volume);
}

void PlayerCore::setTvVolume(int volume) {
    volume = std::clamp(volume, 0, 65535);
    if (volume == m_tvVolume)
        return;
    m_tvVolume = volume;
    m_tv->applyVolume(volume);
    m_mixer->setVolume(volume); // the Audio Setup volume follows, and with it the line
    emit tvVolumeChanged(volume);
}

void PlayerCore::reenterMode(SourceMode mode) {
    switch (mode) {
    case SourceMode::Tv:
        m_tv->Capture1Click();
        break;
    case SourceMode::Fm:
        m_fm->Radio1Click();
        break;
    case SourceMode::FromDesktop:
        m_broadcaster->FromDesktop1Click();
        break;
    case SourceMode::BcastPrev:
    case SourceMode::BcastNoPrev:
        m_tvBroadcast->Broadcast1Click();
        break;
    default:
        break;
    }
}

void PlayerCore::setDeviceLists(DeviceLists lists) {
    m_devices->setCaptureDevices(std::move(lists.video), std::move(lists.audio));
    m_playback.renderers->setDevices(std::move(lists.renderers));
}

// --- Start and end of a session ---------------------------------------------------------------

QString trayHintPrefix() {
    return QStringLiteral("ZUV Player ") + QString::fromLatin1(kProgramVersion);
}

QString PlayerCore::trayHint() {
    QString hint = trayHintPrefix() + QStringLiteral(" - ") + statusPanel(0);
    const SourceMode mode = m_source.mode();
    if (mode == SourceMode::BcastPrev || mode == SourceMode::BcastNoPrev ||
        mode == SourceMode::FromFile || mode == SourceMode::FromDesktop) {
        setStatusPanel(2, QStringLiteral("Cons: ") + m_broadcaster->ConnectedClientCount());
        hint += QStringLiteral(" - ") + statusPanel(2);
    }
    return hint;
}

void PlayerCore::endSession() {
    const QString autoTuneKey =
        QStringLiteral("Software\\Microsoft\\TV System Services\\TVAutoTune\\TS0-1\\");
    for (int i = 0; i <= m_tv->channels().ChannelOverrideCount(); ++i)
        DeleteRegValue(*m_services.registry, Hive::LocalMachine, autoTuneKey + QString::number(i));
    QString presetsError;
    if (!m_broadcastPresets.close(&presetsError))
        m_log.add(QStringLiteral("broadcast presets: ") + presetsError);
    m_log.add(QStringLiteral("releasing used memory by ZUV Player"));
    m_log.add(QStringLiteral("thank you for debugging help"));
    m_log.add(QStringLiteral("please send dev.txt to the ZUV Player support address"));
    m_log.add(QStringLiteral("session terminated, over and out!"));
    m_log.add(DebugLog::rule());
    m_log.add(QStringLiteral(" "));
    if (m_options.debuggingMode())
        m_log.appendTo(m_services.paths.programFile(QStringLiteral("dev.txt")));
}

} // namespace zuv
