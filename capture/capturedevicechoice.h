#pragma once

#include "capture/capturedevice.h"
#include "capture/capturesettings.h"
#include "capture/devicelist.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace zuv {

class FilterPlaceholder;
class RegistryStore;
class SoundMixer;

// Settings > "Video Hardware Setup" and "Audio Hardware Setup": the capture device lists, the
// chosen devices bound to the video and audio capture components, and the card a card mode has
// open.
class CaptureDeviceChoice : public QObject {
    Q_OBJECT
public:
    CaptureDeviceChoice(CaptureCardSettings &settings, FilterPlaceholder &videoFilter,
                        FilterPlaceholder &audioFilter, RegistryStore *registry, bool simulated,
                        QObject *parent = nullptr);

    // The simulated card and mixer stand in for the hardware (--simulated-devices).
    bool simulatedDevices() const { return m_simulated; }
    // Enumerates both lists (the simulated card first when requested) and binds the stored
    // choice.
    void enumerateCaptureDevices();
    // The same with lists scanned beforehand.
    void setCaptureDevices(QList<CaptureDevice> video, QList<CaptureDevice> audio);
    const QList<CaptureDevice> &videoCaptureDevices() const { return m_videoDevices; }
    const QList<CaptureDevice> &audioCaptureDevices() const { return m_audioDevices; }
    // The menu items to check and select again when the window is first shown.
    const RestoredDeviceChoice &restoredDeviceChoice() const { return m_restored; }
    // Selects those items again (the first show of the window).
    void reselectDevices();
    // -1 while none is chosen.
    int videoDeviceIndex() const { return m_videoIndex; }
    int audioDeviceIndex() const { return m_audioIndex; }
    bool VideoDeviceChosen() const { return m_videoIndex >= 0; }
    bool AudioDeviceChosen() const { return m_audioIndex >= 0; }
    void OnSelectDevice(int index);
    void OnSelectDevice2(int index);
    // Binds the chosen audio capture device again (an ended broadcast let go of it).
    void bindChosenAudioCaptureDevice();
    // The same when nothing is bound: the card's sound comes from that device.
    void takeBackAudioCapture();
    // The menu caption of the chosen video device; empty when none.
    QString chosenVideoDeviceName() const;
    // The same for the chosen audio capture device.
    QString chosenAudioDeviceName() const;
    // The mixer of the sound card behind the chosen audio capture device (the simulated mixer
    // for the simulated device); -1 when none is chosen or no mixer is its card.
    int audioCaptureMixer(SoundMixer *mixer) const;

    // A new set of the chosen video device's interfaces, for pages that outlive a TV restart;
    // nullopt with *error when no device is chosen or it cannot be opened.
    std::optional<CaptureDeviceInterfaces> openChosenVideoDevice(QString *error) const;
    // The card a card mode uses: opened at its start, let go at its end.
    bool openCard(QString *error);
    void releaseCard() { m_card.reset(); }
    CaptureDeviceInterfaces *card() { return m_card ? &*m_card : nullptr; }
    // The open card's interfaces, or a temporary set in `temporary`; null when neither.
    CaptureDeviceInterfaces *cardInterfaces(std::optional<CaptureDeviceInterfaces> &temporary);

signals:
    // "Capture TV", "Capture FM" and "From TV" need a video device.
    void videoDevicesPresent(bool present);

private:
    CaptureCardSettings &m_settings;
    FilterPlaceholder &m_videoFilter;
    FilterPlaceholder &m_audioFilter;
    RegistryStore *m_registry;
    bool m_simulated;
    QList<CaptureDevice> m_videoDevices;
    QList<CaptureDevice> m_audioDevices;
    RestoredDeviceChoice m_restored;
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    std::optional<CaptureDeviceInterfaces> m_card;
};

} // namespace zuv
