#include "capture/capturedevicechoice.h"

#include "capture/channeltuner.h"
#include "capture/simulatedcard.h"
#include "capture/soundmixer.h"
#include "platform/filterplaceholder.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCapture)

namespace zuv {

CaptureDeviceChoice::CaptureDeviceChoice(CaptureCardSettings &settings,
                                         FilterPlaceholder &videoFilter,
                                         FilterPlaceholder &audioFilter, RegistryStore *registry,
                                         bool simulated, QObject *parent)
    : QObject(parent), m_settings(settings), m_videoFilter(videoFilter), m_audioFilter(audioFilter),
      m_registry(registry), m_simulated(simulated) {}

void CaptureDeviceChoice::enumerateCaptureDevices() {
    setCaptureDevices(zuv::enumerateCaptureDevices(CaptureDeviceKind::Video, m_simulated),
                      zuv::enumerateCaptureDevices(CaptureDeviceKind::Audio, m_simulated));
}

void CaptureDeviceChoice::setCaptureDevices(QList<CaptureDevice> video,
                                            QList<CaptureDevice> audio) {
    m_videoDevices = std::move(video);
    m_audioDevices = std::move(audio);
    StoredDeviceChoice stored;
    stored.videoDeviceChosen = m_settings.videoDeviceChosen;
    stored.videoDeviceIndex = m_settings.videoDeviceIndex;
    stored.audioDeviceChosen = m_settings.audioDeviceChosen;
    stored.audioDeviceIndex = m_settings.audioDeviceIndex;
    stored.videoMenuIndex = m_settings.videoCaptureItem;
    stored.audioMenuIndex = m_settings.audioCaptureItem;
    m_restored =
        restoreDeviceChoice(stored, int(m_videoDevices.size()), int(m_audioDevices.size()));
    // The stored values stay as they were (a device may come back); only what exists is bound.
    if (m_restored.videoDevice && !m_restored.checkedVideoItem) {
        m_videoIndex = *m_restored.videoDevice;
        const CaptureDevice &device = m_videoDevices.at(m_videoIndex);
        m_videoFilter.bind(device.description, device.name);
    }
    if (m_restored.audioDevice && !m_restored.checkedAudioItem) {
        m_audioIndex = *m_restored.audioDevice;
        const CaptureDevice &device = m_audioDevices.at(m_audioIndex);
        m_audioFilter.bind(device.description, device.name);
    }
    emit videoDevicesPresent(!m_videoDevices.isEmpty());
}

void CaptureDeviceChoice::reselectDevices() {
    if (m_restored.checkedVideoItem)
        OnSelectDevice(*m_restored.checkedVideoItem);
    if (m_restored.checkedAudioItem)
        OnSelectDevice2(*m_restored.checkedAudioItem);
}

void CaptureDeviceChoice::OnSelectDevice(int index) {
    if (index < 0 || index >= m_videoDevices.size())
        return;
    const CaptureDevice &device = m_videoDevices.at(index);
    m_videoFilter.bind(device.description, device.name);
    m_videoIndex = index;
    m_settings.videoDeviceChosen = true;
    m_settings.videoDeviceIndex = index;
    m_settings.videoCaptureItem = index;
}

void CaptureDeviceChoice::OnSelectDevice2(int index) {
    if (index < 0 || index >= m_audioDevices.size())
        return;
    const CaptureDevice &device = m_audioDevices.at(index);
    m_audioFilter.bind(device.description, device.name);
    m_audioIndex = index;
    m_settings.audioDeviceChosen = true;
    m_settings.audioDeviceIndex = index;
    m_settings.audioCaptureItem = index;
}

void CaptureDeviceChoice::bindChosenAudioCaptureDevice() {
    if (m_audioIndex < 0 || m_audioIndex >= m_audioDevices.size())
        return;
    const CaptureDevice &device = m_audioDevices.at(m_audioIndex);
    m_audioFilter.bind(device.description, device.name);
}

void CaptureDeviceChoice::takeBackAudioCapture() {
    if (!m_audioFilter.isBound())
        bindChosenAudioCaptureDevice();
}

QString CaptureDeviceChoice::chosenVideoDeviceName() const {
    if (m_videoIndex < 0 || m_videoIndex >= m_videoDevices.size())
        return {};
    return m_videoDevices.at(m_videoIndex).name;
}

QString CaptureDeviceChoice::chosenAudioDeviceName() const {
    if (m_audioIndex < 0 || m_audioIndex >= m_audioDevices.size())
        return {};
    return m_audioDevices.at(m_audioIndex).name;
}

int CaptureDeviceChoice::audioCaptureMixer(SoundMixer *mixer) const {
    if (m_audioIndex < 0 || m_audioIndex >= m_audioDevices.size() || !mixer)
        return -1;
    const CaptureDevice &device = m_audioDevices.at(m_audioIndex);
    // The simulated card's sound comes through the simulated mixer, its only one.
    if (device.simulated)
        return m_simulated && mixer->mixerCount() > 0 ? 0 : -1;
    return device.alsaCard < 0 ? -1 : mixer->device().mixerOfCard(device.alsaCard);
}

std::optional<CaptureDeviceInterfaces>
CaptureDeviceChoice::openChosenVideoDevice(QString *error) const {
    if (m_videoIndex < 0 || m_videoIndex >= m_videoDevices.size()) {
        if (error)
            *error = QStringLiteral("No video capture device is chosen.");
        return std::nullopt;
    }
    return openCaptureDevice(m_videoDevices.at(m_videoIndex), AutoTuneTable(m_registry),
                             simulatedFaultsFromEnvironment(), error);
}

bool CaptureDeviceChoice::openCard(QString *error) {
    m_card = openCaptureDevice(m_videoDevices.at(m_videoIndex), AutoTuneTable(m_registry),
                               simulatedFaultsFromEnvironment(), error);
    return m_card.has_value();
}

CaptureDeviceInterfaces *
CaptureDeviceChoice::cardInterfaces(std::optional<CaptureDeviceInterfaces> &temporary) {
    if (m_card)
        return &*m_card;
    QString error;
    temporary = openChosenVideoDevice(&error);
    if (!temporary) {
        qCInfo(lcCapture).noquote() << "capture device:" << error;
        return nullptr;
    }
    return &*temporary;
}

} // namespace zuv
