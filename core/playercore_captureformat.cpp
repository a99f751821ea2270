// The capture format, TV standard and the state behind the capture property pages.
#include "core/playercore.h"

#include "capture/captureformat.h"
#include "capture/simulatedcard.h"
#include "capture/soundmixer.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCore)

namespace zuv {

namespace {

// What finding an interface answers when the device lacks it.
constexpr ResultCode E_NOINTERFACE = qint32(0x80004002u);

} // namespace

std::optional<CaptureDeviceInterfaces> PlayerCore::openChosenVideoDevice(QString *error) const {
    if (m_videoDeviceIndex < 0 || m_videoDeviceIndex >= m_videoDevices.size()) {
        if (error)
            *error = QStringLiteral("No video capture device is chosen.");
        return std::nullopt;
    }
    return openCaptureDevice(m_videoDevices.at(m_videoDeviceIndex),
                             AutoTuneTable(m_services.registry), simulatedFaultsFromEnvironment(),
                             error);
}

QString PlayerCore::chosenVideoDeviceName() const {
    if (m_videoDeviceIndex < 0 || m_videoDeviceIndex >= m_videoDevices.size())
        return {};
    return m_videoDevices.at(m_videoDeviceIndex).name;
}

QString PlayerCore::chosenAudioDeviceName() const {
    if (m_audioDeviceIndex < 0 || m_audioDeviceIndex >= m_audioDevices.size())
        return {};
    return m_audioDevices.at(m_audioDeviceIndex).name;
}

int PlayerCore::audioCaptureMixer() const {
    if (m_audioDeviceIndex < 0 || m_audioDeviceIndex >= m_audioDevices.size() || !m_mixer)
        return -1;
    const CaptureDevice &device = m_audioDevices.at(m_audioDeviceIndex);
    // The simulated card's sound comes through the simulated mixer, its only one.
    if (device.simulated)
        return m_simulatedDevices && m_mixer->mixerCount() > 0 ? 0 : -1;
    return device.alsaCard < 0 ? -1 : m_mixer->device().mixerOfCard(device.alsaCard);
}

CaptureDeviceInterfaces *
PlayerCore::cardInterfaces(std::optional<CaptureDeviceInterfaces> &temporary) {
    if (m_card)
        return &*m_card;
    QString error;
    temporary = openChosenVideoDevice(&error);
    if (!temporary) {
        qCInfo(lcCore).noquote() << "capture device:" << error;
        return nullptr;
    }
    return &*temporary;
}

bool PlayerCore::liveCaptureEngaged() const {
    // The graph can run and has no length to seek in: a card mode's live graph.
    return GetTV() && m_graph->isActive() && m_graph->pipeline() != nullptr;
}

qint32 PlayerCore::GetFormatTv() {
    std::optional<CaptureDeviceInterfaces> temporary;
    CaptureDeviceInterfaces *card = cardInterfaces(temporary);
    LastResult = card && card->decoder ? S_OK : E_NOINTERFACE;
    if (!card || !card->decoder)
        return 0;
    return card->decoder->get_TVFormat().value_or(0);
}

void PlayerCore::PutFormatTv(qint32 standard) {
    std::optional<CaptureDeviceInterfaces> temporary;
    CaptureDeviceInterfaces *card = cardInterfaces(temporary);
    LastResult = card && card->decoder ? S_OK : E_NOINTERFACE;
    if (!card || !card->decoder)
        return;
    LastResult = card->decoder->put_TVFormat(standard);
    if (LastResult != S_OK)
        qCInfo(lcCore).noquote() << "tv standard" << Qt::hex << standard
                                 << "refused:" << AMGetErrorText(LastResult);
}

void PlayerCore::ReapplyCaptureSettings() {
    if (m_settings.webcamMode) {
        Capture1Click();
        return;
    }
    // Capture mode as the card modes set it: a custom file or stream also builds its graph by
    // hand, and is no card to record.
    if (m_graph->mode() != GraphMode::Capture || !GetTV())
        return;
    m_settings.useDriverDefaults = false;

    std::optional<CaptureDeviceInterfaces> temporary;
    CaptureDeviceInterfaces *card = cardInterfaces(temporary);
    LastResult = card && card->crossbar ? S_OK : E_NOINTERFACE;
    // Without a crossbar there are no pins to record, and a TV start then routes nothing.
    QList<int> routing;
    if (card && card->crossbar) {
        const int outputs = qMin(card->crossbar->outputPinCount(), kMaxCrossbarEntries);
        for (int output = 0; output < outputs; ++output)
            routing.append(card->crossbar->get_IsRoutedTo(output).value_or(-1));
    }
    m_settings.crossbarRouting = routing;
    if (card && card->decoder) {
        if (const std::optional<qint32> standard = card->decoder->get_TVFormat())
            m_settings.savedTvFormat = *standard;
    }

    m_graph->clearGraph();
    const CaptureFormatResult format =
        SetCaptureFormat(card ? card->streamConfig.get() : nullptr, m_settings.captureWidth,
                         m_settings.captureHeight, 32, 25, m_settings.colourCompression);
    LastResult = format.result;
    if (!format.ok()) {
        m_services.dialogs->showMessage(format.errorText, DialogService::Icon::Error);
        m_services.dialogs->showMessage(QStringLiteral("Failed setting video mode"),
                                        DialogService::Icon::Error);
    }
    temporary.reset();
    Capture1Click();
}

} // namespace zuv
