#include "platform/gstbusbridge.h"

#include "platform/gstpipelines.h"
#include "platform/gstptr.h"

#include <gst/pbutils/missing-plugins.h>

#include <atomic>
#include <mutex>

namespace zuv {

// Shared between the UI thread and GStreamer's threads for one watch. `target` is cleared under
// the lock when the watch ends, so nothing is posted to a bridge that moved on or died.
struct GstBusBridge::Link::Shared {
    std::mutex mutex;
    GstBusBridge *target = nullptr;
    quint64 generation = 0;
    WId window = 0;
    const GstElement *watched = nullptr; // compared with message sources, never dereferenced
    std::atomic<quint64> serial{0};

    // A sync handler that drops a message owns it: without the unref every message, and with it
    // the element that posted it (the whole pipeline and its bus), would stay alive.
    static GstBusSyncReply onSyncMessage(GstBus *, GstMessage *message, gpointer data) {
        const GstBusSyncReply reply =
            (*static_cast<std::shared_ptr<Shared> *>(data))->handle(message);
        if (reply == GST_BUS_DROP)
            gst_message_unref(message);
        return reply;
    }
    static void release(gpointer data) { delete static_cast<std::shared_ptr<Shared> *>(data); }

    void post(BusEvent event) {
        std::lock_guard lock(mutex);
        if (!target)
            return;
        GstBusBridge *bridge = target;
        event.generation = generation;
        event.serial = serial.load();
        QMetaObject::invokeMethod(
            bridge, [bridge, event] { bridge->deliver(event); }, Qt::QueuedConnection);
    }

    GstBusSyncReply handle(GstMessage *message) {
        // The sink asks from its streaming thread and needs the answer before it goes on.
        {
            std::lock_guard lock(mutex);
            if (answerWindowRequest(message, window))
                return GST_BUS_DROP;
        }
        BusEvent event;
        event.source = QString::fromUtf8(GST_MESSAGE_SRC_NAME(message));
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR:
        case GST_MESSAGE_WARNING: {
            GError *rawError = nullptr;
            gchar *rawDebug = nullptr;
            const bool error = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
            if (error)
                gst_message_parse_error(message, &rawError, &rawDebug);
            else
                gst_message_parse_warning(message, &rawError, &rawDebug);
            const GErrorPtr parsed(rawError);
            const GCharPtr debug(rawDebug);
            event.kind = error ? BusEvent::Kind::Error : BusEvent::Kind::Warning;
            event.text = parsed ? QString::fromUtf8(parsed->message) : QString();
            if (event.text.isEmpty())
                event.text = QStringLiteral("unknown error");
            event.details = debug ? QString::fromUtf8(debug.get()) : QString();
            event.domain = parsed ? parsed->domain : 0;
            event.code = parsed ? parsed->code : 0;
            break;
        }
        case GST_MESSAGE_ASYNC_DONE:
            // A child's completion says nothing about the whole.
            if (GST_MESSAGE_SRC(message) != GST_OBJECT_CAST(const_cast<GstElement *>(watched)))
                return GST_BUS_DROP;
            event.kind = BusEvent::Kind::Opened;
            break;
        case GST_MESSAGE_EOS:
            event.kind = BusEvent::Kind::EndOfStream;
            break;
        case GST_MESSAGE_DURATION_CHANGED:
            event.kind = BusEvent::Kind::DurationChanged;
            break;
        case GST_MESSAGE_ELEMENT: {
            const GstStructure *structure = gst_message_get_structure(message);
            if (!structure || !gst_structure_has_name(structure, "missing-plugin"))
                return GST_BUS_DROP;
            event.kind = BusEvent::Kind::MissingPlugin;
            const GCharPtr description(gst_missing_plugin_message_get_description(message));
            const GCharPtr detail(gst_missing_plugin_message_get_installer_detail(message));
            event.text = QString::fromUtf8(description ? description.get() : "");
            event.details = QString::fromUtf8(detail ? detail.get() : "");
            break;
        }
        default:
            return GST_BUS_DROP;
        }
        post(std::move(event));
        return GST_BUS_DROP;
    }
};

void GstBusBridge::Link::reportStateChange(GstStateChangeReturn result) {
    BusEvent event;
    if (result == GST_STATE_CHANGE_FAILURE)
        event.kind = BusEvent::Kind::ChangeFailed;
    else if (result == GST_STATE_CHANGE_ASYNC)
        return; // the pipeline's ASYNC_DONE tells
    else
        event.kind = BusEvent::Kind::Opened;
    event.immediate = true;
    event.live = result == GST_STATE_CHANGE_NO_PREROLL;
    post(std::move(event));
}

void GstBusBridge::Link::post(BusEvent event) {
    if (m_shared)
        m_shared->post(std::move(event));
}

GstBusBridge::GstBusBridge(QObject *parent) : QObject(parent) {}

GstBusBridge::~GstBusBridge() {
    detach();
}

quint64 GstBusBridge::watch(GstElement *pipeline, WId window) {
    detach();
    const GstObjectPtr<GstBus> bus(pipeline ? gst_element_get_bus(pipeline) : nullptr);
    if (!bus)
        return 0;
    auto shared = std::make_shared<Link::Shared>();
    shared->target = this;
    shared->generation = m_generation;
    shared->window = window;
    shared->watched = pipeline;
    gst_bus_set_sync_handler(bus.get(), &Link::Shared::onSyncMessage,
                             new std::shared_ptr<Link::Shared>(shared), &Link::Shared::release);
    m_shared = std::move(shared);
    return m_generation;
}

void GstBusBridge::detach() {
    ++m_generation;
    if (!m_shared)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->target = nullptr;
        m_shared->window = 0;
    }
    m_shared.reset();
}

void GstBusBridge::setWindow(WId window) {
    if (!m_shared)
        return;
    std::lock_guard lock(m_shared->mutex);
    m_shared->window = window;
}

quint64 GstBusBridge::bumpSerial() {
    return m_shared ? m_shared->serial.fetch_add(1) + 1 : 0;
}

void GstBusBridge::deliver(const BusEvent &event) {
    if (event.generation != m_generation || !m_shared)
        return;
    emit received(event);
}

} // namespace zuv
