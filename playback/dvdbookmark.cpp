/*
 * Turns a navigator state into a small little-endian record and back, and keeps that record as one
 * stream inside a compound file. Saving encodes the state, writes it through nested output objects
 * to a neighbouring ".part" file and then renames that over the target. Loading opens the same
 * layers from the outside in, bounds the stream's size and leaves the judgement of its contents to
 * the decoder. The nested handles are reference-counted objects that release themselves innermost
 * first, so their order of declaration matters.
 */
#include "playback/dvdbookmark.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QLoggingCategory>

// gio names a struct member after Qt's "signals" keyword.
#pragma push_macro("signals")
#undef signals
#include <gsf/gsf.h>
#pragma pop_macro("signals")

#include <cstdio>
#include <memory>

Q_LOGGING_CATEGORY(lcBookmark, "zuv.playback.dvd.bookmark")

namespace zuv {

namespace {

constexpr char kStreamName[] = "BookMark";
// Class identifier of our navigator state object, {5A55562D-4456-4453-5441-544530303031}.
constexpr quint8 kStateClassId[16] = {0x2D, 0x56, 0x55, 0x5A, 0x56, 0x44, 0x53, 0x44,
                                      0x54, 0x41, 0x54, 0x45, 0x30, 0x30, 0x30, 0x31};
constexpr quint32 kStateVersion = 1;
// A device path longer than this is not one we wrote.
constexpr quint32 kMaxDevicePathBytes = 4096;
// Largest record the encoder's layout allows: class identifier 16, four 4-byte numbers 16, the
// 8-byte position, then the path, so 40 + 4096 = 4136 bytes.
constexpr qint64 kMaxStreamBytes = 16 + 4 * 4 + 8 + kMaxDevicePathBytes;

struct GObjectDeleter {
    void operator()(gpointer object) const {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GsfPtr = std::unique_ptr<T, GObjectDeleter>;

// Takes over the error and frees it, so call it once for each error and don't touch the pointer
// afterwards. Null is accepted and gives "unknown error".
QString errorText(GError *error) {
    QString text = QString::fromUtf8(error ? error->message : "unknown error");
    if (error)
        g_error_free(error);
    return text;
}

} // namespace

QByteArray encodeDvdNavigatorState(const DvdNavigatorState &state) {
    QByteArray bytes(reinterpret_cast<const char *>(kStateClassId), sizeof kStateClassId);
    QDataStream out(&bytes, QIODevice::Append);
    // QDataStream writes big-endian unless told otherwise; the decoder sets the same order, and
    // changing one side alone makes old bookmarks unreadable.
    out.setByteOrder(QDataStream::LittleEndian);
    // The length stored is that of the UTF-8 bytes, not of the QString. writeRawData adds no
    // length of its own, so a 10-byte path gives a record of 40 + 10 = 50 bytes.
    const QByteArray device = state.device.toUtf8();
    out << kStateVersion << qint32(state.title) << qint32(state.chapter)
        << qint64(state.position_100ns) << quint32(device.size());
    out.writeRawData(device.constData(), int(device.size()));
    return bytes;
}

std::optional<DvdNavigatorState> decodeDvdNavigatorState(const QByteArray &bytes) {
    if (bytes.size() < qsizetype(sizeof kStateClassId) ||
        bytes.left(sizeof kStateClassId) !=
            QByteArray(reinterpret_cast<const char *>(kStateClassId), sizeof kStateClassId))
        return std::nullopt;
    QDataStream in(bytes.mid(sizeof kStateClassId));
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 version = 0;
    qint32 title = 0;
    qint32 chapter = 0;
    qint64 position = 0;
    quint32 deviceSize = 0;
    in >> version >> title >> chapter >> position >> deviceSize;
    // A record cut short leaves the stream's status at something other than Ok. The path length is
    // tested here, before the buffer is allocated, so a damaged length can't ask for a huge one.
    if (in.status() != QDataStream::Ok || version != kStateVersion || title < 0 || chapter < 0 ||
        position < 0 || deviceSize > kMaxDevicePathBytes)
        return std::nullopt;
    QByteArray device(deviceSize, Qt::Uninitialized);
    // Fewer bytes than announced means the path was cut off. Bytes after the path are not looked
    // at.
    if (in.readRawData(device.data(), int(deviceSize)) != int(deviceSize))
        return std::nullopt;
    return DvdNavigatorState{QString::fromUtf8(device), title, chapter, position};
}

bool saveDvdBookmark(const QString &fileName, const DvdNavigatorState &state) {
    // Written beside the old file and moved over it, so a failed save keeps the old bookmark.
    const QString partName = fileName + QStringLiteral(".part");
    const QByteArray bytes = encodeDvdNavigatorState(state);
    {
        // This block ends before the rename, so the stream, the compound file and the sink are all
        // released by then.
        GError *error = nullptr;
        GsfPtr<GsfOutput> sink(
            gsf_output_stdio_new(QFile::encodeName(partName).constData(), &error));
        if (!sink) {
            qCWarning(lcBookmark) << "cannot create" << partName << errorText(error);
            return false;
        }
        GsfPtr<GsfOutfile> storage(gsf_outfile_msole_new(sink.get()));
        if (!storage) {
            qCWarning(lcBookmark) << "cannot create a compound file in" << partName;
            return false;
        }
        GsfPtr<GsfOutput> stream(gsf_outfile_new_child(storage.get(), kStreamName, FALSE));
        bool written =
            stream && gsf_output_write(stream.get(), size_t(bytes.size()),
                                       reinterpret_cast<const guint8 *>(bytes.constData()));
        // Each close stands before the old result in its condition, so it still runs after a
        // failed write while the failure is kept. The stream must close before the compound file
        // that contains it.
        written = stream && gsf_output_close(stream.get()) && written;
        written = gsf_output_close(GSF_OUTPUT(storage.get())) && written;
        // Closing the compound file closes its sink too.
        if (!gsf_output_is_closed(sink.get()))
            written = gsf_output_close(sink.get()) && written;
        if (!written) {
            qCWarning(lcBookmark) << "cannot write the bookmark to" << partName;
            QFile::remove(partName);
            return false;
        }
    }
    // std::rename replaces an existing target on POSIX systems, where QFile::rename would refuse
    // to.
    if (std::rename(QFile::encodeName(partName).constData(),
                    QFile::encodeName(fileName).constData()) != 0) {
        qCWarning(lcBookmark) << "cannot replace" << fileName;
        QFile::remove(partName);
        return false;
    }
    return true;
}

std::optional<DvdNavigatorState> loadDvdBookmark(const QString &fileName) {
    // Having no bookmark yet is an ordinary case and ends without a warning, unlike the failures
    // below.
    if (!QFile::exists(fileName))
        return std::nullopt;
    GError *error = nullptr;
    GsfPtr<GsfInput> source(gsf_input_stdio_new(QFile::encodeName(fileName).constData(), &error));
    if (!source) {
        qCWarning(lcBookmark) << "cannot open" << fileName << errorText(error);
        return std::nullopt;
    }
    GsfPtr<GsfInfile> storage(gsf_infile_msole_new(source.get(), &error));
    if (!storage) {
        qCWarning(lcBookmark) << fileName << "is not a compound file:" << errorText(error);
        return std::nullopt;
    }
    GsfPtr<GsfInput> stream(gsf_infile_child_by_name(storage.get(), kStreamName));
    if (!stream) {
        qCWarning(lcBookmark) << fileName << "holds no bookmark stream";
        return std::nullopt;
    }
    const gsf_off_t size = gsf_input_size(stream.get());
    // Checked before the buffer is made: an empty stream, or one above 4136 bytes, can't be a
    // record of ours.
    if (size <= 0 || size > kMaxStreamBytes) {
        qCWarning(lcBookmark) << "the bookmark stream has an unexpected size" << qint64(size);
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (!gsf_input_read(stream.get(), size_t(size), reinterpret_cast<guint8 *>(bytes.data()))) {
        qCWarning(lcBookmark) << "cannot read the bookmark stream";
        return std::nullopt;
    }
    auto state = decodeDvdNavigatorState(bytes);
    if (!state)
        qCWarning(lcBookmark) << "the bookmark in" << fileName << "is damaged";
    return state;
}

} // namespace zuv
