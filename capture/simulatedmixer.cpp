/*
 * Answers the mixer interface from a few line states held in memory, so that the audio code can
 * run without a sound card. Mixer, destination and line numbers are resolved by lineAt, which
 * yields null for anything out of range and for everything once disappear has run; the volume and
 * mute calls rest on it. A change to a line ends in applyToCard, which hands the first playback
 * source to the simulated TV card as its sound level. Writes through the interface are counted,
 * changes from outside are not.
 */
#include "capture/simulatedmixer.h"

#include "capture/simulatedcard.h"

namespace zuv {

namespace {

enum { Playback = 0, Recording = 1 };

} // namespace

SimulatedMixer::SimulatedMixer(QObject *parent) : AudioMixer(parent) {
    m_playbackSources = {{QStringLiteral("Line In"), true, true, 65535, false},
                         {QStringLiteral("Wave"), true, true, 49152, false}};
    m_recordingSources = {{QStringLiteral("Line In"), true, true, 32768, true},
                          {QStringLiteral("Microphone"), true, true, 32768, false}};
    // Sets the card's level before anything is written, so its sound matches Line In from the
    // start: 65535 and not muted gives 1.0.
    applyToCard();
}

QStringList SimulatedMixer::destinations(int mixer) const {
    if (!m_present || mixer != 0)
        return {};
    return {QStringLiteral("Playback"), QStringLiteral("Recording")};
}

bool SimulatedMixer::isRecordingDestination(int mixer, int destination) const {
    return m_present && mixer == 0 && destination == Recording;
}

QStringList SimulatedMixer::sourceLines(int mixer, int destination) const {
    QStringList names;
    if (!m_present || mixer != 0 || destination < Playback || destination > Recording)
        return names;
    for (const LineState &line : destination == Playback ? m_playbackSources : m_recordingSources)
        names << line.name;
    return names;
}

const SimulatedMixer::LineState *SimulatedMixer::lineAt(int mixer, int destination,
                                                        int line) const {
    if (!m_present || mixer != 0 || destination < Playback || destination > Recording)
        return nullptr;
    const QList<LineState> &sources =
        destination == Playback ? m_playbackSources : m_recordingSources;
    if (line < 0)
        return destination == Playback ? &m_playback : &m_recording;
    return line < sources.size() ? &sources.at(line) : nullptr;
}

SimulatedMixer::LineState *SimulatedMixer::lineAt(int mixer, int destination, int line) {
    return const_cast<LineState *>(std::as_const(*this).lineAt(mixer, destination, line));
}

std::optional<int> SimulatedMixer::volume(int mixer, int destination, int line) const {
    const LineState *state = lineAt(mixer, destination, line);
    if (!state || !state->hasVolume)
        return std::nullopt;
    return state->volume;
}

std::optional<bool> SimulatedMixer::mute(int mixer, int destination, int line) const {
    const LineState *state = lineAt(mixer, destination, line);
    if (!state || !state->hasMute)
        return std::nullopt;
    return state->mute;
}

bool SimulatedMixer::setLine(int mixer, int destination, int line, int volume, bool mute) {
    LineState *state = lineAt(mixer, destination, line);
    // The recording destination's own control has neither volume nor mute, so a write to it fails
    // and is not counted.
    if (!state || (!state->hasVolume && !state->hasMute))
        return false;
    ++m_writes;
    if (state->hasVolume)
        state->volume = std::clamp(volume, 0, 65535);
    if (state->hasMute)
        state->mute = mute;
    if (destination == Recording && line >= 0 && mute) {
        // One recording input at a time, as most cards select them.
        for (int i = 0; i < m_recordingSources.size(); ++i)
            if (i != line)
                m_recordingSources[i].mute = false;
    }
    applyToCard();
    return true;
}

QList<ToneControl> SimulatedMixer::toneControls(int mixer) const {
    if (!m_present || mixer != 0)
        return {};
    return {{QStringLiteral("Bass (Playback)"), Playback, -1, 0},
            {QStringLiteral("Treble (Playback)"), Playback, -1, 1}};
}

std::optional<int> SimulatedMixer::toneValue(int mixer, const ToneControl &control) const {
    if (!m_present || mixer != 0 || control.control < 0 || control.control > 1)
        return std::nullopt;
    return m_tone[control.control];
}

bool SimulatedMixer::setToneValue(int mixer, const ToneControl &control, int value) {
    if (!m_present || mixer != 0 || control.control < 0 || control.control > 1)
        return false;
    ++m_writes;
    m_tone[control.control] = std::clamp(value, 0, 65535);
    return true;
}

void SimulatedMixer::changeFromOutside(int destination, int line, int volume, bool mute) {
    if (LineState *state = lineAt(0, destination, line)) {
        state->volume = volume;
        state->mute = mute;
        applyToCard();
        emit controlChanged(0);
    }
}

void SimulatedMixer::disappear() {
    if (!m_present)
        return;
    // Cleared before the signal, so a receiver that queries the mixer at once already finds a
    // count of 0 and no lines.
    m_present = false;
    emit mixerLost(0, QStringLiteral("Mixer 0"));
}

void SimulatedMixer::applyToCard() const {
    const LineState &line = m_playbackSources.at(0);
    // Mute wins over the volume, which keeps its value for when the mute ends. Unmuted, 49152
    // gives a level of about 0.75.
    setSimulatedLineLevel(line.mute ? 0.0 : line.volume / 65535.0);
}

} // namespace zuv
