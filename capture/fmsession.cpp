#include "capture/fmsession.h"

#include "capture/capturedevicechoice.h"
#include "capture/capturehost.h"
#include "capture/channeltuner.h"
#include "capture/fmradio.h"
#include "capture/soundmixer.h"
#include "capture/tvsession.h"
#include "model/debuglog.h"
#include "model/sourcemode.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCapture)

namespace zuv {

namespace {

const QString kFmError = QStringLiteral("An error occured while trying to engage FM mode...");

class FmMode final : public SourceModeHandler {
public:
    explicit FmMode(CaptureDeviceChoice &devices) : m_devices(devices) {}
    void leave(const ModeContext &c) override {
        c.stopGraph();
        c.graph.clearGraph();
        c.detach(c.filters.VideoFilter);
    }
    void prepare(const ModeContext &c) override {
        c.graph.setMode(GraphMode::Capture);
        c.graph.clearGraph();
        c.graph.setActive(false);
        c.attach(c.filters.VideoFilter);
        // The card's sound comes from the audio capture device, which an ended broadcast let
        // go of.
        m_devices.takeBackAudioCapture();
        c.graph.setActive(true);
        c.host.TVComponents(true);
    }

private:
    CaptureDeviceChoice &m_devices;
};

} // namespace

FmSession::FmSession(Parts parts, QObject *parent)
    : QObject(parent), m_host(parts.host), m_source(parts.source), m_graph(parts.graph),
      m_filters(parts.filters), m_settings(parts.settings), m_log(parts.log),
      m_dialogs(parts.dialogs), m_devices(parts.devices), m_mixer(parts.mixer), m_tv(parts.tv) {
    FmRadio::Hooks hooks;
    hooks.tuner = [this]() -> ChannelTuner * {
        CaptureDeviceInterfaces *card = m_devices.card();
        return card ? card->tuner.get() : nullptr;
    };
    hooks.status = [this](const QString &text) { m_host.setStatusPanel(0, text); };
    hooks.message = [this](const QString &text) {
        m_dialogs.showMessage(text, DialogService::Icon::None, m_host.dialogOwner());
    };
    hooks.log = [this](const QString &line) { m_log.add(line); };
    m_radio = std::make_unique<FmRadio>(parts.registry, std::move(hooks), this);
}

FmSession::~FmSession() = default;

std::unique_ptr<SourceModeHandler> FmSession::makeModeHandler() {
    return std::make_unique<FmMode>(m_devices);
}

void FmSession::Radio1Click() {
    m_log.add(QStringLiteral("initializing fm mode..."));
    m_graph.detachFilter(m_filters.vobsubfilter);
    if (!m_devices.VideoDeviceChosen()) {
        m_log.add(QStringLiteral("end of fm procedure"));
        return;
    }
    if (!m_tv.takeChannelStartPending())
        m_host.enterTvLayout();

    m_host.suspendFilePlayback();
    m_host.setItemVisible(QStringLiteral("Stations1"), true);
    for (const char *id : {"Channels1", "ChannelSetup2", "RecallChannel1"})
        m_host.setItemVisible(QString::fromLatin1(id), false);

    m_devices.releaseCard();
    m_tv.clearSound();
    if (!m_host.filterCleanup(SourceMode::Fm))
        return fmModeFailed(QStringLiteral("filter cleanup"));
    m_source.setMode(SourceMode::Fm);
    if (m_host.showLogoOption())
        m_host.showLogo();
    m_log.add(QStringLiteral("initialization complete..."));

    QString openError;
    if (!m_devices.openCard(&openError))
        return fmModeFailed(openError);
    CaptureDeviceInterfaces &card = *m_devices.card();
    if (!m_settings.compatibilityMode && card.crossbar)
        card.crossbar->Route(1, 3);
    m_log.add(card.crossbar ? QStringLiteral("crossbar ok")
                            : QStringLiteral("errors on crossbar init"));
    if (!m_settings.useDriverDefaults && card.crossbar) {
        const QList<int> &routing = m_settings.crossbarRouting;
        for (int output = 0; output < routing.size(); ++output)
            card.crossbar->Route(output, routing.at(output));
    }

    m_radio->ReadStatiiReg();
    if (m_host.enhancedAudio())
        m_mixer.MuteForSwitch(false);
    m_log.add(QStringLiteral("loaded additional data"));

    m_log.add(card.tuner ? QStringLiteral("interfaces found")
                         : QStringLiteral("problem finding interfaces"));
    if (!card.tuner) // the later steps have nothing to tune
        return fmModeFailed(QStringLiteral("the card has no tuner"));
    ResultCode result = card.tuner->put_Mode(AMTUNER_MODE_FM_RADIO);
    m_tv.setLastResult(result);
    m_log.add(result == S_OK ? QStringLiteral("setting fm mode - success")
                             : QStringLiteral("setting fm mode - errors"));
    qint64 minimum_hz = 0;
    qint64 maximum_hz = 0;
    result = card.tuner->ChannelMinMax(&minimum_hz, &maximum_hz);
    m_tv.setLastResult(result);
    if (result != S_OK)
        return fmModeFailed(QStringLiteral("the tuner has no FM range"));
    m_radio->showBar(fmBarRange(minimum_hz, maximum_hz));
    m_log.add(QStringLiteral("additional settings ok"));

    renderFmSound();

    if (m_radio->lastStation() != -1 && m_radio->lastStation() < m_radio->stations().size()) {
        m_radio->select(m_radio->lastStation());
        QString conversionError;
        if (!m_radio->ListBox2Click(&conversionError)) {
            // Forgotten, or every later start would stop at the same line and the list
            // (edited in FM mode only) could never be mended.
            m_radio->setLastStation(-1);
            return fmModeFailed(conversionError);
        }
    }
    m_host.setTvVolume(m_settings.tvVolume);
    m_log.add(QStringLiteral("end of fm procedure"));
}

void FmSession::renderFmSound() {
    // The card's sound reaches the sound output through the audio capture device, as in TV;
    // without one it is left to the sound card's line.
    if (!m_devices.AudioDeviceChosen())
        return;
    auto pipeline = adoptGstObject(gst_pipeline_new("zuvfm"));
    if (!pipeline)
        return;
    m_tv.addSound(pipeline.get());
    if (!m_tv.playsSound())
        return;
    m_graph.adoptPipeline(std::move(pipeline), this,
                          [this](const OpenResult &result) { fmSoundOpened(result); });
}

void FmSession::fmSoundOpened(const OpenResult &result) {
    if (m_source.mode() != SourceMode::Fm)
        return;
    if (!result.opened() || !m_graph.run()) {
        // The radio stays tuned; only its sound is missing.
        qCWarning(lcCapture).noquote() << "fm sound:" << result.error;
        m_log.add(QStringLiteral("fm sound - errors"));
        m_tv.clearSound();
        return;
    }
    m_source.setPlayState(PlayState::Playing);
}

void FmSession::fmModeFailed(const QString &what) {
    qCWarning(lcCapture).noquote() << "fm mode:" << what;
    m_dialogs.showMessage(kFmError, DialogService::Icon::None, m_host.dialogOwner());
    m_host.leaveTvLayout();
    m_host.filterCleanup(SourceMode::None);
    m_devices.releaseCard();
    m_tv.clearSound();
}

} // namespace zuv
