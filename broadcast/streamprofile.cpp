#include "broadcast/streamprofile.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <array>
#include <cstring>

// The resources live in the static core library, whose initialiser the linker would drop.
static void initProfileResources() {
    Q_INIT_RESOURCE(resources);
}

namespace zuv {

namespace {

constexpr std::array<const char *, 7> kPrefixes{
    "av_v9_standard", "av_v8_standard", "av_v7_standard", "av_v1_standard",
    "av_v9_screen",   "v_v9_screen",    "a_v9_standard"};
constexpr int kVideoScreenOnly = 5;

const QByteArray kBom("\xFF\xFE", 2);

// A UTF-16LE text in a byte array, addressed by code units.
class Utf16Text {
public:
    explicit Utf16Text(QByteArray &bytes) : m_bytes(bytes) {}

    qsizetype units() const { return m_bytes.size() / 2; }
    char16_t at(qsizetype i) const {
        return char16_t(quint8(m_bytes.at(2 * i)) | (quint8(m_bytes.at(2 * i + 1)) << 8));
    }
    void set(qsizetype i, char16_t c) {
        m_bytes[2 * i] = char(c & 0xFF);
        m_bytes[2 * i + 1] = char(c >> 8);
    }
    qsizetype indexOf(const QByteArray &latin1) const {
        const qsizetype n = latin1.size();
        for (qsizetype i = 0; i + n <= units(); ++i) {
            qsizetype k = 0;
            while (k < n && at(i + k) == char16_t(quint8(latin1.at(k))))
                ++k;
            if (k == n)
                return i;
        }
        return -1;
    }

private:
    QByteArray &m_bytes;
};

// `pattern` ends in the slot's digits and its closing quote.
void patchSize(Utf16Text &text, const QByteArray &pattern, int value) {
    const qsizetype at = text.indexOf(pattern);
    const QByteArray digits = QByteArray::number(value);
    if (at < 0 || value < 0 || digits.size() < 3)
        return;
    const qsizetype slot = at + pattern.size() - 4;
    for (int i = 0; i < 3; ++i)
        text.set(slot + i, char16_t(digits.at(i)));
}

// A value one digit shorter than the slot moves the closing quote in and blanks the old one.
void patchBitrate(Utf16Text &text, const QByteArray &pattern, int width, qint64 value) {
    const qsizetype at = text.indexOf(pattern);
    if (at < 0 || value < 0)
        return;
    const QByteArray digits = QByteArray::number(value);
    const qsizetype slot = at + pattern.size() - 1 - width;
    if (digits.size() == width) {
        for (int i = 0; i < width; ++i)
            text.set(slot + i, char16_t(digits.at(i)));
    } else if (digits.size() == width - 1) {
        for (int i = 0; i < width - 1; ++i)
            text.set(slot + i, char16_t(digits.at(i)));
        text.set(slot + width - 1, u'"');
        text.set(slot + width, u' ');
    }
}

bool fail(QString *error, const QString &text) {
    if (error)
        *error = text;
    return false;
}

class AttributeReader {
public:
    AttributeReader(const QXmlStreamAttributes &attributes, QString *error)
        : m_attributes(attributes), m_error(error) {}
    qint64 number(const char *name) {
        bool ok = false;
        const qint64 value = m_attributes.value(QLatin1String(name)).toLongLong(&ok);
        if (!ok && m_ok) {
            m_ok = false;
            fail(m_error,
                 QStringLiteral("the profile's %1 is not a number").arg(QLatin1String(name)));
        }
        return value;
    }
    QString text(const char *name) const {
        return m_attributes.value(QLatin1String(name)).toString();
    }
    bool ok() const { return m_ok; }

private:
    const QXmlStreamAttributes &m_attributes;
    QString *m_error;
    bool m_ok = true;
};

const QString kAudioMajorType = QStringLiteral("{73647561-0000-0010-8000-00AA00389B71}");
const QString kVideoMajorType = QStringLiteral("{73646976-0000-0010-8000-00AA00389B71}");
constexpr int kWma2FormatTag = 353;

} // namespace

QString DetermineProfile(int codec, qint32 audioKbps) {
    const QString prefix = codec >= 0 && codec < int(kPrefixes.size())
                               ? QString::fromLatin1(kPrefixes[size_t(codec)])
                               : QString();
    if (codec == kVideoScreenOnly)
        return prefix;
    const auto kbps = quint32(audioKbps);
    const char *suffix = kbps < 64    ? "_22kbits"
                         : kbps < 128 ? "_64kbits"
                         : kbps < 320 ? "_128kbits"
                                      : "_320kbits";
    return prefix + QLatin1String(suffix);
}

QByteArray baseProfileText(const QString &profileName) {
    if (profileName.isEmpty())
        return {};
    static const bool initialised = [] {
        initProfileResources();
        return true;
    }();
    (void)initialised;
    QFile file(QStringLiteral(":/profiles/") + profileName.toUpper() + QStringLiteral(".prx"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void patchProfileText(QByteArray &utf16, const ProfilePatch &patch) {
    Utf16Text text(utf16);
    patchSize(text, "right=\"384\"", patch.outputWidth);
    patchSize(text, "right=\"384\"", patch.outputWidth);
    patchSize(text, "biwidth=\"384\"", patch.outputWidth);
    patchSize(text, "bottom=\"288\"", patch.outputHeight);
    patchSize(text, "bottom=\"288\"", patch.outputHeight);
    patchSize(text, "biheight=\"288\"", patch.outputHeight);
    patchBitrate(text, "bitrate=\"320032\"", 6, qint64(patch.audioKbps) * 1000);
    // The stream's bitrate comes before the header's dwbitrate, which also ends in this text.
    patchBitrate(text, "bitrate=\"4799000\"", 7, qint64(patch.videoKbps) * 1000);
    patchBitrate(text, "dwbitrate=\"4799000\"", 7, qint64(patch.videoKbps) * 1000);
}

std::optional<EncoderConfig> parseProfileText(const QByteArray &utf16, QString *error) {
    if (!utf16.startsWith(kBom) || utf16.size() % 2 != 0) {
        fail(error, QStringLiteral("the profile is not a UTF-16 text"));
        return std::nullopt;
    }
    QString text(qsizetype(utf16.size() - 2) / 2, Qt::Uninitialized);
    std::memcpy(text.data(), utf16.constData() + 2, size_t(utf16.size() - 2));
    while (text.endsWith(QChar(0)))
        text.chop(1);

    EncoderConfig config;
    QXmlStreamReader xml(text);
    bool sawProfile = false;
    enum class Kind { None, Audio, Video } current = Kind::None;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        const QXmlStreamAttributes attributes = xml.attributes();
        AttributeReader a(attributes, error);
        if (name == u"profile") {
            sawProfile = true;
            config.description = a.text("description");
        } else if (name == u"streamconfig") {
            const QString major = a.text("majortype").toUpper();
            const int number = int(a.number("streamnumber"));
            const int bitrate = int(a.number("bitrate"));
            const int window = int(a.number("bufferwindow"));
            if (major == kAudioMajorType && !config.audio) {
                current = Kind::Audio;
                config.audio = AudioStreamConfig{number, bitrate, window, 0, 0, 0};
            } else if (major == kVideoMajorType && !config.video) {
                current = Kind::Video;
                config.video = VideoStreamConfig{};
                config.video->streamNumber = number;
                config.video->bitrate = bitrate;
                config.video->bufferWindow_ms = window;
            } else {
                fail(error, QStringLiteral("the profile has a stream this program cannot send"));
                return std::nullopt;
            }
        } else if (name == u"waveformatex" && current == Kind::Audio) {
            if (a.number("wFormatTag") != kWma2FormatTag) {
                fail(error, QStringLiteral("the profile's audio is not Windows Media Audio 2"));
                return std::nullopt;
            }
            config.audio->sampleRate = int(a.number("nSamplesPerSec"));
            config.audio->channels = int(a.number("nChannels"));
            config.audio->blockAlign = int(a.number("nBlockAlign"));
        } else if (name == u"videomediaprops" && current == Kind::Video) {
            config.video->keyFrameSpacing_100ns = a.number("maxkeyframespacing");
            config.video->quality = int(a.number("quality"));
        } else if (name == u"videoinfoheader" && current == Kind::Video) {
            config.video->frameTime_100ns = a.number("avgtimeperframe");
        } else if (name == u"bitmapinfoheader" && current == Kind::Video) {
            config.video->width = int(a.number("biwidth"));
            config.video->height = int(a.number("biheight"));
            config.video->fourcc = a.text("bicompression").toLatin1();
        }
        if (!a.ok())
            return std::nullopt;
    }
    if (xml.hasError()) {
        fail(error, QStringLiteral("the profile does not parse: ") + xml.errorString());
        return std::nullopt;
    }
    if (!sawProfile || (!config.audio && !config.video)) {
        fail(error, QStringLiteral("the profile describes no stream"));
        return std::nullopt;
    }
    if (config.audio && (config.audio->bitrate <= 0 || config.audio->sampleRate <= 0 ||
                         config.audio->channels <= 0)) {
        fail(error, QStringLiteral("the profile's audio stream is incomplete"));
        return std::nullopt;
    }
    if (config.video &&
        (config.video->bitrate <= 0 || config.video->width <= 0 || config.video->height <= 0 ||
         config.video->frameTime_100ns <= 0 || config.video->fourcc.isEmpty())) {
        fail(error, QStringLiteral("the profile's video stream is incomplete"));
        return std::nullopt;
    }
    // The muxer numbers streams from 1 in the order they join it; the profile's numbers must be
    // those.
    const int streams = (config.audio ? 1 : 0) + (config.video ? 1 : 0);
    const auto numbered = [streams](const auto &stream) {
        return !stream || (stream->streamNumber >= 1 && stream->streamNumber <= streams);
    };
    if (!numbered(config.audio) || !numbered(config.video) ||
        (config.audio && config.video &&
         config.audio->streamNumber == config.video->streamNumber)) {
        fail(error, QStringLiteral("the profile's streams are not numbered from 1"));
        return std::nullopt;
    }
    return config;
}

std::optional<EncoderConfig> ApplyStreamProfile(const QString &programFolder,
                                                const StreamProfileRequest &request,
                                                ProfileFailure *failure) {
    const auto failWith = [failure](bool disk, const QString &detail) {
        if (failure)
            *failure = ProfileFailure{disk, detail};
        return std::nullopt;
    };
    const QByteArray base = baseProfileText(request.profileName);
    if (base.isEmpty())
        return failWith(
            false, QStringLiteral("no stream profile is named \"%1\"").arg(request.profileName));

    const QString path = QDir(programFolder).filePath(request.profileName + QStringLiteral(".prx"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return failWith(false,
                            QStringLiteral("cannot create %1: %2").arg(path, file.errorString()));
        const bool written = file.write(base) == base.size();
        file.close();
        if (!written) {
            QFile::remove(path);
            return failWith(true, QStringLiteral("cannot write %1").arg(path));
        }
    }
    if (!QFile::exists(path))
        return failWith(true, QStringLiteral("%1 is missing after it was written").arg(path));

    QByteArray text;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text = file.readAll();
    }
    QFile::remove(path);
    if (text.size() != base.size())
        return failWith(true, QStringLiteral("cannot read %1 back").arg(path));

    patchProfileText(text, ProfilePatch{request.outputWidth, request.outputHeight,
                                        request.videoKbps, request.audioKbps});
    QString error;
    std::optional<EncoderConfig> config = parseProfileText(text, &error);
    if (!config)
        return failWith(false, error);
    config->profileName = request.profileName;
    config->saveCopy = request.saveCopy;
    // The video stream takes the picture as it is fed in.
    if (config->video) {
        config->video->width = request.inputWidth;
        config->video->height = request.inputHeight;
    }
    return config;
}

VideoEncoding videoEncoding(const QByteArray &fourcc, QString *fallback) {
    if (fallback)
        fallback->clear();
    if (fourcc == "WMV1")
        return {"wmv1", "WMV1"};
    if (fourcc == "WMV2")
        return {"wmv2", "WMV2"};
    if (fourcc == "MP4S")
        return {"mpeg4", "MP4S"};
    if (fallback)
        *fallback = QStringLiteral("no %1 encoder here, encoding as wmv2")
                        .arg(QString::fromLatin1(fourcc).toLower());
    return {"wmv2", "WMV2"};
}

} // namespace zuv
