#pragma once

#include <QObject>
#include <QString>
#include <QtGui/qwindowdefs.h>

#include <gst/gst.h>

#include <memory>

namespace zuv {

// One message of a watched pipeline, as the UI thread receives it.
struct BusEvent {
    enum class Kind {
        // The pipeline's own ASYNC_DONE (after an open or a flushing seek), or a state change
        // asked through the bridge that completed at once.
        Opened,
        // A state change asked through the bridge failed at once; the element's error message,
        // when it sends one, comes separately.
        ChangeFailed,
        Error,
        Warning,
        EndOfStream,
        DurationChanged,
        // An element asked for a plugin that is not installed ("missing-plugin").
        MissingPlugin,
        // The graph's worker reports a request it ran that failed: a state change asked after
        // the open (text: what was asked, "run", "pause"...), or a seek.
        StateRefused,
        SeekRefused,
        // Work the graph handed to its worker is done.
        WorkDone,
    };

    Kind kind = Kind::Error;
    quint64 generation = 0; // the watch the event belongs to
    quint64 serial = 0;     // the watch's serial when the message was posted (see bumpSerial)
    QString text;           // errors and warnings: the GError's message; a missing plugin:
                            // what it is ("H.264 decoder")
    QString details;        // errors and warnings: the debug text; a missing plugin: the
                            // installer's detail string
    QString source;         // the posting element's name
    GQuark domain = 0;      // errors and warnings: the GError's domain and code
    int code = 0;
    bool immediate = false; // Opened: the state change completed at once, no ASYNC_DONE
    bool live = false;      // Opened at once: the pipeline is live (no preroll)
    quint64 request = 0;    // StateRefused, SeekRefused, WorkDone: the graph's number for it
    bool succeeded = false; // WorkDone: what the work returned
};

// Watches one pipeline's bus at a time from a sync handler: answers the video sink's request
// for a window on the posting thread at once, and hands everything else the graph cares about
// to the UI thread as typed events. Watching another pipeline (or detaching) raises the
// generation; an event of an earlier watch that was already on its way is dropped.
class GstBusBridge : public QObject {
    Q_OBJECT
public:
    // Thread-safe handle of one watch; the worker that changes the pipeline's state reports
    // through it. Posting after the watch ended does nothing.
    class Link {
    public:
        void reportStateChange(GstStateChangeReturn result);
        void post(BusEvent event);

    private:
        friend class GstBusBridge;
        struct Shared;
        explicit Link(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
        std::shared_ptr<Shared> m_shared;
    };

    explicit GstBusBridge(QObject *parent = nullptr);
    ~GstBusBridge() override;

    // Installs the sync handler on the pipeline's bus (replacing any other, e.g. that of a unit
    // that built the pipeline). Returns the new generation; 0 when the pipeline has no bus.
    quint64 watch(GstElement *pipeline, WId window);
    // Ends the current watch; its late messages are dropped.
    void detach();
    quint64 generation() const { return m_generation; }
    Link link() const { return Link(m_shared); }

    void setWindow(WId window);
    // Raised before a flushing seek, so that an ASYNC_DONE posted before it can be told apart.
    quint64 bumpSerial();

signals:
    void received(const zuv::BusEvent &event);

private:
    void deliver(const BusEvent &event);

    std::shared_ptr<Link::Shared> m_shared;
    quint64 m_generation = 0;
};

} // namespace zuv
