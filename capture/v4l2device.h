#pragma once

#include <QList>
#include <QString>

#include <linux/videodev2.h>

#include <memory>
#include <optional>

namespace zuv {

// One open V4L2 device node. Every ioctl of the capture backends goes through here; each call
// answers nullopt or false on failure and keeps the system's reason in lastError().
class V4l2Device {
public:
    // nullptr with *error set when the node cannot be opened (missing, busy, no permission).
    static std::unique_ptr<V4l2Device> open(const QString &path, QString *error);
    ~V4l2Device();
    V4l2Device(const V4l2Device &) = delete;
    V4l2Device &operator=(const V4l2Device &) = delete;

    QString path() const { return m_path; }
    QString lastError() const { return m_lastError; }

    std::optional<v4l2_capability> capabilities();

    QList<v4l2_input> inputs();
    bool setInput(int index);
    std::optional<int> input();

    QList<v4l2_audio> audioInputs();
    bool setAudioInput(int index);
    std::optional<int> audioInput();

    QList<v4l2_standard> standards();
    bool setStandard(v4l2_std_id standard);
    std::optional<v4l2_std_id> standard();

    std::optional<v4l2_tuner> tuner(quint32 index);
    std::optional<v4l2_frequency> frequency(quint32 tuner);
    bool setFrequency(quint32 tuner, v4l2_tuner_type type, quint32 frequencyUnits);

    std::optional<v4l2_queryctrl> queryControl(quint32 id);
    std::optional<qint32> control(quint32 id);
    bool setControl(quint32 id, qint32 value);

    QList<v4l2_fmtdesc> captureFormats();
    // VIDIOC_TRY_FMT: *format is adjusted to what the device would deliver.
    bool tryFormat(v4l2_pix_format *format);

private:
    V4l2Device(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    bool call(unsigned long request, void *argument, const char *name);

    int m_fd = -1;
    QString m_path;
    QString m_lastError;
};

// Tuner frequencies travel in units of 62.5 kHz, or 62.5 Hz when the tuner has
// V4L2_TUNER_CAP_LOW, or 1 Hz with V4L2_TUNER_CAP_1HZ.
quint32 hzToTunerUnits(qint64 frequency_hz, quint32 tunerCapability);
qint64 tunerUnitsToHz(quint32 units, quint32 tunerCapability);

} // namespace zuv
