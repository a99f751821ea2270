#pragma once

#include "capture/deviceinterfaces.h"

#include <memory>
#include <optional>

namespace zuv {

class RegistryStore;

// The TV auto-tune table: HKEY_LOCAL_MACHINE\Software\Microsoft\TV System Services\TVAutoTune,
// one key per tuning space ("TS0-1" for space 0 on the antenna input), each channel a REG_DWORD
// value named by its number holding the frequency in hertz.
class AutoTuneTable {
public:
    static QString keyPath(int tuningSpace); // "Software\...\TVAutoTune\TS0-1"

    // The store must outlive the table; null reads as an empty table.
    explicit AutoTuneTable(const RegistryStore *store) : m_store(store) {}
    std::optional<qint64> frequency_hz(int tuningSpace, long channel) const;

private:
    const RegistryStore *m_store;
};

// The card's tuner as the channel code drives it: channel numbers in TV mode resolve through the
// auto-tune table; in FM mode the channel is the frequency in hertz.
class ChannelTuner {
public:
    ChannelTuner(std::unique_ptr<TvTuner> tuner, AutoTuneTable table);
    ~ChannelTuner();

    ResultCode put_Mode(AMTunerModeType mode);
    AMTunerModeType get_Mode() const;
    ResultCode put_TuningSpace(int tuningSpace);
    int get_TuningSpace() const { return m_tuningSpace; }
    // S_OK when a signal is present afterwards, S_FALSE when tuned without signal, a failure
    // when the channel has no frequency or the tuner refuses it.
    ResultCode put_Channel(long channel, long videoSubChannel, long audioSubChannel);
    // Tunes the channel; *foundSignal is 1 when a signal is present, else 0.
    ResultCode AutoTune(long channel, long *foundSignal);
    ResultCode SignalPresent(AMTunerSignalStrength *strength) const;
    // The current mode's range in hertz.
    ResultCode ChannelMinMax(qint64 *minimum_hz, qint64 *maximum_hz) const;
    // For the "TV Tuner" pages.
    std::optional<qint64> frequency_hz() const;
    std::optional<long> get_Channel() const { return m_channel; }

    TvTuner &tuner() { return *m_tuner; }

private:
    std::unique_ptr<TvTuner> m_tuner;
    AutoTuneTable m_table;
    int m_tuningSpace = 0;
    std::optional<long> m_channel;
};

} // namespace zuv
