#include "capture/v4l2device.h"

#include "capture/captureresult.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zuv {

std::unique_ptr<V4l2Device> V4l2Device::open(const QString &path, QString *error) {
    const QByteArray native = path.toLocal8Bit();
    // Non-blocking: opening a device that streams in another program must not wait.
    const int fd = ::open(native.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, reason);
        qCInfo(lcCapture).noquote() << "v4l2: cannot open" << path << "-" << reason;
        return nullptr;
    }
    return std::unique_ptr<V4l2Device>(new V4l2Device(fd, path));
}

V4l2Device::~V4l2Device() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool V4l2Device::call(unsigned long request, void *argument, const char *name) {
    int result;
    do {
        result = ::ioctl(m_fd, request, argument);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        m_lastError = QStringLiteral("%1: %2").arg(QLatin1String(name),
                                                   QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

std::optional<v4l2_capability> V4l2Device::capabilities() {
    v4l2_capability caps{};
    if (!call(VIDIOC_QUERYCAP, &caps, "VIDIOC_QUERYCAP"))
        return std::nullopt;
    return caps;
}

QList<v4l2_input> V4l2Device::inputs() {
    QList<v4l2_input> list;
    for (quint32 index = 0; index < 64; ++index) {
        v4l2_input input{};
        input.index = index;
        if (!call(VIDIOC_ENUMINPUT, &input, "VIDIOC_ENUMINPUT"))
            break;
        list.append(input);
    }
    return list;
}

bool V4l2Device::setInput(int index) {
    int value = index;
    return call(VIDIOC_S_INPUT, &value, "VIDIOC_S_INPUT");
}

std::optional<int> V4l2Device::input() {
    int value = 0;
    if (!call(VIDIOC_G_INPUT, &value, "VIDIOC_G_INPUT"))
        return std::nullopt;
    return value;
}

QList<v4l2_audio> V4l2Device::audioInputs() {
    QList<v4l2_audio> list;
    for (quint32 index = 0; index < 64; ++index) {
        v4l2_audio audio{};
        audio.index = index;
        if (!call(VIDIOC_ENUMAUDIO, &audio, "VIDIOC_ENUMAUDIO"))
            break;
        list.append(audio);
    }
    return list;
}

bool V4l2Device::setAudioInput(int index) {
    v4l2_audio audio{};
    audio.index = quint32(index);
    return call(VIDIOC_S_AUDIO, &audio, "VIDIOC_S_AUDIO");
}

std::optional<int> V4l2Device::audioInput() {
    v4l2_audio audio{};
    if (!call(VIDIOC_G_AUDIO, &audio, "VIDIOC_G_AUDIO"))
        return std::nullopt;
    return int(audio.index);
}

QList<v4l2_standard> V4l2Device::standards() {
    QList<v4l2_standard> list;
    for (quint32 index = 0; index < 256; ++index) {
        v4l2_standard standard{};
        standard.index = index;
        if (!call(VIDIOC_ENUMSTD, &standard, "VIDIOC_ENUMSTD"))
            break;
        list.append(standard);
    }
    return list;
}

bool V4l2Device::setStandard(v4l2_std_id standard) {
    v4l2_std_id value = standard;
    return call(VIDIOC_S_STD, &value, "VIDIOC_S_STD");
}

std::optional<v4l2_std_id> V4l2Device::standard() {
    v4l2_std_id value = 0;
    if (!call(VIDIOC_G_STD, &value, "VIDIOC_G_STD"))
        return std::nullopt;
    return value;
}

std::optional<v4l2_tuner> V4l2Device::tuner(quint32 index) {
    v4l2_tuner tuner{};
    tuner.index = index;
    if (!call(VIDIOC_G_TUNER, &tuner, "VIDIOC_G_TUNER"))
        return std::nullopt;
    return tuner;
}

std::optional<v4l2_frequency> V4l2Device::frequency(quint32 tuner) {
    v4l2_frequency frequency{};
    frequency.tuner = tuner;
    if (!call(VIDIOC_G_FREQUENCY, &frequency, "VIDIOC_G_FREQUENCY"))
        return std::nullopt;
    return frequency;
}

bool V4l2Device::setFrequency(quint32 tuner, v4l2_tuner_type type, quint32 frequencyUnits) {
    v4l2_frequency frequency{};
    frequency.tuner = tuner;
    frequency.type = type;
    frequency.frequency = frequencyUnits;
    return call(VIDIOC_S_FREQUENCY, &frequency, "VIDIOC_S_FREQUENCY");
}

std::optional<v4l2_queryctrl> V4l2Device::queryControl(quint32 id) {
    v4l2_queryctrl query{};
    query.id = id;
    if (!call(VIDIOC_QUERYCTRL, &query, "VIDIOC_QUERYCTRL"))
        return std::nullopt;
    return query;
}

std::optional<qint32> V4l2Device::control(quint32 id) {
    v4l2_control control{};
    control.id = id;
    if (!call(VIDIOC_G_CTRL, &control, "VIDIOC_G_CTRL"))
        return std::nullopt;
    return control.value;
}

bool V4l2Device::setControl(quint32 id, qint32 value) {
    v4l2_control control{};
    control.id = id;
    control.value = value;
    return call(VIDIOC_S_CTRL, &control, "VIDIOC_S_CTRL");
}

QList<v4l2_fmtdesc> V4l2Device::captureFormats() {
    QList<v4l2_fmtdesc> list;
    for (quint32 index = 0; index < 64; ++index) {
        v4l2_fmtdesc format{};
        format.index = index;
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (!call(VIDIOC_ENUM_FMT, &format, "VIDIOC_ENUM_FMT"))
            break;
        list.append(format);
    }
    return list;
}

bool V4l2Device::tryFormat(v4l2_pix_format *format) {
    v4l2_format request{};
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.fmt.pix = *format;
    if (!call(VIDIOC_TRY_FMT, &request, "VIDIOC_TRY_FMT"))
        return false;
    *format = request.fmt.pix;
    return true;
}

quint32 hzToTunerUnits(qint64 frequency_hz, quint32 tunerCapability) {
    if (frequency_hz <= 0)
        return 0;
    const quint64 hertz = quint64(frequency_hz);
    if (tunerCapability & V4L2_TUNER_CAP_1HZ)
        return quint32(hertz);
    if (tunerCapability & V4L2_TUNER_CAP_LOW)
        return quint32((hertz * 16 + 500) / 1000);      // 62.5 Hz = 1000/16 Hz
    return quint32((hertz * 16 + 500'000) / 1'000'000); // 62.5 kHz
}

qint64 tunerUnitsToHz(quint32 units, quint32 tunerCapability) {
    if (tunerCapability & V4L2_TUNER_CAP_1HZ)
        return units;
    if (tunerCapability & V4L2_TUNER_CAP_LOW)
        return (qint64(units) * 1000 + 8) / 16;
    return qint64(units) * 62'500;
}

} // namespace zuv
