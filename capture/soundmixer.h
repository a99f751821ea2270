#pragma once

#include "capture/audiomixer.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace zuv {

// What the mixer keeps in the settings key.
struct MixerSettings {
    int destination = 0;          // VALUE55
    int line = 0;                 // VALUE56 (0: the destination's own line)
    int mixer = 0;                // VALUE57
    int volume = 0;               // VALUE58
    bool muteSelect = false;      // VALUE59
    int defaultLevel2 = 0;        // VALUE98
    int defaultLevel1 = 0;        // VALUE99
    int tvLevel2 = 0;             // VALUE100
    int tvLevel1 = 0;             // VALUE101
    bool enableBassTreble = true; // VALUE102
    QString tvAudioInputName;     // VALUE87
};

// The sound card line that carries TV and FM, as Audio Setup chooses it (mixer, destination,
// line, volume, mute), the two sets of bass/treble levels, the silencing around switches and the
// main Mute box. While another copy of the program runs, nothing here touches a mixer.
class SoundMixer : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<int()> tvVolume;           // the card volume slider's position
        std::function<void(int)> setTvVolume;    // moves it (which sets the line through setVolume)
        std::function<bool()> enhancedAudioMode; // "Enhanced Audio Mode" is checked
        std::function<void(const QString &)> log;
        std::function<void(const QString &)> message;
    };

    // `savedVolume` is the saved mixer volume the card modes restore; it outlives this.
    SoundMixer(std::unique_ptr<AudioMixer> device, int *savedVolume, bool anotherInstanceRunning,
               Hooks hooks, QObject *parent = nullptr);
    ~SoundMixer() override;

    AudioMixer &device() { return *m_device; }
    bool anotherInstanceRunning() const { return m_another; }

    // --- Audio Setup ---
    // Lists the first mixer; then takes the stored choice when its line is not 0.
    void load(const MixerSettings &stored);
    MixerSettings stored() const;

    int mixerCount() const { return m_device->mixerCount(); }
    static QString mixerName(int index) {
        return QStringLiteral("Mixer ") + QString::number(index);
    }
    int mixerIndex() const { return m_mixer; }
    void selectMixer(int index);
    QStringList destinationNames() const;
    int destinationIndex() const { return m_destination; }
    void selectDestination(int index);
    // The destination's own name, then its source lines.
    QStringList lineNames() const;
    int lineIndex() const { return m_line; }
    void selectLine(int index);
    // What the chosen line offers; read again on every selection and outside change.
    bool lineHasVolume() const { return m_hasVolume; }
    bool lineHasMute() const { return m_hasMute; }
    int volume() const { return m_volume; }
    bool mute() const { return m_mute; }
    void setVolume(int volume);
    void setMute(bool mute);
    bool bassTrebleEnabled() const { return m_enableBassTreble; }
    void setBassTrebleEnabled(bool enabled) { m_enableBassTreble = enabled; }
    // "Set As Default": the saved mixer volume := the volume.
    void SetAsDefault();

    // --- Bass and treble ---
    int toneMixerIndex() const { return m_toneMixer; }
    void selectToneMixer(int index);
    QList<ToneControl> toneList() const;
    std::optional<int> toneValue(int item) const;
    void setToneValue(int item, int value);
    enum class ToneSet { Tv, Default };
    // Applies that set, then asks for the bass/treble dialog to record it.
    void StoreTVBassTreble();
    void StoreDefaultBassTreble();
    std::optional<ToneSet> recordingSet() const { return m_recording; }
    // The dialog's OK: the first two controls' values become the recorded set; false (and
    // nothing stored) while the list is empty.
    bool acceptToneLevels();
    void RestoreTVBassTreble();
    void RestoreDefaultBassTreble();
    // The current levels of the first mixer as both sets; nothing without controls.
    void GetDefault();
    // Any stored level is 0: start-up takes them from the mixer.
    bool levelsIncomplete() const;

    // --- Switches and the Mute box ---
    void MuteForSwitch(bool silence);
    bool muteChecked() const { return m_muteChecked; }
    // The main Mute box or the pop-up "Mute" item.
    void CheckBox3Click(bool checked);

    // --- The recording input that carries TV sound ---
    QString tvAudioInputName() const { return m_tvAudioInputName; }
    void AudioApply();
    void AudioLoad();

signals:
    // The chosen line's state was read again (selection or outside change).
    void lineChanged();
    // The mixers, destinations or lines changed (a mixer went away).
    void listsChanged();
    void toneDialogRequested();
    void muteCheckedChanged(bool checked);

private:
    void readLine();
    void writeLine();
    void applyLevels(int first, int second);
    void mixerLost(int index, const QString &name);
    int deviceLine() const { return m_line - 1; }

    std::unique_ptr<AudioMixer> m_device;
    int *m_savedVolume;
    bool m_another;
    Hooks m_hooks;
    int m_mixer = -1;
    int m_destination = 0;
    int m_line = 0;
    int m_volume = 0;
    bool m_mute = false;
    bool m_hasVolume = false;
    bool m_hasMute = false;
    bool m_enableBassTreble = false; // the stored value reaches the box only with the choice
    int m_toneMixer = -1;
    std::optional<ToneSet> m_recording;
    int m_default1 = 0, m_default2 = 0, m_tv1 = 0, m_tv2 = 0;
    bool m_muteChecked = false;
    QString m_tvAudioInputName;
};

} // namespace zuv
