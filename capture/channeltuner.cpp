#include "capture/channeltuner.h"

#include "platform/registry.h"

namespace zuv {

QString AutoTuneTable::keyPath(int tuningSpace) {
    return QStringLiteral("Software\\Microsoft\\TV System Services\\TVAutoTune\\TS%1-1")
        .arg(tuningSpace);
}

std::optional<qint64> AutoTuneTable::frequency_hz(int tuningSpace, long channel) const {
    if (!m_store)
        return std::nullopt;
    const std::optional<RegValue> value =
        m_store->value(Hive::LocalMachine, keyPath(tuningSpace), QString::number(channel));
    if (!value || value->type != RegType::Dword)
        return std::nullopt;
    const std::optional<quint32> hertz = decodeRegDword(value->data);
    if (!hertz)
        return std::nullopt;
    return qint64(*hertz);
}

ChannelTuner::ChannelTuner(std::unique_ptr<TvTuner> tuner, AutoTuneTable table)
    : m_tuner(std::move(tuner)), m_table(table) {}

ChannelTuner::~ChannelTuner() = default;

ResultCode ChannelTuner::put_Mode(AMTunerModeType mode) {
    if (mode != AMTUNER_MODE_TV && mode != AMTUNER_MODE_FM_RADIO)
        return E_INVALIDARG;
    if (!m_tuner->setMode(mode))
        return E_FAIL;
    m_channel.reset();
    return S_OK;
}

AMTunerModeType ChannelTuner::get_Mode() const {
    return m_tuner->mode();
}

ResultCode ChannelTuner::put_TuningSpace(int tuningSpace) {
    if (tuningSpace < 0)
        return E_INVALIDARG;
    m_tuningSpace = tuningSpace;
    return S_OK;
}

ResultCode ChannelTuner::put_Channel(long channel, long videoSubChannel, long audioSubChannel) {
    (void)videoSubChannel; // analog cards have no subchannels
    (void)audioSubChannel;
    std::optional<qint64> hertz;
    if (m_tuner->mode() == AMTUNER_MODE_FM_RADIO) {
        hertz = channel;
    } else {
        hertz = m_table.frequency_hz(m_tuningSpace, channel);
        if (!hertz) {
            qCInfo(lcCapture) << "tuner: channel" << channel << "is not in the auto-tune table"
                              << AutoTuneTable::keyPath(m_tuningSpace);
            return E_INVALIDARG;
        }
    }
    if (!m_tuner->setFrequency_hz(*hertz))
        return E_FAIL;
    m_channel = channel;
    return m_tuner->signal() == AMTUNER_SIGNALPRESENT ? S_OK : S_FALSE;
}

ResultCode ChannelTuner::AutoTune(long channel, long *foundSignal) {
    if (!foundSignal)
        return E_POINTER;
    const ResultCode tuned = put_Channel(channel, -1, -1);
    *foundSignal = tuned == S_OK ? 1 : 0;
    return succeeded(tuned) ? S_OK : tuned;
}

ResultCode ChannelTuner::SignalPresent(AMTunerSignalStrength *strength) const {
    if (!strength)
        return E_POINTER;
    *strength = m_tuner->signal();
    return S_OK;
}

ResultCode ChannelTuner::ChannelMinMax(qint64 *minimum_hz, qint64 *maximum_hz) const {
    if (!minimum_hz || !maximum_hz)
        return E_POINTER;
    const auto range = m_tuner->range_hz(m_tuner->mode());
    if (!range)
        return E_FAIL;
    *minimum_hz = range->first;
    *maximum_hz = range->second;
    return S_OK;
}

std::optional<qint64> ChannelTuner::frequency_hz() const {
    return m_tuner->frequency_hz();
}

} // namespace zuv
