#include "platform/localpath.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>

#include <gst/gst.h>

#include <sys/stat.h>

namespace zuv {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// Length of the valid UTF-8 sequence at data[i], 0 when it is not one.
int utf8SequenceAt(const QByteArray &data, qsizetype i) {
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(data.at(k)); };
    const unsigned char lead = byte(i);
    int length = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    if (i + length > data.size())
        return 0;
    for (int k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    // Overlong forms, surrogates and code points past U+10FFFF are not valid.
    const QString decoded = QString::fromUtf8(data.constData() + i, length);
    if (decoded.contains(QChar::ReplacementCharacter))
        return 0;
    return length;
}

} // namespace

QString decodeLocalPath(const QByteArray &bytes) {
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = strict(bytes);
    if (!strict.hasError())
        return text;
    text.clear();
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = utf8SequenceAt(bytes, i);
        if (length > 0) {
            text += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        } else {
            text += QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes.at(i))));
            ++i;
        }
    }
    return text;
}

QByteArray encodeLocalPath(const QString &path) {
    QByteArray bytes;
    qsizetype start = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path.at(i).unicode();
        // The second half of a surrogate pair (U+1F4F7 ends in U+DCF7) is text, not a byte.
        const bool paired = i > 0 && path.at(i - 1).isHighSurrogate();
        if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF && !paired) {
            bytes += path.mid(start, i - start).toUtf8();
            bytes += char(unit - kEscapeBase);
            start = i + 1;
        }
    }
    bytes += path.mid(start).toUtf8();
    return bytes;
}

QByteArray fileUriFromPath(const QString &path) {
    QString absolute = path;
    if (!QDir::isAbsolutePath(absolute))
        absolute = QDir::current().filePath(path);
    const QByteArray bytes = encodeLocalPath(QDir::cleanPath(absolute));
    gchar *uri = gst_filename_to_uri(bytes.constData(), nullptr);
    if (!uri)
        return {};
    QByteArray result(uri);
    g_free(uri);
    return result;
}

bool isNonRegularFile(const QString &path) {
    struct stat status = {};
    if (path.isEmpty() || ::stat(encodeLocalPath(path).constData(), &status) != 0)
        return false;
    return !S_ISREG(status.st_mode);
}

bool looksLikeUri(const QString &text) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(text).hasMatch();
}

} // namespace zuv
