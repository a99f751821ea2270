#include "capture/simulatedcard.h"

#include "capture/analogvideostandard.h"
#include "capture/captureformat.h"
#include "capture/inputcrossbar.h"
#include "platform/gstptr.h"

#include <QStringList>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace zuv {

namespace {

constexpr qint64 kMHz = 1'000'000;
constexpr qint64 kTvMin_hz = 48 * kMHz;
constexpr qint64 kTvMax_hz = 999 * kMHz;
constexpr qint64 kFmMin_hz = 87'500'000;
constexpr qint64 kFmMax_hz = 108 * kMHz;
constexpr qint64 kTvCaptureWindow_hz = 500'000;
constexpr qint64 kFmCaptureWindow_hz = 100'000;
constexpr int kLineTone_hz = 330;

constexpr qint32 kStandards = AnalogVideo_PAL_B | AnalogVideo_PAL_G | AnalogVideo_NTSC_M |
                              AnalogVideo_SECAM_D | AnalogVideo_SECAM_K | AnalogVideo_SECAM_L;

enum VideoInput { TunerVideo = 0, CompositeVideo = 1, SVideoVideo = 2 };
enum AudioInput { TunerAudio = 0, LineAudio = 1 };

constexpr ControlRange kControlRange{0, 255, 1, 128};
// Frames a card that is to disappear delivers first.
constexpr int kFramesBeforeDisappearing = 25;

// Inner elements of one running source, borrowed from its bin.
struct VideoParts {
    GObject *owner = nullptr; // the source element these are part of
    GstElement *source = nullptr;
    GstElement *sizeFilter = nullptr;
    GstElement *overlay = nullptr;
    GstElement *balance = nullptr;
    GstElement *formatFilter = nullptr;
    QString missing; // the first element that could not be made
    int frames = 0;  // frames delivered (streaming thread only)
    bool gone = false;
    // videotestsrc draws a still pattern from a cache that a pattern change from another thread
    // tears under it: a new pattern waits here for the streaming thread to take it between two
    // frames. Both under the pattern lock.
    QString pattern;
    QString pendingPattern;
};

struct AudioParts {
    GObject *owner = nullptr;
    GstElement *source = nullptr;
    QString missing;
};

const SimulatedStation *stationAt(const QList<SimulatedStation> &stations, qint64 frequency_hz,
                                  qint64 window_hz) {
    for (const SimulatedStation &station : stations) {
        if (std::llabs(station.frequency_hz - frequency_hz) <= window_hz)
            return &station;
    }
    return nullptr;
}

// Guards the pattern hand-over between the card and a streaming thread. Taken last and never
// held across a GStreamer call.
std::mutex gPatternMutex;

// The card itself. The interfaces change it from the UI thread; sources register from whatever
// thread builds them; one lock covers both. The card's lock is held while the running sources'
// elements are set, so streaming threads never take it: what they read is atomic or behind the
// pattern lock, otherwise a probe waiting for the card under an element's lock would deadlock
// against a change setting that element.
class Card {
public:
    // Never destroyed: a graph may still be let go on a streaming or state thread while the
    // process exits, and its sources leave the card as they go.
    static Card &instance() {
        static Card *card = new Card;
        return *card;
    }

    std::mutex mutex;
    int videoInput = TunerVideo;
    int audioInput = TunerAudio;
    qint32 standard = AnalogVideo_PAL_B;
    AMTunerModeType mode = AMTUNER_MODE_TV;
    qint64 tvFrequency_hz = simulatedTvStations().first().frequency_hz;
    qint64 fmFrequency_hz = simulatedFmStations().first().frequency_hz;
    int controls[4] = {128, 128, 128, 128};
    std::optional<VideoMediaType> format;
    std::atomic<bool> busy = false;
    std::atomic<bool> disappear = false;
    double lineLevel = 1.0;
    QList<VideoParts *> videoSources;
    QList<AudioParts *> audioSources;

    // Callers hold the lock.
    const SimulatedStation *tunedStation() const {
        if (mode == AMTUNER_MODE_FM_RADIO)
            return stationAt(simulatedFmStations(), fmFrequency_hz, kFmCaptureWindow_hz);
        return stationAt(simulatedTvStations(), tvFrequency_hz, kTvCaptureWindow_hz);
    }

    void applyAll() {
        for (VideoParts *parts : std::as_const(videoSources))
            applyVideo(*parts);
        for (AudioParts *parts : std::as_const(audioSources))
            applyAudio(*parts);
    }

    void applyVideo(VideoParts &parts) const {
        if (!parts.missing.isEmpty())
            return;
        QString pattern = QStringLiteral("snow");
        QString text;
        if (videoInput == CompositeVideo) {
            pattern = QStringLiteral("gradient");
            text = QStringLiteral("Composite");
        } else if (videoInput == SVideoVideo) {
            pattern = QStringLiteral("colors");
            text = QStringLiteral("S-Video");
        } else if (mode == AMTUNER_MODE_TV) {
            if (const SimulatedStation *station = tunedStation()) {
                pattern = station->pattern;
                text = station->name;
            }
        }
        {
            std::lock_guard patternLock(gPatternMutex);
            parts.pendingPattern = pattern == parts.pattern ? QString() : pattern;
        }
        g_object_set(parts.overlay, "text", text.toUtf8().constData(), "silent", text.isEmpty(),
                     nullptr);
        g_object_set(parts.balance, "brightness", (controls[0] - 128) / 128.0, "contrast",
                     controls[1] / 128.0, "hue", (controls[2] - 128) / 128.0, "saturation",
                     controls[3] / 128.0, nullptr);

        // The device's own format follows the standard: 768 x 576 at 25 for PAL and SECAM,
        // 640 x 480 at 29.97 for NTSC.
        const bool ntsc = standard & (AnalogVideo_NTSC_M | AnalogVideo_NTSC_M_J);
        VideoMediaType delivered;
        delivered.width = ntsc ? 640 : 768;
        delivered.height = ntsc ? 480 : 576;
        delivered.averageTimePerFrame_100ns = ntsc ? 333'667 : 400'000;
        QString rawFormat = QStringLiteral("YUY2");
        if (format) {
            delivered.width = format->width;
            delivered.height = format->height;
            delivered.averageTimePerFrame_100ns = format->averageTimePerFrame_100ns;
            const QString own = rawFormatForFourcc(format->fourcc);
            if (!own.isEmpty())
                rawFormat = own;
        }
        setCaps(parts.sizeFilter, formatCaps(delivered));
        setCaps(parts.formatFilter, QStringLiteral("video/x-raw,format=") + rawFormat);
    }

    void applyAudio(const AudioParts &parts) const {
        if (!parts.missing.isEmpty())
            return;
        int tone_hz = 0;
        if (audioInput == LineAudio) {
            tone_hz = kLineTone_hz;
        } else if (const SimulatedStation *station = tunedStation()) {
            tone_hz = station->tone_hz;
        }
        if (tone_hz > 0)
            g_object_set(parts.source, "freq", double(tone_hz), "volume", 0.4 * lineLevel, nullptr);
        else
            g_object_set(parts.source, "volume", 0.0, nullptr);
    }

private:
    Card() = default;

    static void setCaps(GstElement *filter, const QString &text) {
        GstCaps *caps = gst_caps_from_string(text.toUtf8().constData());
        if (!caps) {
            qCWarning(lcCapture).noquote() << "simulated card: unusable caps" << text;
            return;
        }
        // Unchanged caps would renegotiate for nothing.
        GstCaps *current = nullptr;
        g_object_get(filter, "caps", &current, nullptr);
        if (!current || !gst_caps_is_equal(current, caps))
            g_object_set(filter, "caps", caps, nullptr);
        if (current)
            gst_caps_unref(current);
        gst_caps_unref(caps);
    }
};

// A reference on every running source, taken under the card's lock and dropped after it: a
// property set on a source's element notifies up through its parents, and a source that a
// teardown elsewhere let go of would otherwise be freed inside that notification, on this
// thread, whose freeing takes the lock held here.
class HeldSources {
public:
    explicit HeldSources(const Card &card) {
        for (const VideoParts *parts : card.videoSources)
            m_held.push_back(g_object_ref(parts->owner));
        for (const AudioParts *parts : card.audioSources)
            m_held.push_back(g_object_ref(parts->owner));
    }
    ~HeldSources() {
        for (gpointer object : m_held)
            g_object_unref(object);
    }
    HeldSources(const HeldSources &) = delete;
    HeldSources &operator=(const HeldSources &) = delete;

private:
    std::vector<gpointer> m_held;
};

// Changes the card under its lock and shows the result in every running source.
template <typename Change> auto changeCard(Change change) {
    Card &card = Card::instance();
    std::unique_lock lock(card.mutex);
    const HeldSources held(card); // dropped once the lock is let go
    if constexpr (std::is_void_v<decltype(change(card))>) {
        change(card);
        card.applyAll();
        lock.unlock();
    } else {
        auto result = change(card);
        card.applyAll();
        lock.unlock();
        return result;
    }
}

template <typename Read> auto readCard(Read read) {
    Card &card = Card::instance();
    std::lock_guard lock(card.mutex);
    return read(card);
}

// --- The source elements -------------------------------------------------------------------

struct SimSource {
    GstBin bin;
    VideoParts *video;
    AudioParts *audio;
};

struct SimSourceClass {
    GstBinClass parentClass;
};

GstElementClass *gVideoParent = nullptr;
GstElementClass *gAudioParent = nullptr;

GstElement *addElement(GstBin *bin, const char *factory, QString *missing) {
    if (!missing->isEmpty())
        return nullptr;
    GstElement *element = gst_element_factory_make(factory, nullptr);
    if (!element) {
        *missing = QString::fromLatin1(factory);
        return nullptr;
    }
    gst_bin_add(bin, element);
    return element;
}

void addGhostPad(GstElement *bin, GstElement *last) {
    GstPad *ghost = nullptr;
    if (last) {
        const GstObjectPtr<GstPad> target(gst_element_get_static_pad(last, "src"));
        ghost = gst_ghost_pad_new("src", target.get());
    }
    // Without inner elements the pad has no target, and the start fails with an error.
    if (!ghost)
        ghost = gst_ghost_pad_new_no_target("src", GST_PAD_SRC);
    gst_element_add_pad(bin, ghost);
}

// A card that disappears stops its picture with the error a V4L2 source gives when its device
// goes away; nothing flows after it.
GstPadProbeReturn countFrames(GstPad *, GstPadProbeInfo *, gpointer data) {
    auto *self = static_cast<SimSource *>(data);
    VideoParts *parts = self->video;
    if (!parts)
        return GST_PAD_PROBE_OK;
    if (parts->gone)
        return GST_PAD_PROBE_DROP;
    if (++parts->frames < kFramesBeforeDisappearing || !Card::instance().disappear)
        return GST_PAD_PROBE_OK;
    parts->gone = true;
    GST_ELEMENT_ERROR(GST_ELEMENT(self), RESOURCE, READ,
                      ("Could not read from resource: device '%s' has gone", kSimulatedTvCardName),
                      (nullptr));
    return GST_PAD_PROBE_DROP;
}

GstPadProbeReturn takePendingPattern(GstPad *, GstPadProbeInfo *, gpointer data) {
    auto *self = static_cast<SimSource *>(data);
    QByteArray pattern;
    GstElement *source = nullptr;
    {
        std::lock_guard lock(gPatternMutex);
        VideoParts *parts = self->video;
        if (!parts || parts->pendingPattern.isEmpty())
            return GST_PAD_PROBE_OK;
        pattern = parts->pendingPattern.toUtf8();
        parts->pattern = parts->pendingPattern;
        parts->pendingPattern.clear();
        source = parts->source;
    }
    gst_util_set_object_arg(G_OBJECT(source), "pattern", pattern.constData());
    return GST_PAD_PROBE_OK;
}

void videoInit(GTypeInstance *instance, gpointer) {
    SimSource *self = reinterpret_cast<SimSource *>(instance);
    GstBin *bin = &self->bin;
    auto *parts = new VideoParts;
    parts->owner = G_OBJECT(self);
    self->video = parts;
    self->audio = nullptr;
    parts->source = addElement(bin, "videotestsrc", &parts->missing);
    parts->sizeFilter = addElement(bin, "capsfilter", &parts->missing);
    parts->overlay = addElement(bin, "textoverlay", &parts->missing);
    parts->balance = addElement(bin, "videobalance", &parts->missing);
    GstElement *convert = addElement(bin, "videoconvert", &parts->missing);
    parts->formatFilter = addElement(bin, "capsfilter", &parts->missing);
    if (parts->missing.isEmpty()) {
        g_object_set(parts->source, "is-live", TRUE, nullptr);
        g_object_set(parts->overlay, "font-desc", "Sans Bold 36", "shaded-background", TRUE,
                     nullptr);
        gst_util_set_object_arg(G_OBJECT(parts->overlay), "valignment", "center");
        gst_util_set_object_arg(G_OBJECT(parts->overlay), "halignment", "center");
        if (!gst_element_link_many(parts->source, parts->sizeFilter, parts->overlay, parts->balance,
                                   convert, parts->formatFilter, nullptr))
            parts->missing = QStringLiteral("a link between its elements");
    }
    if (parts->missing.isEmpty()) {
        const GstObjectPtr<GstPad> out(gst_element_get_static_pad(parts->formatFilter, "src"));
        gst_pad_add_probe(out.get(), GST_PAD_PROBE_TYPE_BUFFER, countFrames, self, nullptr);
        const GstObjectPtr<GstPad> drawn(gst_element_get_static_pad(parts->source, "src"));
        gst_pad_add_probe(drawn.get(), GST_PAD_PROBE_TYPE_BUFFER, takePendingPattern, self,
                          nullptr);
    }
    addGhostPad(GST_ELEMENT(bin), parts->missing.isEmpty() ? parts->formatFilter : nullptr);

    Card &card = Card::instance();
    std::lock_guard lock(card.mutex);
    card.applyVideo(*parts);
    // Nothing streams yet: the first frame already has the card's pattern.
    QByteArray first;
    {
        std::lock_guard patternLock(gPatternMutex);
        if (parts->missing.isEmpty() && !parts->pendingPattern.isEmpty()) {
            first = parts->pendingPattern.toUtf8();
            parts->pattern = parts->pendingPattern;
            parts->pendingPattern.clear();
        }
    }
    if (!first.isEmpty())
        gst_util_set_object_arg(G_OBJECT(parts->source), "pattern", first.constData());
    card.videoSources.append(parts);
}

void audioInit(GTypeInstance *instance, gpointer) {
    SimSource *self = reinterpret_cast<SimSource *>(instance);
    auto *parts = new AudioParts;
    parts->owner = G_OBJECT(self);
    self->audio = parts;
    self->video = nullptr;
    parts->source = addElement(&self->bin, "audiotestsrc", &parts->missing);
    if (parts->source)
        g_object_set(parts->source, "is-live", TRUE, nullptr);
    addGhostPad(GST_ELEMENT(&self->bin), parts->source);

    Card &card = Card::instance();
    std::lock_guard lock(card.mutex);
    card.applyAudio(*parts);
    card.audioSources.append(parts);
}

// Leaves the card before the inner elements go, so that no change reaches them afterwards.
void detachFromCard(SimSource *self) {
    Card &card = Card::instance();
    std::lock_guard lock(card.mutex);
    if (self->video) {
        card.videoSources.removeAll(self->video);
        std::lock_guard patternLock(gPatternMutex);
        delete self->video;
        self->video = nullptr;
    }
    if (self->audio) {
        card.audioSources.removeAll(self->audio);
        delete self->audio;
        self->audio = nullptr;
    }
}

void videoDispose(GObject *object) {
    detachFromCard(reinterpret_cast<SimSource *>(object));
    G_OBJECT_CLASS(gVideoParent)->dispose(object);
}

void audioDispose(GObject *object) {
    detachFromCard(reinterpret_cast<SimSource *>(object));
    G_OBJECT_CLASS(gAudioParent)->dispose(object);
}

// A busy card or a source without its inner elements refuses to start, with an error on the bus
// as a real source gives.
bool refuseStart(GstElement *element, const QString &missing) {
    if (!missing.isEmpty()) {
        const QByteArray text =
            QStringLiteral("The simulated TV card cannot start: the GStreamer element %1 is "
                           "missing")
                .arg(missing)
                .toUtf8();
        GST_ELEMENT_ERROR(element, CORE, MISSING_PLUGIN, ("%s", text.constData()), (nullptr));
        return true;
    }
    if (Card::instance().busy) {
        GST_ELEMENT_ERROR(element, RESOURCE, BUSY, ("Device '%s' is busy", kSimulatedTvCardName),
                          (nullptr));
        return true;
    }
    return false;
}

GstStateChangeReturn videoChangeState(GstElement *element, GstStateChange transition) {
    const SimSource *self = reinterpret_cast<SimSource *>(element);
    if (transition == GST_STATE_CHANGE_NULL_TO_READY &&
        refuseStart(element, self->video ? self->video->missing : QString()))
        return GST_STATE_CHANGE_FAILURE;
    return gVideoParent->change_state(element, transition);
}

GstStateChangeReturn audioChangeState(GstElement *element, GstStateChange transition) {
    const SimSource *self = reinterpret_cast<SimSource *>(element);
    if (transition == GST_STATE_CHANGE_NULL_TO_READY &&
        refuseStart(element, self->audio ? self->audio->missing : QString()))
        return GST_STATE_CHANGE_FAILURE;
    return gAudioParent->change_state(element, transition);
}

void addSourcePad(GstElementClass *elementClass, const char *caps) {
    GstCaps *templateCaps = gst_caps_from_string(caps);
    gst_element_class_add_pad_template(
        elementClass, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, templateCaps));
    gst_caps_unref(templateCaps);
}

void videoClassInit(gpointer klass, gpointer) {
    gVideoParent = GST_ELEMENT_CLASS(g_type_class_peek_parent(klass));
    GstElementClass *elementClass = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(elementClass, "ZUV simulated TV card", "Source/Video",
                                          "The picture of the simulated TV card", "ZUV Player");
    addSourcePad(elementClass, "video/x-raw");
    elementClass->change_state = videoChangeState;
    G_OBJECT_CLASS(klass)->dispose = videoDispose;
}

void audioClassInit(gpointer klass, gpointer) {
    gAudioParent = GST_ELEMENT_CLASS(g_type_class_peek_parent(klass));
    GstElementClass *elementClass = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(elementClass, "ZUV simulated audio capture",
                                          "Source/Audio", "The sound of the simulated TV card",
                                          "ZUV Player");
    addSourcePad(elementClass, "audio/x-raw");
    elementClass->change_state = audioChangeState;
    G_OBJECT_CLASS(klass)->dispose = audioDispose;
}

GType registerSourceType(const char *typeName, GClassInitFunc classInit,
                         GInstanceInitFunc instanceInit) {
    GTypeInfo info{};
    info.class_size = sizeof(SimSourceClass);
    info.class_init = classInit;
    info.instance_size = sizeof(SimSource);
    info.instance_init = instanceInit;
    return g_type_register_static(GST_TYPE_BIN, typeName, &info, GTypeFlags(0));
}

// --- The interfaces ------------------------------------------------------------------------

class SimCrossbar final : public InputCrossbar {
protected:
    QList<CrossbarPin> videoInputs() const override {
        return {{QStringLiteral("Video Tuner"), PhysicalConnectorType::Video_Tuner},
                {QStringLiteral("Video Composite"), PhysicalConnectorType::Video_Composite},
                {QStringLiteral("Video SVideo"), PhysicalConnectorType::Video_SVideo}};
    }
    QList<CrossbarPin> audioInputs() const override {
        return {{QStringLiteral("Audio Tuner"), PhysicalConnectorType::Audio_Tuner},
                {QStringLiteral("Audio Line"), PhysicalConnectorType::Audio_Line}};
    }
    bool selectVideoInput(int index) override {
        changeCard([index](Card &card) { card.videoInput = index; });
        return true;
    }
    bool selectAudioInput(int index) override {
        changeCard([index](Card &card) { card.audioInput = index; });
        return true;
    }
    std::optional<int> currentVideoInput() const override {
        return readCard([](Card &card) { return card.videoInput; });
    }
    std::optional<int> currentAudioInput() const override {
        return readCard([](Card &card) { return card.audioInput; });
    }
};

class SimDecoder final : public VideoDecoder {
public:
    qint32 availableTVFormats() const override { return kStandards; }
    ResultCode put_TVFormat(qint32 standard) override {
        // One standard at a time, and only those the card decodes.
        if (standard == 0 || (standard & (standard - 1)) != 0 || !(standard & kStandards))
            return E_INVALIDARG;
        changeCard([standard](Card &card) { card.standard = standard; });
        return S_OK;
    }
    std::optional<qint32> get_TVFormat() const override {
        return readCard([](Card &card) { return card.standard; });
    }
};

class SimTuner final : public TvTuner {
public:
    bool setMode(AMTunerModeType mode) override {
        if (mode != AMTUNER_MODE_TV && mode != AMTUNER_MODE_FM_RADIO)
            return false;
        changeCard([mode](Card &card) { card.mode = mode; });
        return true;
    }
    AMTunerModeType mode() const override {
        return readCard([](Card &card) { return card.mode; });
    }
    std::optional<std::pair<qint64, qint64>> range_hz(AMTunerModeType mode) const override {
        if (mode == AMTUNER_MODE_FM_RADIO)
            return std::pair{kFmMin_hz, kFmMax_hz};
        if (mode == AMTUNER_MODE_TV)
            return std::pair{kTvMin_hz, kTvMax_hz};
        return std::nullopt;
    }
    bool setFrequency_hz(qint64 frequency_hz) override {
        const auto range = range_hz(mode());
        if (!range || frequency_hz < range->first || frequency_hz > range->second) {
            qCInfo(lcCapture) << "simulated tuner:" << frequency_hz << "Hz is out of range";
            return false;
        }
        changeCard([frequency_hz](Card &card) {
            (card.mode == AMTUNER_MODE_FM_RADIO ? card.fmFrequency_hz : card.tvFrequency_hz) =
                frequency_hz;
        });
        return true;
    }
    std::optional<qint64> frequency_hz() const override {
        return readCard([](Card &card) {
            return card.mode == AMTUNER_MODE_FM_RADIO ? card.fmFrequency_hz : card.tvFrequency_hz;
        });
    }
    AMTunerSignalStrength signal() const override {
        return readCard([](Card &card) {
            return card.tunedStation() ? AMTUNER_SIGNALPRESENT : AMTUNER_NOSIGNAL;
        });
    }
};

class SimStreamConfig final : public StreamConfig {
public:
    explicit SimStreamConfig(const SimulatedFaults &faults)
        : m_noVideoInfo(faults.noVideoInfo), m_refuse(faults.refuseFormat) {}

    int GetNumberOfCapabilities() const override { return int(colourCompressionTable().size()); }
    std::optional<VideoMediaType> GetStreamCaps(int index) const override {
        const QList<ColourCompression> &table = colourCompressionTable();
        if (index < 0 || index >= table.size())
            return std::nullopt;
        VideoMediaType type;
        type.formatType =
            m_noVideoInfo ? FormatType::FORMAT_VideoInfo2 : FormatType::FORMAT_VideoInfo;
        type.fourcc = table.at(index).fourcc;
        type.width = 768;
        type.height = 576;
        type.bitCount = bitsPerPixel(type.fourcc);
        type.averageTimePerFrame_100ns = 400'000;
        type.imageSize = captureImageSize(type.width, type.height, type.bitCount);
        type.sampleSize = type.imageSize;
        return type;
    }
    ResultCode SetFormat(const VideoMediaType &format) override {
        if (m_refuse)
            return E_FAIL;
        const QList<ColourCompression> &table = colourCompressionTable();
        const bool known = std::any_of(table.begin(), table.end(), [&](const auto &row) {
            return row.fourcc == format.fourcc;
        });
        if (!known || format.width <= 0 || format.height <= 0 || format.width > 4096 ||
            format.height > 4096 || format.averageTimePerFrame_100ns <= 0)
            return E_INVALIDARG;
        if (rawFormatForFourcc(format.fourcc).isEmpty())
            qCInfo(lcCapture).noquote() << "simulated card:" << fourccText(format.fourcc)
                                        << "has no raw format here; the card keeps YUY2";
        changeCard([&format](Card &card) { card.format = format; });
        return S_OK;
    }
    std::optional<VideoMediaType> GetFormat() const override {
        return readCard([](Card &card) { return card.format; });
    }

private:
    static quint16 bitsPerPixel(quint32 fourcc) {
        if (fourcc == makeFourcc('A', 'Y', 'U', 'V'))
            return 32;
        if (fourcc == makeFourcc('Y', '4', '1', '1') || fourcc == makeFourcc('Y', '4', '1', 'P'))
            return 12;
        if (fourcc == makeFourcc('Y', '2', '1', '1'))
            return 8;
        return 16;
    }

    bool m_noVideoInfo;
    bool m_refuse;
};

class SimControls final : public VideoControls {
public:
    std::optional<ControlRange> range(VideoProperty) const override { return kControlRange; }
    std::optional<int> value(VideoProperty property) const override {
        return readCard([property](Card &card) { return card.controls[int(property)]; });
    }
    bool setValue(VideoProperty property, int value) override {
        if (value < kControlRange.minimum || value > kControlRange.maximum)
            return false;
        changeCard([property, value](Card &card) { card.controls[int(property)] = value; });
        return true;
    }
};

} // namespace

void setSimulatedLineLevel(double level) {
    changeCard([level](Card &card) { card.lineLevel = std::clamp(level, 0.0, 1.0); });
}

double simulatedLineLevel() {
    return readCard([](Card &card) { return card.lineLevel; });
}

SimulatedFaults parseSimulatedFaults(const QString &list) {
    SimulatedFaults faults;
    const QStringList names = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &raw : names) {
        const QString name = raw.trimmed();
        if (name == QLatin1String("no-crossbar"))
            faults.noCrossbar = true;
        else if (name == QLatin1String("no-decoder"))
            faults.noDecoder = true;
        else if (name == QLatin1String("no-tuner"))
            faults.noTuner = true;
        else if (name == QLatin1String("no-stream-config"))
            faults.noStreamConfig = true;
        else if (name == QLatin1String("no-videoinfo"))
            faults.noVideoInfo = true;
        else if (name == QLatin1String("refuse-format"))
            faults.refuseFormat = true;
        else if (name == QLatin1String("busy"))
            faults.busy = true;
        else if (name == QLatin1String("disappear"))
            faults.disappear = true;
        else if (!name.isEmpty())
            qCWarning(lcCapture).noquote() << "simulated card: unknown fault" << name;
    }
    return faults;
}

SimulatedFaults simulatedFaultsFromEnvironment() {
    return parseSimulatedFaults(qEnvironmentVariable("ZUVPLAYER_SIMULATED_FAULTS"));
}

const QList<SimulatedStation> &simulatedTvStations() {
    // Vision carriers of European channels E5, E12, E21 and E30.
    static const QList<SimulatedStation> stations{
        {QStringLiteral("ZUV One"), 175'250'000, QStringLiteral("smpte75"), 440},
        {QStringLiteral("ZUV Two"), 224'250'000, QStringLiteral("checkers-8"), 660},
        {QStringLiteral("ZUV News"), 471'250'000, QStringLiteral("circular"), 880},
        {QStringLiteral("ZUV Sport"), 543'250'000, QStringLiteral("pinwheel"), 1000},
    };
    return stations;
}

const QList<SimulatedStation> &simulatedFmStations() {
    static const QList<SimulatedStation> stations{
        {QStringLiteral("ZUV FM Classic"), 89'100'000, QString(), 523},
        {QStringLiteral("ZUV FM Pop"), 104'500'000, QString(), 784},
    };
    return stations;
}

bool registerSimulatedSourceElements() {
    static const bool registered = [] {
        const GType video = registerSourceType("ZuvSimulatedTvSource", videoClassInit, videoInit);
        const GType audio =
            registerSourceType("ZuvSimulatedAudioSource", audioClassInit, audioInit);
        const bool ok = video && audio &&
                        gst_element_register(nullptr, "zuvsimtvsrc", GST_RANK_NONE, video) &&
                        gst_element_register(nullptr, "zuvsimaudiosrc", GST_RANK_NONE, audio);
        if (!ok)
            qCWarning(lcCapture) << "simulated card: its source elements could not be registered";
        return ok;
    }();
    return registered;
}

QString simulatedVideoSourceDescription() {
    return QStringLiteral("zuvsimtvsrc");
}

QString simulatedAudioSourceDescription() {
    return QStringLiteral("zuvsimaudiosrc");
}

CaptureDeviceInterfaces openSimulatedTvCard(AutoTuneTable autoTune, const SimulatedFaults &faults) {
    registerSimulatedSourceElements();
    changeCard([&faults](Card &card) {
        card.busy = faults.busy;
        card.disappear = faults.disappear;
    });
    CaptureDeviceInterfaces interfaces;
    if (!faults.noCrossbar)
        interfaces.crossbar = std::make_unique<SimCrossbar>();
    if (!faults.noDecoder)
        interfaces.decoder = std::make_unique<SimDecoder>();
    if (!faults.noTuner)
        interfaces.tuner = std::make_unique<ChannelTuner>(std::make_unique<SimTuner>(), autoTune);
    if (!faults.noStreamConfig)
        interfaces.streamConfig = std::make_unique<SimStreamConfig>(faults);
    interfaces.controls = std::make_unique<SimControls>();
    return interfaces;
}

} // namespace zuv
