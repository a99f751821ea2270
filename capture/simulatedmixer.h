#pragma once

#include "capture/audiomixer.h"

namespace zuv {

// The sound card of a machine without one: "Mixer 0" with a playback destination whose source
// line "Line In" carries the simulated TV card's sound (its volume and mute reach that sound at
// once), bass and treble on the playback line, and a recording destination whose inputs are
// selected one at a time.
class SimulatedMixer final : public AudioMixer {
    Q_OBJECT
public:
    explicit SimulatedMixer(QObject *parent = nullptr);

    int mixerCount() const override { return m_present ? 1 : 0; }
    QStringList destinations(int mixer) const override;
    bool isRecordingDestination(int mixer, int destination) const override;
    QStringList sourceLines(int mixer, int destination) const override;
    std::optional<int> volume(int mixer, int destination, int line) const override;
    std::optional<bool> mute(int mixer, int destination, int line) const override;
    bool setLine(int mixer, int destination, int line, int volume, bool mute) override;
    QList<ToneControl> toneControls(int mixer) const override;
    std::optional<int> toneValue(int mixer, const ToneControl &control) const override;
    bool setToneValue(int mixer, const ToneControl &control, int value) override;

    // As another program would: changes a control and reports it.
    void changeFromOutside(int destination, int line, int volume, bool mute);
    // As a card that is pulled out.
    void disappear();
    // Every write made through the interface, for checks that nothing was touched.
    int writes() const { return m_writes; }

private:
    struct LineState {
        QString name;
        bool hasVolume = true;
        bool hasMute = true;
        int volume = 0;
        bool mute = false;
    };
    LineState *lineAt(int mixer, int destination, int line);
    const LineState *lineAt(int mixer, int destination, int line) const;
    void applyToCard() const;

    bool m_present = true;
    LineState m_playback{QStringLiteral("Volume Control"), true, true, 49152, false};
    QList<LineState> m_playbackSources;
    LineState m_recording{QStringLiteral("Recording Control"), false, false, 0, false};
    QList<LineState> m_recordingSources;
    int m_tone[2] = {32768, 32768}; // bass, treble
    int m_writes = 0;
};

} // namespace zuv
