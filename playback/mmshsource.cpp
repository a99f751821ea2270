#include "playback/mmshsource.h"

// GIO's headers use "signals" as a name, which Qt defines away: they come first.
#include <gio/gio.h>
#include <gst/base/gstpushsrc.h>
#include <gst/gst.h>

#include "platform/gstptr.h"
#include "playback/mmsh.h"

#include <QLoggingCategory>

#include <mutex>
#include <optional>

Q_LOGGING_CATEGORY(lcMmsh, "zuv.playback.mmsh")

namespace zuv {

namespace {

constexpr gsize kReadSize = 64 * 1024;
// A reason code of $E: this entry ended, a $C with the next one follows.
constexpr quint32 kEndOfEntryMoreFollow = 1;

struct Failure {
    enum class Kind { Connect, NotFound, Protocol, Read, Cancelled };
    Kind kind = Kind::Protocol;
    QString text;
};

std::optional<Failure> fromGError(GError *error, Failure::Kind kind, const QString &context) {
    if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return Failure{Failure::Kind::Cancelled, QString()};
    const bool timedOut = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    return Failure{kind, QStringLiteral("%1: %2").arg(
                             context, timedOut ? QStringLiteral("the server did not answer in time")
                                      : error  ? QString::fromUtf8(error->message)
                                               : QStringLiteral("unknown error"))};
}

Failure protocolFailure(const QString &text) {
    return Failure{Failure::Kind::Protocol, text};
}

// One client run on the element's streaming thread: blocking socket calls, each bounded by the
// time-out and woken by the cancellable when the pipeline flushes or stops.
class Session {
public:
    Session(mmsh::Address address, guint timeout_ms, GCancellable *cancellable)
        : m_address(std::move(address)), m_timeout_ms(timeout_ms), m_cancellable(cancellable),
          m_guid(mmsh::newClientGuid()) {}

    // The describe request gives the streams to ask for; the play request then starts them.
    std::optional<Failure> open() {
        if (auto failure = request(mmsh::describeRequest(m_address, m_guid, m_context++)))
            return failure;
        QByteArray describedHeader;
        mmsh::AsfHeaderInfo described;
        if (auto failure = readHeader(&describedHeader, &described))
            return failure;
        m_connection.reset();
        qCInfo(lcMmsh) << "described" << m_address.host << m_address.port << "streams"
                       << described.streams << "packet size" << described.packetSize;

        if (auto failure =
                request(mmsh::playRequest(m_address, m_guid, m_context++, described.streams)))
            return failure;
        return readHeader(&m_header, &m_info);
    }

    // The server says the stream is a broadcast (a live one, without an end of its own).
    bool isBroadcast() const { return m_info.broadcast || m_broadcastPragma; }

    enum class Step { Buffer, End, Failed };

    // The header first, then one padded data packet per call.
    Step next(QByteArray *out, Failure *failure) {
        if (!m_headerSent) {
            m_headerSent = true;
            *out = m_header;
            return Step::Buffer;
        }
        for (;;) {
            mmsh::Chunk chunk;
            bool closed = false;
            if (auto problem = readChunk(&chunk, &closed)) {
                *failure = *problem;
                return Step::Failed;
            }
            if (closed) {
                qCInfo(lcMmsh) << "the server closed the stream";
                return Step::End;
            }
            switch (chunk.type) {
            case 'D':
                if (chunk.payload.size() > qsizetype(m_info.packetSize)) {
                    *failure = protocolFailure(
                        QStringLiteral("a data packet of %1 bytes exceeds the packet size %2")
                            .arg(chunk.payload.size())
                            .arg(m_info.packetSize));
                    return Step::Failed;
                }
                // Servers may leave out a packet's padding; asfdemux needs whole packets.
                chunk.payload.append(QByteArray(m_info.packetSize - chunk.payload.size(), '\0'));
                *out = std::move(chunk.payload);
                return Step::Buffer;
            case 'E':
                if (chunk.reason == kEndOfEntryMoreFollow)
                    continue; // a $C with the next entry follows
                qCInfo(lcMmsh) << "end of stream, reason" << Qt::hex << chunk.reason;
                return Step::End;
            case 'C':
                // A new ASF header cannot be spliced into a running demuxer: the entry that
                // was playing ends here.
                qCInfo(lcMmsh) << "the server changed to another stream; playback ends";
                return Step::End;
            default:
                continue; // header repeats, metadata, filler, packet pairs, test data
            }
        }
    }

private:
    std::optional<Failure> request(const QByteArray &text) {
        m_reader = mmsh::ChunkReader();
        if (auto failure = connect())
            return failure;
        if (auto failure = send(text))
            return failure;
        return readResponseHead();
    }

    std::optional<Failure> connect() {
        m_connection.reset();
        GObjectPtr<GSocketClient> client(g_socket_client_new());
        // The client counts in whole seconds; later waits use the exact time-out.
        g_socket_client_set_timeout(client.get(), (m_timeout_ms + 999) / 1000);
        GObjectPtr<GSocketConnectable> address(
            g_network_address_new(m_address.host.toUtf8().constData(), m_address.port));
        GError *rawError = nullptr;
        m_connection.reset(
            g_socket_client_connect(client.get(), address.get(), m_cancellable, &rawError));
        const GErrorPtr error(rawError);
        if (!m_connection)
            return fromGError(
                error.get(), Failure::Kind::Connect,
                QStringLiteral("cannot connect to %1:%2").arg(m_address.host).arg(m_address.port));
        g_socket_set_timeout(socket(), 0);
        return std::nullopt;
    }

    GSocket *socket() const { return g_socket_connection_get_socket(m_connection.get()); }

    std::optional<Failure> wait(GIOCondition condition, Failure::Kind kind) {
        GError *rawError = nullptr;
        const gint64 timeout_us = gint64(m_timeout_ms) * 1000;
        if (g_socket_condition_timed_wait(socket(), condition, timeout_us, m_cancellable,
                                          &rawError))
            return std::nullopt;
        const GErrorPtr error(rawError);
        return fromGError(error.get(), kind, QStringLiteral("waiting for the server"));
    }

    std::optional<Failure> send(const QByteArray &bytes) {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            if (auto failure = wait(G_IO_OUT, Failure::Kind::Connect))
                return failure;
            GError *rawError = nullptr;
            const gssize written =
                g_socket_send(socket(), bytes.constData() + sent, gsize(bytes.size() - sent),
                              m_cancellable, &rawError);
            const GErrorPtr error(rawError);
            if (written < 0)
                return fromGError(error.get(), Failure::Kind::Connect,
                                  QStringLiteral("sending the request"));
            sent += written;
        }
        return std::nullopt;
    }

    // Appends what arrives; *closed when the server ended the connection.
    std::optional<Failure> receive(QByteArray *into, bool *closed, Failure::Kind kind) {
        if (auto failure = wait(G_IO_IN, kind))
            return failure;
        m_readBuffer.resize(kReadSize);
        GError *rawError = nullptr;
        const gssize got =
            g_socket_receive(socket(), m_readBuffer.data(), kReadSize, m_cancellable, &rawError);
        const GErrorPtr error(rawError);
        if (got < 0)
            return fromGError(error.get(), kind, QStringLiteral("reading from the server"));
        *closed = got == 0;
        into->append(m_readBuffer.constData(), got);
        return std::nullopt;
    }

    std::optional<Failure> readResponseHead() {
        QByteArray data;
        qsizetype end = -1;
        while ((end = mmsh::responseHeadEnd(data)) < 0) {
            if (data.size() >= 5 && !data.startsWith("HTTP/"))
                return protocolFailure(QStringLiteral("the server does not answer in HTTP"));
            if (data.size() > mmsh::kMaxResponseHead)
                return protocolFailure(QStringLiteral("the server's answer has no end"));
            bool closed = false;
            if (auto failure = receive(&data, &closed, Failure::Kind::Connect))
                return failure;
            if (closed)
                return protocolFailure(QStringLiteral("the server closed the connection "
                                                      "without an answer"));
        }
        const std::optional<mmsh::ResponseHead> head = mmsh::parseResponseHead(data.left(end));
        if (!head)
            return protocolFailure(QStringLiteral("the server's answer is not HTTP"));
        if (head->status == 404)
            return Failure{Failure::Kind::NotFound,
                           QStringLiteral("the server has no stream at %1")
                               .arg(QString::fromLatin1(m_address.target))};
        if (head->status != 200)
            return protocolFailure(QStringLiteral("the server answered %1 %2")
                                       .arg(head->status)
                                       .arg(QString::fromLatin1(head->reason)));
        m_broadcastPragma = false;
        for (const auto &[name, value] : head->headers)
            if (name.compare("Pragma", Qt::CaseInsensitive) == 0 &&
                value.toLower().contains("features=\"broadcast"))
                m_broadcastPragma = true;
        const QByteArray type = head->header("Content-Type");
        QByteArray body = data.mid(end);
        mmsh::BodyFraming framing;
        while ((framing = mmsh::bodyFraming(type, body)) == mmsh::BodyFraming::Undecided) {
            bool closed = false;
            if (auto failure = receive(&body, &closed, Failure::Kind::Connect))
                return failure;
            if (closed)
                return protocolFailure(
                    QStringLiteral("the server closed the connection before its stream began"));
        }
        if (framing != mmsh::BodyFraming::Framed)
            return protocolFailure(
                QStringLiteral("the server offers %1, not a Windows Media stream")
                    .arg(QString::fromLatin1(type)));
        m_reader.append(body);
        return std::nullopt;
    }

    // The next chunk; *closed (and no chunk) when the connection ended between two chunks.
    std::optional<Failure> readChunk(mmsh::Chunk *chunk, bool *closed) {
        for (;;) {
            QString error;
            switch (m_reader.next(chunk, &error)) {
            case mmsh::ChunkReader::Result::Chunk:
                return std::nullopt;
            case mmsh::ChunkReader::Result::Error:
                return protocolFailure(error);
            case mmsh::ChunkReader::Result::NeedMore:
                break;
            }
            QByteArray data;
            if (auto failure = receive(&data, closed, Failure::Kind::Read))
                return failure;
            if (*closed) {
                if (m_reader.buffered() == 0)
                    return std::nullopt;
                return protocolFailure(
                    QStringLiteral("the server closed the connection in the middle of a packet"));
            }
            m_reader.append(data);
        }
    }

    std::optional<Failure> readHeader(QByteArray *header, mmsh::AsfHeaderInfo *info) {
        header->clear();
        std::optional<qint64> length;
        for (;;) {
            mmsh::Chunk chunk;
            bool closed = false;
            if (auto failure = readChunk(&chunk, &closed))
                return failure;
            if (closed)
                return protocolFailure(
                    QStringLiteral("the server closed the connection in the middle of the "
                                   "header"));
            if (chunk.type == 'D' || chunk.type == 'E' || chunk.type == 'C')
                return protocolFailure(QStringLiteral("the server sent $%1 before the header")
                                           .arg(QLatin1Char(chunk.type)));
            if (chunk.type != 'H')
                continue;
            header->append(chunk.payload);
            QString error;
            if (!length && header->size() >= 24 &&
                !(length = mmsh::asfHeaderLength(*header, &error)))
                return protocolFailure(error);
            if (length && header->size() >= *length) {
                header->truncate(*length);
                const std::optional<mmsh::AsfHeaderInfo> parsed =
                    mmsh::parseAsfHeader(*header, &error);
                if (!parsed)
                    return protocolFailure(error);
                if (mmsh::correctObjectCount(header, *parsed))
                    qCInfo(lcMmsh) << "the server's header declares" << parsed->declaredObjects
                                   << "objects and holds" << parsed->objects << "- corrected";
                *info = *parsed;
                return std::nullopt;
            }
        }
    }

    mmsh::Address m_address;
    guint m_timeout_ms;
    GCancellable *m_cancellable;
    QByteArray m_guid;
    quint32 m_context = 1;
    GObjectPtr<GSocketConnection> m_connection;
    mmsh::ChunkReader m_reader;
    QByteArray m_readBuffer;
    QByteArray m_header;
    mmsh::AsfHeaderInfo m_info;
    bool m_broadcastPragma = false;
    bool m_headerSent = false;
};

} // namespace

} // namespace zuv

// --- The element ------------------------------------------------------------------------------

struct ZuvMmshSrc {
    GstPushSrc parent;
    gchar *location; // object lock
    guint timeout_ms;
    gboolean broadcast; // object lock
    GCancellable *cancellable;
    zuv::Session *session; // streaming thread, or start/stop
};

struct ZuvMmshSrcClass {
    GstPushSrcClass parent_class;
};

namespace {

enum { PROP_0, PROP_LOCATION, PROP_TIMEOUT, PROP_BROADCAST };

using zuv::Failure;

void uriHandlerInit(gpointer iface, gpointer data);

} // namespace

G_DEFINE_TYPE_WITH_CODE(ZuvMmshSrc, zuv_mmsh_src, GST_TYPE_PUSH_SRC,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_URI_HANDLER, uriHandlerInit))

namespace {

ZuvMmshSrc *asSource(gpointer object) {
    return reinterpret_cast<ZuvMmshSrc *>(object);
}

bool setLocation(ZuvMmshSrc *src, const gchar *uri, GError **error) {
    QString problem;
    if (uri && !zuv::mmsh::parseAddress(QString::fromUtf8(uri), &problem)) {
        g_set_error(error, GST_URI_ERROR, GST_URI_ERROR_BAD_URI, "%s",
                    problem.toUtf8().constData());
        return false;
    }
    GST_OBJECT_LOCK(src);
    g_free(src->location);
    src->location = g_strdup(uri);
    GST_OBJECT_UNLOCK(src);
    return true;
}

void setProperty(GObject *object, guint id, const GValue *value, GParamSpec *pspec) {
    ZuvMmshSrc *src = asSource(object);
    switch (id) {
    case PROP_LOCATION:
        setLocation(src, g_value_get_string(value), nullptr);
        break;
    case PROP_TIMEOUT:
        GST_OBJECT_LOCK(src);
        src->timeout_ms = g_value_get_uint(value);
        GST_OBJECT_UNLOCK(src);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        break;
    }
}

void getProperty(GObject *object, guint id, GValue *value, GParamSpec *pspec) {
    ZuvMmshSrc *src = asSource(object);
    GST_OBJECT_LOCK(src);
    switch (id) {
    case PROP_LOCATION:
        g_value_set_string(value, src->location);
        break;
    case PROP_TIMEOUT:
        g_value_set_uint(value, src->timeout_ms);
        break;
    case PROP_BROADCAST:
        g_value_set_boolean(value, src->broadcast);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        break;
    }
    GST_OBJECT_UNLOCK(src);
}

void finalize(GObject *object) {
    ZuvMmshSrc *src = asSource(object);
    delete src->session;
    g_free(src->location);
    g_object_unref(src->cancellable);
    G_OBJECT_CLASS(zuv_mmsh_src_parent_class)->finalize(object);
}

gboolean start(GstBaseSrc *base) {
    ZuvMmshSrc *src = asSource(base);
    delete src->session;
    src->session = nullptr;
    GST_OBJECT_LOCK(src);
    const bool haveLocation = src->location != nullptr;
    src->broadcast = FALSE;
    GST_OBJECT_UNLOCK(src);
    if (!haveLocation) {
        GST_ELEMENT_ERROR(src, RESOURCE, NOT_FOUND, ("No stream address was given."), (nullptr));
        return FALSE;
    }
    return TRUE;
}

gboolean stop(GstBaseSrc *base) {
    ZuvMmshSrc *src = asSource(base);
    delete src->session; // closes the connection
    src->session = nullptr;
    return TRUE;
}

gboolean unlock(GstBaseSrc *base) {
    g_cancellable_cancel(asSource(base)->cancellable);
    return TRUE;
}

gboolean unlockStop(GstBaseSrc *base) {
    g_cancellable_reset(asSource(base)->cancellable);
    return TRUE;
}

gboolean isSeekable(GstBaseSrc *) {
    return FALSE;
}

GstFlowReturn reportFailure(ZuvMmshSrc *src, const Failure &failure) {
    if (failure.kind == Failure::Kind::Cancelled)
        return GST_FLOW_FLUSHING;
    qCWarning(lcMmsh) << failure.text;
    const QByteArray text = failure.text.toUtf8();
    switch (failure.kind) {
    case Failure::Kind::NotFound:
        GST_ELEMENT_ERROR(src, RESOURCE, NOT_FOUND, ("%s", text.constData()), (nullptr));
        break;
    case Failure::Kind::Connect:
        GST_ELEMENT_ERROR(src, RESOURCE, OPEN_READ, ("%s", text.constData()), (nullptr));
        break;
    case Failure::Kind::Read:
        GST_ELEMENT_ERROR(src, RESOURCE, READ, ("%s", text.constData()), (nullptr));
        break;
    default:
        GST_ELEMENT_ERROR(src, STREAM, DEMUX, ("%s", text.constData()), (nullptr));
        break;
    }
    return GST_FLOW_ERROR;
}

GstFlowReturn create(GstPushSrc *push, GstBuffer **buffer) {
    ZuvMmshSrc *src = asSource(push);
    if (!src->session) {
        GST_OBJECT_LOCK(src);
        const QString location = QString::fromUtf8(src->location);
        const guint timeout_ms = src->timeout_ms;
        GST_OBJECT_UNLOCK(src);
        QString problem;
        std::optional<zuv::mmsh::Address> address = zuv::mmsh::parseAddress(location, &problem);
        if (!address)
            return reportFailure(src, Failure{Failure::Kind::NotFound, problem});
        src->session = new zuv::Session(std::move(*address), timeout_ms, src->cancellable);
        if (std::optional<Failure> failure = src->session->open()) {
            delete src->session;
            src->session = nullptr;
            return reportFailure(src, *failure);
        }
        GST_OBJECT_LOCK(src);
        src->broadcast = src->session->isBroadcast();
        GST_OBJECT_UNLOCK(src);
    }
    QByteArray bytes;
    Failure failure;
    switch (src->session->next(&bytes, &failure)) {
    case zuv::Session::Step::Buffer:
        *buffer = gst_buffer_new_memdup(bytes.constData(), gsize(bytes.size()));
        return GST_FLOW_OK;
    case zuv::Session::Step::End:
        return GST_FLOW_EOS;
    case zuv::Session::Step::Failed:
        break;
    }
    return reportFailure(src, failure);
}

GstURIType uriType(GType) {
    return GST_URI_SRC;
}

const gchar *const *uriProtocols(GType) {
    static const gchar *const protocols[] = {"mms", "mmsh", nullptr};
    return protocols;
}

gchar *uriGet(GstURIHandler *handler) {
    ZuvMmshSrc *src = asSource(handler);
    GST_OBJECT_LOCK(src);
    gchar *uri = g_strdup(src->location);
    GST_OBJECT_UNLOCK(src);
    return uri;
}

gboolean uriSet(GstURIHandler *handler, const gchar *uri, GError **error) {
    return setLocation(asSource(handler), uri, error);
}

void uriHandlerInit(gpointer iface, gpointer) {
    auto *handler = static_cast<GstURIHandlerInterface *>(iface);
    handler->get_type = uriType;
    handler->get_protocols = uriProtocols;
    handler->get_uri = uriGet;
    handler->set_uri = uriSet;
}

} // namespace

static void zuv_mmsh_src_class_init(ZuvMmshSrcClass *klass) {
    GObjectClass *object = G_OBJECT_CLASS(klass);
    object->set_property = setProperty;
    object->get_property = getProperty;
    object->finalize = finalize;
    const auto flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(object, PROP_LOCATION,
                                    g_param_spec_string("location", "Location",
                                                        "The mms:// or mmsh:// address", nullptr,
                                                        flags));
    g_object_class_install_property(
        object, PROP_TIMEOUT,
        g_param_spec_uint("timeout", "Time-out",
                          "Milliseconds to wait for the server before failing", 1, 3600 * 1000,
                          zuv::kMmshDefaultTimeout_ms, flags));
    g_object_class_install_property(
        object, PROP_BROADCAST,
        g_param_spec_boolean("broadcast", "Broadcast",
                             "The server streams a broadcast (known once connected)", FALSE,
                             GParamFlags(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));

    GstElementClass *element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Windows Media HTTP streaming source",
                                          "Source/Network",
                                          "Plays mms:// and mmsh:// streams as ASF", "ZUV Player");
    GstCaps *caps = gst_caps_new_empty_simple("video/x-ms-asf");
    gst_element_class_add_pad_template(
        element, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);

    GstBaseSrcClass *base = GST_BASE_SRC_CLASS(klass);
    base->start = start;
    base->stop = stop;
    base->unlock = unlock;
    base->unlock_stop = unlockStop;
    base->is_seekable = isSeekable;
    GST_PUSH_SRC_CLASS(klass)->create = create;
}

static void zuv_mmsh_src_init(ZuvMmshSrc *src) {
    src->location = nullptr;
    src->timeout_ms = zuv::kMmshDefaultTimeout_ms;
    src->broadcast = FALSE;
    src->cancellable = g_cancellable_new();
    src->session = nullptr;
    gst_base_src_set_format(GST_BASE_SRC(src), GST_FORMAT_BYTES);
    gst_base_src_set_live(GST_BASE_SRC(src), FALSE);
}

namespace zuv {

bool registerMmshSource() {
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        // Above every other mms:// source, so that ours is the one playbin picks.
        registered = gst_element_register(nullptr, kMmshSourceFactory, GST_RANK_PRIMARY + 1,
                                          zuv_mmsh_src_get_type());
        if (!registered)
            qCWarning(lcMmsh) << "the mms:// source could not be registered";
    });
    return registered;
}

} // namespace zuv
