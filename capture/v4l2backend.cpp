/*
 * Presents a V4L2 video node through the DirectShow-style interfaces the rest of the program uses.
 * openV4l2Interfaces opens the node, asks the driver what it offers and builds an adapter for each
 * part it finds, leaving the others null. The adapters share one V4l2Device, which stays open
 * until the last of them is gone. They translate indexes, standards, frequencies, pixel formats
 * and control ids, and log the device's last error when a write fails. FM radio is the exception:
 * it uses a second node, which the tuner looks for on first need.
 */
#include "capture/v4l2backend.h"

#include "capture/analogvideostandard.h"
#include "capture/captureformat.h"
#include "capture/inputcrossbar.h"
#include "capture/v4l2device.h"

#include <QDir>

#include <algorithm>

namespace zuv {

namespace {

using DevicePtr = std::shared_ptr<V4l2Device>;

// The tuner type reported by the driver decides first; the other kinds are told apart only by
// words in the input's name. "S-Video 1" becomes Video_SVideo, and a name with none of the words,
// such as "Camera 1", counts as composite.
PhysicalConnectorType videoConnector(const v4l2_input &input) {
    if (input.type == V4L2_INPUT_TYPE_TUNER)
        return PhysicalConnectorType::Video_Tuner;
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(input.name)).toLower();
    if (name.contains(QLatin1String("s-video")) || name.contains(QLatin1String("svideo")))
        return PhysicalConnectorType::Video_SVideo;
    if (name.contains(QLatin1String("component")))
        return PhysicalConnectorType::Video_YRYBY;
    return PhysicalConnectorType::Video_Composite;
}

// Guesses from the name alone, in this order: tuner or TV, then microphone, and line for the rest.
// A name such as "TV Mic" is therefore a tuner.
PhysicalConnectorType audioConnector(const QString &name) {
    const QString lower = name.toLower();
    if (lower.contains(QLatin1String("tuner")) || lower.contains(QLatin1String("tv")))
        return PhysicalConnectorType::Audio_Tuner;
    if (lower.contains(QLatin1String("mic")))
        return PhysicalConnectorType::Audio_Mic;
    return PhysicalConnectorType::Audio_Line;
}

class V4l2Crossbar final : public InputCrossbar {
public:
    V4l2Crossbar(DevicePtr device, QList<CrossbarPin> video, QList<CrossbarPin> audio)
        : m_device(std::move(device)), m_video(std::move(video)), m_audio(std::move(audio)) {}

protected:
    QList<CrossbarPin> videoInputs() const override { return m_video; }
    QList<CrossbarPin> audioInputs() const override { return m_audio; }
    // The pin's index goes to the driver unchanged, so the pin lists must keep the order in which
    // the device listed its inputs.
    bool selectVideoInput(int index) override { return logged(m_device->setInput(index)); }
    bool selectAudioInput(int index) override { return logged(m_device->setAudioInput(index)); }
    std::optional<int> currentVideoInput() const override { return m_device->input(); }
    std::optional<int> currentAudioInput() const override { return m_device->audioInput(); }

private:
    bool logged(bool ok) const {
        if (!ok)
            qCInfo(lcCapture).noquote() << "v4l2 crossbar:" << m_device->lastError();
        return ok;
    }

    DevicePtr m_device;
    QList<CrossbarPin> m_video;
    QList<CrossbarPin> m_audio;
};

class V4l2Decoder final : public VideoDecoder {
public:
    V4l2Decoder(DevicePtr device, qint32 available)
        : m_device(std::move(device)), m_available(available) {}

    qint32 availableTVFormats() const override { return m_available; }

    ResultCode put_TVFormat(qint32 standard) override {
        // Every requested bit must be among the available ones. With 0x11 available, 0x10 passes,
        // but 0x12 is refused because 0x02 is left over.
        if (standard == 0 || (standard & ~m_available) != 0)
            return E_INVALIDARG;
        if (!m_device->setStandard(toV4l2Standard(standard))) {
            qCInfo(lcCapture).noquote() << "v4l2 decoder:" << m_device->lastError();
            return E_FAIL;
        }
        return S_OK;
    }

    std::optional<qint32> get_TVFormat() const override {
        const std::optional<v4l2_std_id> current = m_device->standard();
        if (!current)
            return std::nullopt;
        // A driver reports a family (PAL B/G/D/K...); the settings keep one standard.
        const qint32 bits = fromV4l2Standard(*current);
        // Keeps the lowest set bit only: 0x06 gives 0x02. A standard with no counterpart gives 0,
        // which put_TVFormat would refuse.
        return bits & -bits;
    }

private:
    DevicePtr m_device;
    qint32 m_available;
};

// Serves TV and FM through one interface. The mode picks the device node, and the tuner's data is
// asked of the driver on each call, so ranges and units belong to the current mode.
class V4l2Tuner final : public TvTuner {
public:
    V4l2Tuner(DevicePtr device, quint32 tunerIndex)
        : m_device(std::move(device)), m_tvTuner(tunerIndex) {}

    bool setMode(AMTunerModeType mode) override {
        // The first request for FM starts the search for the radio node; without one the mode
        // stays as it was.
        if (mode == AMTUNER_MODE_FM_RADIO && !radio())
            return false;
        m_mode = mode;
        return true;
    }

    AMTunerModeType mode() const override { return m_mode; }

    std::optional<std::pair<qint64, qint64>> range_hz(AMTunerModeType mode) const override {
        const std::optional<v4l2_tuner> tuner = tunerOf(mode);
        if (!tuner)
            return std::nullopt;
        // V4L2 counts in steps of 62.5 kHz, or of 62.5 Hz for tuners with the "low" capability, so
        // the limits mean nothing without that tuner's own capability.
        return std::pair{tunerUnitsToHz(tuner->rangelow, tuner->capability),
                         tunerUnitsToHz(tuner->rangehigh, tuner->capability)};
    }

    bool setFrequency_hz(qint64 frequency_hz) override {
        const std::optional<v4l2_tuner> tuner = tunerOf(m_mode);
        if (!tuner)
            return false;
        // The range check is made in the tuner's units, as the driver's limits are. In 62.5 kHz
        // steps, 471.25 MHz is 7540 units.
        const quint32 units = hzToTunerUnits(frequency_hz, tuner->capability);
        if (units < tuner->rangelow || units > tuner->rangehigh) {
            qCInfo(lcCapture) << "v4l2 tuner:" << frequency_hz << "Hz is out of range";
            return false;
        }
        // Cannot be null here: tunerOf found a tuner, which it does only when the mode has a node.
        V4l2Device *node = nodeOf(m_mode);
        // Index and type both come from the tuner just queried, so the request suits the radio
        // node as well as the video node.
        if (!node->setFrequency(tuner->index, v4l2_tuner_type(tuner->type), units)) {
            qCInfo(lcCapture).noquote() << "v4l2 tuner:" << node->lastError();
            return false;
        }
        return true;
    }

    std::optional<qint64> frequency_hz() const override {
        const std::optional<v4l2_tuner> tuner = tunerOf(m_mode);
        if (!tuner)
            return std::nullopt;
        const std::optional<v4l2_frequency> frequency = nodeOf(m_mode)->frequency(tuner->index);
        if (!frequency)
            return std::nullopt;
        return tunerUnitsToHz(frequency->frequency, tuner->capability);
    }

    AMTunerSignalStrength signal() const override {
        // The driver's reading right after a change may still describe the last frequency.
        const std::optional<v4l2_tuner> tuner = tunerOf(m_mode);
        if (!tuner)
            return AMTUNER_HASNOSIGNALSTRENGTH;
        // Any strength above 0 counts as a signal; there is no threshold, so a weak reading of 1
        // is already "present".
        return tuner->signal > 0 ? AMTUNER_SIGNALPRESENT : AMTUNER_NOSIGNAL;
    }

private:
    V4l2Device *nodeOf(AMTunerModeType mode) const {
        return mode == AMTUNER_MODE_FM_RADIO ? radio() : m_device.get();
    }

    std::optional<v4l2_tuner> tunerOf(AMTunerModeType mode) const {
        V4l2Device *node = nodeOf(mode);
        if (!node)
            return std::nullopt;
        // The radio node's tuner is taken as number 0, while on the video node the number comes
        // from the first tuner input.
        return node->tuner(mode == AMTUNER_MODE_FM_RADIO ? 0 : m_tvTuner);
    }

    // The card's radio node: the /dev/radioN on the same bus as the video node.
    V4l2Device *radio() const {
        // The search runs once per tuner object and a failure is remembered too, so a radio node
        // that appears later is not found. The members are mutable because const queries also come
        // through here.
        if (m_radio || m_radioSearched)
            return m_radio.get();
        m_radioSearched = true;
        const std::optional<v4l2_capability> own = m_device->capabilities();
        if (!own)
            return nullptr;
        // Device nodes are neither regular files nor directories, and QDir lists them only with
        // the System filter.
        const QStringList nodes =
            QDir(QStringLiteral("/dev")).entryList({QStringLiteral("radio*")}, QDir::System);
        for (const QString &name : nodes) {
            auto node = V4l2Device::open(QStringLiteral("/dev/") + name, nullptr);
            if (!node)
                continue;
            const std::optional<v4l2_capability> caps = node->capabilities();
            // Compares the whole fixed-size bus_info arrays, not just the text up to the
            // terminator.
            if (caps && std::equal(std::begin(caps->bus_info), std::end(caps->bus_info),
                                   std::begin(own->bus_info))) {
                m_radio = std::move(node);
                break;
            }
        }
        if (!m_radio)
            qCInfo(lcCapture).noquote()
                << "v4l2 tuner: no radio node shares the bus of" << m_device->path();
        return m_radio.get();
    }

    DevicePtr m_device;
    quint32 m_tvTuner;
    AMTunerModeType m_mode = AMTUNER_MODE_TV;
    mutable std::unique_ptr<V4l2Device> m_radio;
    mutable bool m_radioSearched = false;
};

// DirectShow and V4L2 name the same layouts by the same FourCC, except YUY2 (V4L2's YUYV);
// Y411 and Y211 have no V4L2 format.
quint32 v4l2PixelFormat(quint32 fourcc) {
    if (fourcc == makeFourcc('Y', 'U', 'Y', '2') || fourcc == makeFourcc('Y', 'U', 'Y', 'V'))
        return V4L2_PIX_FMT_YUYV;
    if (fourcc == makeFourcc('Y', '4', '1', '1') || fourcc == makeFourcc('Y', '2', '1', '1'))
        return 0;
    return fourcc;
}

// The reverse of v4l2PixelFormat for YUYV, so a type taken from GetStreamCaps leads back to the
// same device format when passed to SetFormat.
quint32 subtypeFourcc(quint32 pixelFormat) {
    return pixelFormat == V4L2_PIX_FMT_YUYV ? makeFourcc('Y', 'U', 'Y', '2') : pixelFormat;
}

class V4l2StreamConfig final : public StreamConfig {
public:
    V4l2StreamConfig(DevicePtr device, QList<v4l2_fmtdesc> formats)
        : m_device(std::move(device)), m_formats(std::move(formats)) {}

    int GetNumberOfCapabilities() const override { return int(m_formats.size()); }

    // One capability per pixel format. Width and height are not filled in from the device, yet
    // SetFormat demands positive ones, so the caller has to supply the size.
    std::optional<VideoMediaType> GetStreamCaps(int index) const override {
        if (index < 0 || index >= m_formats.size())
            return std::nullopt;
        const v4l2_fmtdesc &format = m_formats.at(index);
        VideoMediaType type;
        type.formatType = format.pixelformat == V4L2_PIX_FMT_MPEG ? FormatType::FORMAT_MPEGVideo
                                                                  : FormatType::FORMAT_VideoInfo;
        type.fourcc = subtypeFourcc(format.pixelformat);
        return type;
    }

    // Checks the wish against the device and remembers what it would deliver, for GetFormat. The
    // pixel format must match exactly, but the size may differ: if 720x576 is asked and the device
    // answers 704x576, the call succeeds and 704x576 is kept.
    ResultCode SetFormat(const VideoMediaType &format) override {
        if (format.width <= 0 || format.height <= 0)
            return E_INVALIDARG;
        VideoMediaType accepted = format;
        v4l2_pix_format pix{};
        pix.width = quint32(format.width);
        pix.height = quint32(format.height);
        pix.field = V4L2_FIELD_ANY;
        const quint32 wanted = v4l2PixelFormat(format.fourcc);
        // A result of 0 has two causes: a layout V4L2 lacks, which is logged and cleared, or a
        // caller that named no layout at all. Both skip the device check and keep the size as
        // asked.
        if (wanted == 0 && format.fourcc != 0) {
            qCInfo(lcCapture).noquote() << "v4l2 format:" << fourccText(format.fourcc)
                                        << "has no V4L2 format; the device keeps its own";
            accepted.fourcc = 0;
        }
        if (wanted != 0) {
            pix.pixelformat = wanted;
            // The call may rewrite pix with what the device can do, so success alone does not mean
            // the wish was met; the comparisons below decide that.
            if (!m_device->tryFormat(&pix)) {
                qCInfo(lcCapture).noquote() << "v4l2 format:" << m_device->lastError();
                return E_FAIL;
            }
            if (pix.pixelformat != wanted) {
                qCInfo(lcCapture).noquote()
                    << "v4l2 format:" << fourccText(format.fourcc) << "refused by the device";
                return E_FAIL;
            }
            if (int(pix.width) != format.width || int(pix.height) != format.height) {
                qCInfo(lcCapture) << "v4l2 format: the device delivers" << pix.width << "x"
                                  << pix.height << "instead of" << format.width << "x"
                                  << format.height;
                accepted.width = int(pix.width);
                accepted.height = int(pix.height);
            }
        }
        // Reached only on success, so a refused format leaves the previously accepted one in
        // GetFormat.
        m_format = accepted;
        return S_OK;
    }

    std::optional<VideoMediaType> GetFormat() const override { return m_format; }

private:
    DevicePtr m_device;
    QList<v4l2_fmtdesc> m_formats;
    std::optional<VideoMediaType> m_format;
};

quint32 controlId(VideoProperty property) {
    switch (property) {
    case VideoProperty::Brightness:
        return V4L2_CID_BRIGHTNESS;
    case VideoProperty::Contrast:
        return V4L2_CID_CONTRAST;
    case VideoProperty::Hue:
        return V4L2_CID_HUE;
    case VideoProperty::Saturation:
        return V4L2_CID_SATURATION;
    }
    return 0;
}

std::optional<ControlRange> queryRange(V4l2Device &device, VideoProperty property) {
    const std::optional<v4l2_queryctrl> query = device.queryControl(controlId(property));
    // A control the driver lists but marks as disabled is treated like one that does not exist.
    if (!query || (query->flags & V4L2_CTRL_FLAG_DISABLED))
        return std::nullopt;
    // A step below 1 is raised to 1, so code that divides by the step or counts with it gets a
    // usable value.
    return ControlRange{query->minimum, query->maximum, qMax(1, query->step), query->default_value};
}

class V4l2VideoControls final : public VideoControls {
public:
    explicit V4l2VideoControls(DevicePtr device) : m_device(std::move(device)) {}

    std::optional<ControlRange> range(VideoProperty property) const override {
        return queryRange(*m_device, property);
    }
    std::optional<int> value(VideoProperty property) const override {
        return m_device->control(controlId(property));
    }
    bool setValue(VideoProperty property, int value) override {
        if (m_device->setControl(controlId(property), value))
            return true;
        qCInfo(lcCapture).noquote() << "v4l2 controls:" << m_device->lastError();
        return false;
    }

private:
    DevicePtr m_device;
};

} // namespace

// Returns nothing only when the node cannot be opened or does not answer the capability query. A
// device that merely lacks a part still succeeds, with that interface left null, so callers must
// check each pointer.
std::optional<CaptureDeviceInterfaces> openV4l2Interfaces(const QString &path,
                                                          AutoTuneTable autoTune, QString *error) {
    DevicePtr device = V4l2Device::open(path, error);
    if (!device)
        return std::nullopt;
    const std::optional<v4l2_capability> caps = device->capabilities();
    if (!caps) {
        if (error)
            *error = device->lastError();
        return std::nullopt;
    }

    CaptureDeviceInterfaces interfaces;
    const QList<v4l2_input> inputs = device->inputs();
    QList<CrossbarPin> videoPins;
    std::optional<quint32> tunerIndex;
    for (const v4l2_input &input : inputs) {
        videoPins.append(
            {QString::fromUtf8(reinterpret_cast<const char *>(input.name)), videoConnector(input)});
        // The first tuner input decides which tuner is used; further tuner inputs still become
        // crossbar pins.
        if (input.type == V4L2_INPUT_TYPE_TUNER && !tunerIndex)
            tunerIndex = input.tuner;
    }
    QList<CrossbarPin> audioPins;
    for (const v4l2_audio &audio : device->audioInputs()) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(audio.name));
        audioPins.append({name, audioConnector(name)});
    }
    // A single camera input is no crossbar, as webcams have none.
    if (videoPins.size() > 1 || !audioPins.isEmpty() || tunerIndex)
        interfaces.crossbar = std::make_unique<V4l2Crossbar>(device, videoPins, audioPins);

    // Collects the standards of the whole device into one bit mask. If it stays 0, as for a device
    // that lists none, no decoder is offered.
    qint32 available = 0;
    for (const v4l2_standard &standard : device->standards())
        available |= fromV4l2Standard(standard.id);
    if (available != 0)
        interfaces.decoder = std::make_unique<V4l2Decoder>(device, available);

    // An input may name a tuner that the driver then does not describe, so the tuner is queried
    // once before the interface is promised.
    if (tunerIndex && device->tuner(*tunerIndex))
        interfaces.tuner = std::make_unique<ChannelTuner>(
            std::make_unique<V4l2Tuner>(device, *tunerIndex), autoTune);

    const QList<v4l2_fmtdesc> formats = device->captureFormats();
    if (!formats.isEmpty())
        interfaces.streamConfig = std::make_unique<V4l2StreamConfig>(device, formats);

    // One usable property is enough for the controls interface; those the device lacks show up
    // later as an empty range.
    for (const VideoProperty property : {VideoProperty::Brightness, VideoProperty::Contrast,
                                         VideoProperty::Hue, VideoProperty::Saturation}) {
        if (queryRange(*device, property)) {
            interfaces.controls = std::make_unique<V4l2VideoControls>(device);
            break;
        }
    }
    return interfaces;
}

} // namespace zuv
