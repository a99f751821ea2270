#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zuv {

// One bass or treble control of a mixer, found on a destination's own line (source -1) or on
// one of its source lines.
struct ToneControl {
    QString caption; // "Bass (Playback)", "Treble (Playback, Line In )"
    int destination = 0;
    int source = -1;
    int control = 0;

    bool operator==(const ToneControl &) const = default;
};

// The sound card mixers. A line is addressed as (mixer, destination, line): line -1 is the
// destination's own line, 0.. its source lines. Volumes are 0..65535 on both channels. On a
// recording destination "mute" is the line's select (capture) switch: true when selected.
class AudioMixer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioMixer() override;

    virtual int mixerCount() const = 0;
    virtual QStringList destinations(int mixer) const = 0;
    virtual bool isRecordingDestination(int mixer, int destination) const = 0;
    // The destination's source lines (its own line is not among them).
    virtual QStringList sourceLines(int mixer, int destination) const = 0;
    // nullopt: the line has no such control (or the mixer is gone).
    virtual std::optional<int> volume(int mixer, int destination, int line) const = 0;
    virtual std::optional<bool> mute(int mixer, int destination, int line) const = 0;
    // Sets what the line has of the two; false when it has neither or the call failed.
    virtual bool setLine(int mixer, int destination, int line, int volume, bool mute) = 0;

    // Every bass and treble control: per destination its own line's, then each source line's.
    virtual QList<ToneControl> toneControls(int mixer) const = 0;
    virtual std::optional<int> toneValue(int mixer, const ToneControl &control) const = 0;
    virtual bool setToneValue(int mixer, const ToneControl &control, int value) = 0;

    // The mixer of an ALSA sound card by its number; -1 when no mixer is that card.
    virtual int mixerOfCard(int card) const {
        Q_UNUSED(card);
        return -1;
    }

signals:
    // A control changed from outside (another program, the card's own keys).
    void controlChanged(int mixer);
    // A mixer went away (a USB card pulled out); the indexes after it move down.
    void mixerLost(int mixer, const QString &name);
};

// The first recording destination of the mixer; -1 when it has none.
int recordingDestination(const AudioMixer &device, int mixer);

// The card's element range and the 0..65535 scale, rounded to the nearest step either way.
long scaleToElement(int volume, long minimum, long maximum);
int scaleFromElement(long value, long minimum, long maximum);

// The ALSA backend: one mixer per sound card.
std::unique_ptr<AudioMixer> makeAlsaMixer(QObject *parent = nullptr);

} // namespace zuv
