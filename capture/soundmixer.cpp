/*
 * Keeps one chosen mixer line by its indexes and mirrors that line's volume and mute. Selections
 * and outside changes go through readLine, which copies the device's state into the mirror;
 * setVolume and setMute go the other way through writeLine. Bass and treble use a mixer index of
 * their own, which applyLevels moves to the line's mixer before it writes a set of levels. The
 * card volume slider, the log and the messages are reached through hooks, each of which may be
 * empty. While another instance runs, the writing paths return early, but reading still works.
 */
#include "capture/soundmixer.h"
#include "capture/captureresult.h"

#include <QLoggingCategory>

#include <algorithm>

namespace zuv {

SoundMixer::SoundMixer(std::unique_ptr<AudioMixer> device, int *savedVolume,
                       bool anotherInstanceRunning, Hooks hooks, QObject *parent)
    : QObject(parent), m_device(std::move(device)), m_savedVolume(savedVolume),
      m_another(anotherInstanceRunning), m_hooks(std::move(hooks)) {
    // Changes on mixers other than the chosen one are ignored, since the mirror holds the state of
    // one line only.
    connect(m_device.get(), &AudioMixer::controlChanged, this, [this](int mixer) {
        if (mixer == m_mixer)
            readLine();
    });
    connect(m_device.get(), &AudioMixer::mixerLost, this,
            [this](int index, const QString &name) { mixerLost(index, name); });
    if (m_device->mixerCount() > 0) {
        m_toneMixer = 0;
        selectMixer(0);
    }
}

SoundMixer::~SoundMixer() = default;

// --- Audio Setup ------------------------------------------------------------------------------

void SoundMixer::load(const MixerSettings &stored) {
    // Levels and the input name are taken before the early returns below, so stored() gives them
    // back unchanged even when no mixer is present.
    m_default1 = stored.defaultLevel1;
    m_default2 = stored.defaultLevel2;
    m_tv1 = stored.tvLevel1;
    m_tv2 = stored.tvLevel2;
    m_tvAudioInputName = stored.tvAudioInputName;
    if (stored.line == 0 || m_device->mixerCount() == 0)
        return;
    // A choice that no longer fits the mixers (a card gone since) keeps the first mixer's.
    if (stored.mixer < 0 || stored.mixer >= m_device->mixerCount())
        return;
    // The order mixer, destination, line matters: selectMixer resets destination and line to 0,
    // and selectDestination resets the line.
    if (stored.mixer != m_mixer)
        selectMixer(stored.mixer);
    if (stored.destination >= 0 && stored.destination < destinationNames().size())
        selectDestination(stored.destination);
    if (stored.line > 0 && stored.line < lineNames().size())
        selectLine(stored.line);
    // Volume and mute come after the selections, because each selection overwrites both members
    // with what the device reports.
    setVolume(stored.volume);
    setMute(stored.muteSelect);
    m_enableBassTreble = stored.enableBassTreble;
    emit listsChanged();
}

MixerSettings SoundMixer::stored() const {
    MixerSettings s;
    s.destination = m_destination;
    s.line = m_line;
    // With no mixer chosen the index is -1; it is stored as 0, the first mixer.
    s.mixer = std::max(m_mixer, 0);
    s.volume = m_volume;
    s.muteSelect = m_mute;
    s.defaultLevel1 = m_default1;
    s.defaultLevel2 = m_default2;
    s.tvLevel1 = m_tv1;
    s.tvLevel2 = m_tv2;
    s.enableBassTreble = m_enableBassTreble;
    s.tvAudioInputName = m_tvAudioInputName;
    return s;
}

void SoundMixer::selectMixer(int index) {
    if (index < 0 || index >= m_device->mixerCount())
        return;
    m_mixer = index;
    m_destination = 0;
    m_line = 0;
    readLine();
    emit listsChanged();
}

QStringList SoundMixer::destinationNames() const {
    return m_mixer < 0 ? QStringList() : m_device->destinations(m_mixer);
}

void SoundMixer::selectDestination(int index) {
    if (m_mixer < 0 || index < 0 || index >= destinationNames().size())
        return;
    m_destination = index;
    m_line = 0;
    readLine();
    emit listsChanged();
}

QStringList SoundMixer::lineNames() const {
    const QStringList destinations = destinationNames();
    if (m_destination < 0 || m_destination >= destinations.size())
        return {};
    // Entry 0 is the destination itself and source lines follow, so list index 1 is source 0 on
    // the device. deviceLine() undoes this shift by subtracting 1, which turns entry 0 into -1.
    return QStringList{destinations.at(m_destination)} +
           m_device->sourceLines(m_mixer, m_destination);
}

void SoundMixer::selectLine(int index) {
    if (index < 0 || index >= lineNames().size())
        return;
    m_line = index;
    readLine();
}

void SoundMixer::readLine() {
    const std::optional<int> volume =
        m_mixer < 0 ? std::nullopt : m_device->volume(m_mixer, m_destination, deviceLine());
    const std::optional<bool> mute =
        m_mixer < 0 ? std::nullopt : m_device->mute(m_mixer, m_destination, deviceLine());
    // A line without volume or mute, or no mixer at all, clears these flags, while m_volume and
    // m_mute keep their last values. Check the flags before relying on the numbers.
    m_hasVolume = volume.has_value();
    m_hasMute = mute.has_value();
    if (volume)
        m_volume = *volume;
    if (mute)
        m_mute = *mute;
    emit lineChanged();
}

void SoundMixer::writeLine() {
    if (m_another || m_mixer < 0)
        return;
    // A failed mixer call leaves the line as it was; the next read shows that.
    if (!m_device->setLine(m_mixer, m_destination, deviceLine(), m_volume, m_mute))
        qCDebug(lcCapture) << "mixer: the line took neither volume nor mute";
}

void SoundMixer::setVolume(int volume) {
    m_volume = std::clamp(volume, 0, 65535);
    writeLine();
    emit lineChanged(); // an open Audio Setup follows the card volume slider
}

void SoundMixer::setMute(bool mute) {
    m_mute = mute;
    writeLine();
    emit lineChanged();
}

void SoundMixer::SetAsDefault() {
    *m_savedVolume = m_volume;
}

void SoundMixer::mixerLost(int index, const QString &name) {
    if (m_hooks.log)
        m_hooks.log(QStringLiteral("mixer lost: ") + name);
    // Indexes above the lost mixer move down by one: when mixer 1 goes, a choice of 2 becomes 1, a
    // choice of 1 becomes -1 and a choice of 0 stays.
    const auto follow = [index](int &chosen) {
        if (chosen == index)
            chosen = -1; // its controls go inert until a mixer is chosen again
        else if (chosen > index)
            --chosen;
    };
    follow(m_mixer);
    follow(m_toneMixer);
    if (m_mixer < 0) {
        m_destination = 0;
        m_line = 0;
    }
    // Runs after the indexes are corrected, so it reads the surviving mixer under its new number,
    // or clears the flags when none is chosen.
    readLine();
    emit listsChanged();
}

// --- Bass and treble --------------------------------------------------------------------------

void SoundMixer::selectToneMixer(int index) {
    if (index >= 0 && index < m_device->mixerCount())
        m_toneMixer = index;
}

QList<ToneControl> SoundMixer::toneList() const {
    return m_toneMixer < 0 ? QList<ToneControl>() : m_device->toneControls(m_toneMixer);
}

std::optional<int> SoundMixer::toneValue(int item) const {
    const QList<ToneControl> list = toneList();
    if (item < 0 || item >= list.size())
        return std::nullopt;
    return m_device->toneValue(m_toneMixer, list.at(item));
}

void SoundMixer::setToneValue(int item, int value) {
    const QList<ToneControl> list = toneList();
    if (m_another || item < 0 || item >= list.size())
        return;
    m_device->setToneValue(m_toneMixer, list.at(item), std::clamp(value, 0, 65535));
}

// Writes one set of levels to the first two tone controls, and only with both the enhanced audio
// mode and the bass/treble box on. A missing enhancedAudioMode hook counts as off.
void SoundMixer::applyLevels(int first, int second) {
    if (m_another || !m_hooks.enhancedAudioMode || !m_hooks.enhancedAudioMode() ||
        !m_enableBassTreble)
        return;
    selectToneMixer(m_mixer);
    if (toneList().isEmpty())
        return;
    setToneValue(0, first);
    // On a mixer with a single tone control this does nothing, as setToneValue ignores items
    // beyond the list.
    setToneValue(1, second);
}

void SoundMixer::RestoreTVBassTreble() {
    applyLevels(m_tv1, m_tv2);
}

void SoundMixer::RestoreDefaultBassTreble() {
    applyLevels(m_default1, m_default2);
}

void SoundMixer::StoreTVBassTreble() {
    RestoreTVBassTreble();
    // Set before the signal, so a dialog opened by it can already ask recordingSet() which set it
    // records.
    m_recording = ToneSet::Tv;
    emit toneDialogRequested();
}

void SoundMixer::StoreDefaultBassTreble() {
    RestoreDefaultBassTreble();
    m_recording = ToneSet::Default;
    emit toneDialogRequested();
}

bool SoundMixer::acceptToneLevels() {
    if (toneList().isEmpty())
        return false;
    // A control that cannot be read is recorded as 0, which levelsIncomplete() then reports as
    // missing.
    const int first = toneValue(0).value_or(0);
    const int second = toneValue(1).value_or(0);
    if (m_recording == ToneSet::Tv) {
        m_tv1 = first;
        m_tv2 = second;
    } else if (m_recording == ToneSet::Default) {
        m_default1 = first;
        m_default2 = second;
    }
    return true;
}

void SoundMixer::GetDefault() {
    if (m_device->mixerCount() == 0)
        return;
    // This leaves the first mixer chosen for bass and treble afterwards, not just for this
    // reading.
    selectToneMixer(0);
    if (toneList().isEmpty())
        return;
    // A control that cannot be read keeps its level.
    if (const auto first = toneValue(0))
        m_default1 = m_tv1 = *first;
    if (const auto second = toneValue(1))
        m_default2 = m_tv2 = *second;
}

bool SoundMixer::levelsIncomplete() const {
    return m_default1 == 0 || m_default2 == 0 || m_tv1 == 0 || m_tv2 == 0;
}

// --- Switches and the Mute box ----------------------------------------------------------------

void SoundMixer::MuteForSwitch(bool silence) {
    if (m_another)
        return;
    if (silence) {
        *m_savedVolume = m_hooks.tvVolume ? m_hooks.tvVolume() : 0;
        if (m_hooks.setTvVolume)
            m_hooks.setTvVolume(0);
        // The default levels come back while TV is silent, so other sounds of the machine are not
        // played with the TV set.
        RestoreDefaultBassTreble();
        return;
    }
    if (m_hooks.setTvVolume)
        m_hooks.setTvVolume(*m_savedVolume);
    // While the Mute box is checked, the end of a switch leaves the default bass and treble in
    // place.
    if (!m_muteChecked)
        RestoreTVBassTreble();
}

void SoundMixer::CheckBox3Click(bool checked) {
    if (m_muteChecked != checked) {
        // The flag must change before MuteForSwitch runs: on unchecking, that call restores the TV
        // levels only if it already finds the flag cleared.
        m_muteChecked = checked;
        emit muteCheckedChanged(checked);
    }
    MuteForSwitch(checked);
}

// --- The recording input that carries TV sound ------------------------------------------------

void SoundMixer::AudioApply() {
    const int destination = m_mixer < 0 ? -1 : recordingDestination(*m_device, m_mixer);
    if (destination >= 0) {
        const QStringList inputs = m_device->sourceLines(m_mixer, destination);
        for (int i = 0; i < inputs.size(); ++i) {
            // The mute flag of a recording input marks it as selected. The first selected input is
            // remembered by name rather than by index; if none is selected, the former name stays.
            if (m_device->mute(m_mixer, destination, i).value_or(false)) {
                m_tvAudioInputName = inputs.at(i);
                break;
            }
        }
    }
    if (m_hooks.message)
        m_hooks.message(QStringLiteral("Sound settings saved succesfully..."));
}

void SoundMixer::AudioLoad() {
    if (m_another || m_mixer < 0 || m_tvAudioInputName.isEmpty())
        return;
    const int destination = recordingDestination(*m_device, m_mixer);
    if (destination < 0)
        return;
    const int input = int(m_device->sourceLines(m_mixer, destination).indexOf(m_tvAudioInputName));
    if (input < 0)
        return;
    // setLine writes volume and mute together, so the input's present volume is read and written
    // back while the flag selects it.
    const int volume = m_device->volume(m_mixer, destination, input).value_or(0);
    m_device->setLine(m_mixer, destination, input, volume, true);
    // The selection may have changed the very line on display, so its mirror is read again when
    // the recording destination is the chosen one.
    if (m_destination == destination)
        readLine();
}

} // namespace zuv
