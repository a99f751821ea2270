// The sound cards' mixers through alsa-lib's simple mixer: each card is a mixer with a playback
// and a capture destination, whose lines are the card's simple elements.
#include "capture/audiomixer.h"
#include "capture/captureresult.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zuv {

AudioMixer::~AudioMixer() = default;

// Maps 0..65535 linearly onto the element's own range, rounding to the nearest step: 32768 on a
// range of 0 to 87 gives 43.5007 and so 44. An empty range has just one value to give, its
// minimum.
long scaleToElement(int volume, long minimum, long maximum) {
    if (maximum <= minimum)
        return minimum;
    volume = std::clamp(volume, 0, 65535);
    return minimum + std::lround(double(volume) * double(maximum - minimum) / 65535.0);
}

// Returns a position in the mixer's destination list, the first one that records, or -1 when there
// is none.
int recordingDestination(const AudioMixer &device, int mixer) {
    const int count = int(device.destinations(mixer).size());
    for (int d = 0; d < count; ++d)
        if (device.isRecordingDestination(mixer, d))
            return d;
    return -1;
}

// The reverse of scaleToElement. Coarse ranges do not return the exact input: 32768 becomes 44 on
// a range of 0 to 87, and 44 reads back as 33144, which maps to 44 again.
int scaleFromElement(long value, long minimum, long maximum) {
    if (maximum <= minimum)
        return 0;
    // Keeps the result within 0..65535 even if the value reported lies outside the range.
    value = std::clamp(value, minimum, maximum);
    return int(std::lround(double(value - minimum) * 65535.0 / double(maximum - minimum)));
}

namespace {

// These values index Card::own and Card::sources. They are not the destination numbers callers
// pass, which are positions in Card::destinations: a card that can only record has Capture at
// position 0.
enum Destination { Playback = 0, Capture = 1 };

// The element belongs to the card's mixer handle and is invalid once that handle is closed.
struct Line {
    snd_mixer_elem_t *element = nullptr;
    QString name;
};

// A plain record that can be copied: copies share the handle and notifiers, and nothing is
// released when one goes away. Only closeCard releases them.
struct Card {
    snd_mixer_t *handle = nullptr;
    QString device; // "hw:0"
    // ALSA's card number. It can differ from the index in m_cards, because cards that fail to open
    // or are lost leave no gap there.
    int number = -1;
    // Per destination: its own line (element null when the card has none) and its sources.
    std::vector<Destination> destinations;
    Line own[2];
    std::vector<Line> sources[2];
    // Bass and treble elements, kept out of the source lists and reached through toneControls().
    std::vector<Line> tones;
    std::vector<QSocketNotifier *> notifiers;
};

bool isTone(const QString &name) {
    return name == QLatin1String("Bass") || name == QLatin1String("Treble");
}

// Opens every card it can at construction and then follows changes through the cards' poll
// descriptors. Callers address a card by its index in m_cards, which shifts when an earlier card
// is lost, so indices must be looked up again after mixerLost.
class AlsaMixer final : public AudioMixer {
public:
    explicit AlsaMixer(QObject *parent) : AudioMixer(parent) {
        // Starting from -1 asks for the first card; snd_card_next sets the number back to -1 after
        // the last one.
        int number = -1;
        while (snd_card_next(&number) == 0 && number >= 0)
            openCard(number);
    }
    ~AlsaMixer() override {
        for (Card &card : m_cards)
            closeCard(card);
    }

    int mixerCount() const override { return int(m_cards.size()); }
    QStringList destinations(int mixer) const override {
        QStringList names;
        if (const Card *card = cardAt(mixer))
            for (Destination d : card->destinations)
                names << (d == Playback ? QStringLiteral("Playback") : QStringLiteral("Capture"));
        return names;
    }
    bool isRecordingDestination(int mixer, int destination) const override {
        const Card *card = cardAt(mixer);
        return card && destination >= 0 && destination < int(card->destinations.size()) &&
               card->destinations[destination] == Capture;
    }
    QStringList sourceLines(int mixer, int destination) const override {
        QStringList names;
        const Card *card = cardAt(mixer);
        const std::optional<Destination> d = kind(card, destination);
        if (d)
            for (const Line &line : card->sources[*d])
                names << line.name;
        return names;
    }
    // Reads the front left channel as the value for the whole line, whereas setLine writes all
    // channels alike. A negative line means the destination's own line. The result is empty when
    // the element has no volume or a call fails.
    std::optional<int> volume(int mixer, int destination, int line) const override {
        bool capture = false;
        snd_mixer_elem_t *element = elementAt(mixer, destination, line, &capture);
        if (!element)
            return std::nullopt;
        long minimum = 0, maximum = 0, value = 0;
        if (capture) {
            if (!snd_mixer_selem_has_capture_volume(element) ||
                snd_mixer_selem_get_capture_volume_range(element, &minimum, &maximum) < 0 ||
                snd_mixer_selem_get_capture_volume(element, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0)
                return std::nullopt;
        } else if (!snd_mixer_selem_has_playback_volume(element) ||
                   snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum) < 0 ||
                   snd_mixer_selem_get_playback_volume(element, SND_MIXER_SCHN_FRONT_LEFT, &value) <
                       0) {
            return std::nullopt;
        }
        return scaleFromElement(value, minimum, maximum);
    }
    // The meaning depends on the destination: true is a silenced line for playback, but a line
    // chosen as recording source for capture. setLine uses the same convention, so a value read
    // here can be passed back unchanged.
    std::optional<bool> mute(int mixer, int destination, int line) const override {
        bool capture = false;
        snd_mixer_elem_t *element = elementAt(mixer, destination, line, &capture);
        if (!element)
            return std::nullopt;
        int on = 0;
        if (capture) {
            if (!snd_mixer_selem_has_capture_switch(element) ||
                snd_mixer_selem_get_capture_switch(element, SND_MIXER_SCHN_FRONT_LEFT, &on) < 0)
                return std::nullopt;
            return on != 0; // selected for recording
        }
        if (!snd_mixer_selem_has_playback_switch(element) ||
            snd_mixer_selem_get_playback_switch(element, SND_MIXER_SCHN_FRONT_LEFT, &on) < 0)
            return std::nullopt;
        return on == 0; // the switch is "on" while the line sounds
    }
    // Sets volume and switch independently, skipping whichever the element lacks. True means that
    // at least one of them was set, so a line with only a switch succeeds although its volume is
    // ignored.
    bool setLine(int mixer, int destination, int line, int volume, bool mute) override {
        bool capture = false;
        snd_mixer_elem_t *element = elementAt(mixer, destination, line, &capture);
        if (!element)
            return false;
        bool done = false;
        long minimum = 0, maximum = 0;
        if (capture) {
            if (snd_mixer_selem_has_capture_volume(element) &&
                snd_mixer_selem_get_capture_volume_range(element, &minimum, &maximum) == 0)
                done |= snd_mixer_selem_set_capture_volume_all(
                            element, scaleToElement(volume, minimum, maximum)) == 0;
            if (snd_mixer_selem_has_capture_switch(element))
                done |= snd_mixer_selem_set_capture_switch_all(element, mute ? 1 : 0) == 0;
        } else {
            if (snd_mixer_selem_has_playback_volume(element) &&
                snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum) == 0)
                done |= snd_mixer_selem_set_playback_volume_all(
                            element, scaleToElement(volume, minimum, maximum)) == 0;
            if (snd_mixer_selem_has_playback_switch(element))
                done |= snd_mixer_selem_set_playback_switch_all(element, mute ? 0 : 1) == 0;
        }
        return done;
    }

    QList<ToneControl> toneControls(int mixer) const override {
        QList<ToneControl> list;
        const Card *card = cardAt(mixer);
        // The controls are listed under destination 0, so that has to be Playback. A card with
        // tone elements but no other playback line therefore lists none.
        if (!card || card->destinations.empty() || card->destinations.front() != Playback)
            return list;
        for (int i = 0; i < int(card->tones.size()); ++i)
            list.append({card->tones[i].name + QStringLiteral(" (Playback)"), 0, -1, i});
        return list;
    }
    // No check for a playback volume is needed here, since openCard admits only elements that have
    // one to the tones.
    std::optional<int> toneValue(int mixer, const ToneControl &control) const override {
        snd_mixer_elem_t *element = toneAt(mixer, control);
        long minimum = 0, maximum = 0, value = 0;
        if (!element ||
            snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum) < 0 ||
            snd_mixer_selem_get_playback_volume(element, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0)
            return std::nullopt;
        return scaleFromElement(value, minimum, maximum);
    }
    bool setToneValue(int mixer, const ToneControl &control, int value) override {
        snd_mixer_elem_t *element = toneAt(mixer, control);
        long minimum = 0, maximum = 0;
        return element &&
               snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum) == 0 &&
               snd_mixer_selem_set_playback_volume_all(
                   element, scaleToElement(value, minimum, maximum)) == 0;
    }

    // Translates an ALSA card number into a mixer index; -1 when that card was not opened or has
    // been lost.
    int mixerOfCard(int number) const override {
        for (int i = 0; i < int(m_cards.size()); ++i)
            if (m_cards[i].number == number)
                return i;
        return -1;
    }

private:
    // The pointer is into m_cards and holds only until a card is added or removed.
    const Card *cardAt(int mixer) const {
        return mixer >= 0 && mixer < int(m_cards.size()) ? &m_cards[mixer] : nullptr;
    }
    // Accepts a null card, so callers can pass the result of cardAt unchecked. A value returned
    // also proves that the card is not null.
    static std::optional<Destination> kind(const Card *card, int destination) {
        if (!card || destination < 0 || destination >= int(card->destinations.size()))
            return std::nullopt;
        return card->destinations[destination];
    }
    // Common lookup for volume, mute and setLine. It returns null for a bad mixer, destination or
    // line, and for the own line of a destination that has none. *capture is written only when the
    // destination exists.
    snd_mixer_elem_t *elementAt(int mixer, int destination, int line, bool *capture) const {
        const Card *card = cardAt(mixer);
        const std::optional<Destination> d = kind(card, destination);
        if (!d)
            return nullptr;
        *capture = *d == Capture;
        if (line < 0)
            return card->own[*d].element;
        return line < int(card->sources[*d].size()) ? card->sources[*d][line].element : nullptr;
    }
    snd_mixer_elem_t *toneAt(int mixer, const ToneControl &control) const {
        const Card *card = cardAt(mixer);
        if (!card || control.control < 0 || control.control >= int(card->tones.size()))
            return nullptr;
        return card->tones[control.control].element;
    }

    // Opens one card, sorts its elements into lines and starts watching it. A card that fails is
    // logged and left out, and the others are not affected.
    void openCard(int number) {
        Card card;
        card.device = QStringLiteral("hw:%1").arg(number);
        card.number = number;
        const QByteArray device = card.device.toLatin1();
        // The four steps depend on each other in this order: the elements exist only after
        // loading, and loading needs an attached device and the simple element class. The first
        // error skips the rest.
        int error = snd_mixer_open(&card.handle, 0);
        if (error == 0)
            error = snd_mixer_attach(card.handle, device.constData());
        if (error == 0)
            error = snd_mixer_selem_register(card.handle, nullptr, nullptr);
        if (error == 0)
            error = snd_mixer_load(card.handle);
        if (error < 0) {
            qCWarning(lcCapture).noquote()
                << "mixer" << card.device << "cannot be opened:" << snd_strerror(error);
            // The handle is still null if snd_mixer_open itself failed.
            if (card.handle)
                snd_mixer_close(card.handle);
            return;
        }
        for (snd_mixer_elem_t *element = snd_mixer_first_elem(card.handle); element;
             element = snd_mixer_elem_next(element)) {
            if (!snd_mixer_selem_is_active(element))
                continue;
            const QString name = QString::fromUtf8(snd_mixer_selem_get_name(element));
            // The continue keeps a tone element out of both source lists.
            if (isTone(name) && snd_mixer_selem_has_playback_volume(element)) {
                card.tones.push_back({element, name});
                continue;
            }
            // A "Master" that has only a switch is not taken as the own line and ends up among the
            // sources.
            if (name == QLatin1String("Master") && snd_mixer_selem_has_playback_volume(element))
                card.own[Playback] = {element, name};
            else if (snd_mixer_selem_has_playback_volume(element) ||
                     snd_mixer_selem_has_playback_switch(element))
                card.sources[Playback].push_back({element, name});
            // Tested separately from playback, so an element that can do both, such as a
            // microphone with a monitor volume, is listed under both destinations.
            if (name == QLatin1String("Capture") && snd_mixer_selem_has_capture_volume(element))
                card.own[Capture] = {element, name};
            else if (snd_mixer_selem_has_capture_volume(element) ||
                     snd_mixer_selem_has_capture_switch(element))
                card.sources[Capture].push_back({element, name});
        }
        // Playback comes first whenever it exists, which toneControls relies on. A card with
        // neither is still kept, with an empty list.
        for (Destination d : {Playback, Capture})
            if (card.own[d].element || !card.sources[d].empty())
                card.destinations.push_back(d);
        m_cards.push_back(card);
        // Watching starts on the stored copy; notifiers added to the local card after push_back
        // would be missing from it, and closeCard could not stop them.
        watch(m_cards.back());
    }

    void watch(Card &card) {
        const int count = snd_mixer_poll_descriptors_count(card.handle);
        // Without descriptors the card stays usable but reports no changes.
        if (count <= 0)
            return;
        std::vector<pollfd> fds(static_cast<size_t>(count), pollfd{});
        if (snd_mixer_poll_descriptors(card.handle, fds.data(), unsigned(count)) < 0)
            return;
        // The lambda holds the handle rather than an index or a Card pointer, since both of those
        // can change when m_cards grows or loses an entry.
        snd_mixer_t *handle = card.handle;
        for (const pollfd &fd : fds) {
            auto *notifier = new QSocketNotifier(fd.fd, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this,
                    [this, handle] { handleEvents(handle); });
            card.notifiers.push_back(notifier);
        }
    }

    void handleEvents(snd_mixer_t *handle) {
        const auto at = std::find_if(m_cards.begin(), m_cards.end(),
                                     [handle](const Card &card) { return card.handle == handle; });
        // The card may have been removed already, for instance by another of its descriptors.
        if (at == m_cards.end())
            return;
        const int index = int(at - m_cards.begin());
        // Reads the pending events; left unread, they would keep the descriptor readable and the
        // notifier would fire again and again.
        const int handled = snd_mixer_handle_events(handle);
        if (handled >= 0) {
            emit controlChanged(index);
            return;
        }
        // -ENODEV and the like: the card is gone; its handle is useless from now on.
        const QString name = at->device;
        qCWarning(lcCapture).noquote() << "mixer" << name << "lost:" << snd_strerror(handled);
        closeCard(*at);
        // Cards after this one move down: when 1 of 0, 1 and 2 is lost, the old 2 becomes 1. The
        // signal follows the erase, so receivers see the new list but get the index the card had
        // before.
        m_cards.erase(at);
        emit mixerLost(index, name);
    }

    // Stops the notifiers before closing the handle, because the descriptors they watch are closed
    // with it.
    static void closeCard(Card &card) {
        for (QSocketNotifier *notifier : card.notifiers) {
            notifier->setEnabled(false);
            // Deletion is deferred because handleEvents can get here from within the activated
            // signal of one of these notifiers.
            notifier->deleteLater();
        }
        card.notifiers.clear();
        if (card.handle)
            snd_mixer_close(card.handle);
        // Makes a second call harmless.
        card.handle = nullptr;
    }

    std::vector<Card> m_cards;
};

} // namespace

std::unique_ptr<AudioMixer> makeAlsaMixer(QObject *parent) {
    return std::make_unique<AlsaMixer>(parent);
}

} // namespace zuv
