// FM radio mode and the sound card mixer of the core.
#include "core/playercore.h"

#include "capture/fmradio.h"
#include "capture/simulatedcard.h"
#include "capture/simulatedmixer.h"
#include "capture/soundmixer.h"
#include "core/modecleanup.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCore)

namespace zuv {

namespace {

const QString kFmError = QStringLiteral("An error occured while trying to engage FM mode...");

} // namespace

void PlayerCore::createSoundUnits() {
    SoundMixer::Hooks mixerHooks;
    mixerHooks.tvVolume = [this] { return m_tvVolume; };
    mixerHooks.setTvVolume = [this](int volume) { setTvVolume(volume); };
    mixerHooks.enhancedAudioMode = [this] { return m_options.enhancedAudio(); };
    mixerHooks.log = [this](const QString &line) { m_log.add(line); };
    mixerHooks.message = [this](const QString &text) {
        m_services.dialogs->showMessage(text, DialogService::Icon::None, m_dialogOwner);
    };
    std::unique_ptr<AudioMixer> device;
    if (m_simulatedDevices)
        device = std::make_unique<SimulatedMixer>();
    else
        device = makeAlsaMixer();
    m_mixer = std::make_unique<SoundMixer>(std::move(device), &m_settings.tvVolume,
                                           m_services.anotherInstanceRunning, std::move(mixerHooks),
                                           this);
    connect(m_mixer.get(), &SoundMixer::muteCheckedChanged, this,
            [this](bool checked) { m_commands.setChecked(QStringLiteral("Mute1"), checked); });
    m_commands.bind(QStringLiteral("Mute1"), [this] {
        m_mixer->CheckBox3Click(m_commands.isChecked(QStringLiteral("Mute1")));
    });

    FmRadio::Hooks fmHooks;
    fmHooks.tuner = [this]() -> ChannelTuner * { return m_card ? m_card->tuner.get() : nullptr; };
    fmHooks.status = [this](const QString &text) { setStatusPanel(0, text); };
    fmHooks.message = [this](const QString &text) {
        m_services.dialogs->showMessage(text, DialogService::Icon::None, m_dialogOwner);
    };
    fmHooks.log = [this](const QString &line) { m_log.add(line); };
    m_fm = std::make_unique<FmRadio>(*m_services.registry, std::move(fmHooks), this);
    // Every layout change hides the FM bar; the list then belongs to the channels again.
    connect(this, &PlayerCore::layoutRequested, m_fm.get(), &FmRadio::hideBar);
    connect(this, &PlayerCore::fileControlsRequested, m_fm.get(), &FmRadio::hideBar);
    const std::pair<const char *, void (FmRadio::*)()> stationCommands[] = {
        {"Add2", &FmRadio::Add2Click},
        {"Delete1", &FmRadio::Delete1Click},
        {"Clear2", &FmRadio::Clear2Click},
        {"Save1", &FmRadio::Save1Click}};
    for (const auto &[id, command] : stationCommands)
        m_commands.bind(QString::fromLatin1(id), [this, command] { (m_fm.get()->*command)(); });
}

void PlayerCore::loadSoundSettings() {
    MixerSettings stored;
    stored.destination = m_settings.mixerDestination;
    stored.line = m_settings.mixerLine;
    stored.mixer = m_settings.mixerDevice;
    stored.volume = m_settings.mixerVolume;
    stored.muteSelect = m_settings.mixerMuteSelect;
    stored.defaultLevel1 = m_settings.bassTrebleDefault1;
    stored.defaultLevel2 = m_settings.bassTrebleDefault2;
    stored.tvLevel1 = m_settings.bassTrebleTv1;
    stored.tvLevel2 = m_settings.bassTrebleTv2;
    stored.enableBassTreble = m_settings.enableBassTreble;
    stored.tvAudioInputName = m_settings.tvAudioInputName;
    m_mixer->load(stored);
    m_fm->setLastStation(m_settings.lastFmStation);
}

void PlayerCore::collectSoundSettings() {
    const MixerSettings s = m_mixer->stored();
    m_settings.mixerDestination = s.destination;
    m_settings.mixerLine = s.line;
    m_settings.mixerDevice = s.mixer;
    m_settings.mixerVolume = s.volume;
    m_settings.mixerMuteSelect = s.muteSelect;
    m_settings.bassTrebleDefault1 = s.defaultLevel1;
    m_settings.bassTrebleDefault2 = s.defaultLevel2;
    m_settings.bassTrebleTv1 = s.tvLevel1;
    m_settings.bassTrebleTv2 = s.tvLevel2;
    m_settings.enableBassTreble = s.enableBassTreble;
    m_settings.tvAudioInputName = s.tvAudioInputName;
    const bool stationShown = m_fm->running() && m_fm->selected() >= 0;
    m_settings.fmSliderChannelIndex = m_fm->running() ? m_fm->selected() : -1;
    m_settings.lastFmStation =
        m_source.mode() == SourceMode::Fm && stationShown ? m_fm->selected() : m_fm->lastStation();
}

void PlayerCore::GetDefault() {
    if (m_mixer->levelsIncomplete())
        m_mixer->GetDefault();
}

void PlayerCore::MuteForSwitch(bool silence) {
    m_mixer->MuteForSwitch(silence);
}

void PlayerCore::restoreDefaultBassTreble() {
    m_mixer->RestoreDefaultBassTreble();
}

void PlayerCore::restoreTvBassTreble() {
    m_mixer->RestoreTVBassTreble();
}

// --- FM mode ------------------------------------------------------------------------------------

void PlayerCore::Radio1Click() {
    m_log.add(QStringLiteral("initializing fm mode..."));
    m_graph->detachFilter(m_filters.vobsubfilter);
    if (!VideoDeviceChosen()) {
        m_log.add(QStringLiteral("end of fm procedure"));
        return;
    }
    if (!ChannelStartPending)
        emit tvLayoutEntryRequested();
    ChannelStartPending = false;

    if (m_source.mode() == SourceMode::Normal && m_graph->isActive()) {
        m_graph->pause();
        m_source.setPlayState(PlayState::Paused);
        m_transport->savePosition(m_graph->currentPosition_100ns());
        m_graph->clearGraph();
    }
    m_commands.setVisible(QStringLiteral("Stations1"), true);
    for (const char *id : {"Channels1", "ChannelSetup2", "RecallChannel1"})
        m_commands.setVisible(QString::fromLatin1(id), false);

    m_card.reset();
    m_tvSoundElements.clear();
    if (!FilterCleanup(SourceMode::Fm))
        return fmModeFailed(QStringLiteral("filter cleanup"));
    m_source.setMode(SourceMode::Fm);
    if (m_options.showLogo())
        emit logoRequested();
    m_log.add(QStringLiteral("initialization complete..."));

    QString openError;
    m_card =
        openCaptureDevice(m_videoDevices.at(m_videoDeviceIndex), AutoTuneTable(m_services.registry),
                          simulatedFaultsFromEnvironment(), &openError);
    if (!m_card)
        return fmModeFailed(openError);
    CaptureDeviceInterfaces &card = *m_card;
    if (!m_settings.compatibilityMode && card.crossbar)
        card.crossbar->Route(1, 3);
    m_log.add(card.crossbar ? QStringLiteral("crossbar ok")
                            : QStringLiteral("errors on crossbar init"));
    if (!m_settings.useDriverDefaults && card.crossbar) {
        const QList<int> &routing = m_settings.crossbarRouting;
        for (int output = 0; output < routing.size(); ++output)
            card.crossbar->Route(output, routing.at(output));
    }

    m_fm->ReadStatiiReg();
    if (m_options.enhancedAudio())
        MuteForSwitch(false);
    m_log.add(QStringLiteral("loaded additional data"));

    m_log.add(card.tuner ? QStringLiteral("interfaces found")
                         : QStringLiteral("problem finding interfaces"));
    if (!card.tuner) // the later steps have nothing to tune
        return fmModeFailed(QStringLiteral("the card has no tuner"));
    LastResult = card.tuner->put_Mode(AMTUNER_MODE_FM_RADIO);
    m_log.add(LastResult == S_OK ? QStringLiteral("setting fm mode - success")
                                 : QStringLiteral("setting fm mode - errors"));
    qint64 minimum_hz = 0;
    qint64 maximum_hz = 0;
    LastResult = card.tuner->ChannelMinMax(&minimum_hz, &maximum_hz);
    if (LastResult != S_OK)
        return fmModeFailed(QStringLiteral("the tuner has no FM range"));
    m_fm->showBar(fmBarRange(minimum_hz, maximum_hz));
    m_log.add(QStringLiteral("additional settings ok"));

    renderFmSound();

    if (m_fm->lastStation() != -1 && m_fm->lastStation() < m_fm->stations().size()) {
        m_fm->select(m_fm->lastStation());
        QString conversionError;
        if (!m_fm->ListBox2Click(&conversionError)) {
            // Forgotten, or every later start would stop at the same line and the list
            // (edited in FM mode only) could never be mended.
            m_fm->setLastStation(-1);
            return fmModeFailed(conversionError);
        }
    }
    setTvVolume(m_settings.tvVolume);
    m_log.add(QStringLiteral("end of fm procedure"));
}

void PlayerCore::renderFmSound() {
    // The card's sound reaches the sound output through the audio capture device, as in TV;
    // without one it is left to the sound card's line.
    if (!AudioDeviceChosen())
        return;
    auto pipeline = adoptGstObject(gst_pipeline_new("zuvfm"));
    if (!pipeline)
        return;
    addTvSound(pipeline.get());
    if (m_tvSoundElements.isEmpty())
        return;
    m_graph->adoptPipeline(std::move(pipeline), this,
                           [this](const OpenResult &result) { fmSoundOpened(result); });
}

void PlayerCore::fmSoundOpened(const OpenResult &result) {
    if (m_source.mode() != SourceMode::Fm)
        return;
    if (!result.opened() || !m_graph->run()) {
        // The radio stays tuned; only its sound is missing.
        qCWarning(lcCore).noquote() << "fm sound:" << result.error;
        m_log.add(QStringLiteral("fm sound - errors"));
        m_tvSoundElements.clear();
        return;
    }
    m_source.setPlayState(PlayState::Playing);
}

void PlayerCore::fmModeFailed(const QString &what) {
    qCWarning(lcCore).noquote() << "fm mode:" << what;
    m_services.dialogs->showMessage(kFmError, DialogService::Icon::None, m_dialogOwner);
    emit layoutRequested(false);
    FilterCleanup(SourceMode::None);
    m_card.reset();
    m_tvSoundElements.clear();
}

} // namespace zuv
