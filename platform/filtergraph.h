#pragma once

#include "platform/gstptr.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGui/qwindowdefs.h>

#include <functional>
#include <optional>

namespace zuv {

class FilterPlaceholder;
class VideoRenderer;

// Normal: automatic rendering of files. Capture: graphs built by hand (devices, custom file
// graphs, streams, broadcasts). Dvd: the disc navigator.
enum class GraphMode { Normal, Capture, Dvd };

enum class GraphState { Stopped, Paused, Running };

// How an open ended.
struct OpenResult {
    QString error;     // empty: open, stopped on the first frame
    GQuark domain = 0; // the failure's GError domain and code; 0 when it had none
    int code = 0;      // (a refusal, a time-out)
    bool timedOut = false;
    // An element asked for a plugin that is not installed while the media opened (the media
    // may still have opened without that stream).
    bool missingPlugin = false;
    QString source;  // the name of the element that failed, when one did
    QString details; // the failure's debug text, when it had one
    // The pipeline is live: it opened without a first frame, and a live source may only show
    // its streams once it runs.
    bool live = false;

    bool opened() const { return error.isEmpty(); }
};

// How a hand-built pipeline opens.
struct AdoptOptions {
    int openTimeout_ms = 0; // 0: the graph's own bound
    // Its sinks come later (from a demuxer's or navigator's pads): only its preroll says it
    // opened, even when the state change completed at once.
    bool awaitPreroll = false;
};

// Work on the pipeline that must keep its place among the graph's state changes and seeks (a
// frame step after a pause, a disc navigator's own seeks); it returns whether it succeeded.
using PipelineWork = std::function<bool(GstElement *pipeline)>;

// Called once on the UI thread with the outcome of an open, unless a newer open, clearGraph,
// deactivation, the graph's destruction or the context's destruction came first.
using OpenDone = std::function<void(const OpenResult &result)>;

// The main window's one media graph (FilterGraph1). All calls, signals and continuations are on
// the UI thread, and none waits for the media: opens report through a continuation, state
// changes and seeks run on the graph's own thread in the order asked, and pipelines are let go
// in the background.
//
// Units: positions in 100-ns units; volume linear in amplitude, 0 (silent) to MaxVolume (full,
// the source's own level), so 5000 halves the amplitude.
class FilterGraph : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxVolume = 10000;

    explicit FilterGraph(QObject *parent = nullptr);
    ~FilterGraph() override;

    // The mode decides how the next graph is built; changing it leaves the current graph alone.
    virtual GraphMode mode() const = 0;
    virtual void setMode(GraphMode mode) = 0;

    // Deactivating tears the graph down (attached filters stay attached). An inactive graph
    // renders nothing and does not run.
    virtual bool isActive() const = 0;
    virtual void setActive(bool active) = 0;

    // Stops and removes everything rendering added; attached filters stay attached.
    virtual void clearGraph() = 0;

    // Replaces the graph by one that plays the file (a path or a URI), left stopped on its first
    // frame at rate 1.0, and returns at once. `done` follows when the media is open or has failed
    // (within a bounded time); on failure the graph is empty and the result holds the media
    // framework's text. A file with neither audio nor video fails.
    virtual void renderFile(const QString &path, QObject *context, OpenDone done) = 0;
    // Takes over a pipeline built by hand and opens it as renderFile does (a live source opens
    // without waiting for a frame).
    virtual void adoptPipeline(GstObjectPtr<GstElement> pipeline, QObject *context, OpenDone done,
                               AdoptOptions options = {}) = 0;
    // Takes the open pipeline to READY, lets `whileReady` change it there (on another thread),
    // and opens it again as adoptPipeline does. Fails when the graph is empty or still opening.
    virtual void reopenPipeline(std::function<void(GstElement *pipeline)> whileReady,
                                QObject *context, OpenDone done) = 0;
    // An open (or reopen) has started and not yet reported.
    virtual bool isOpening() const = 0;

    // The current pipeline, borrowed (also while it opens); null when the graph is empty.
    virtual GstElement *pipeline() const = 0;
    // The sinks this graph would choose, each a new element owned by the caller.
    virtual GstObjectPtr<GstElement> createVideoSink() const = 0;
    virtual GstObjectPtr<GstElement> createAudioSink() const = 0;
    // A bin (with ghost pads) made from the placeholder's binding; null with *error when unbound
    // or when the description does not parse.
    virtual GstObjectPtr<GstElement> createFilterElement(const FilterPlaceholder &filter,
                                                         QString *error) const = 0;

    // Each returns false when the graph refuses the change. An empty active graph "runs" with
    // nothing to play; an inactive one returns false. While the graph opens, the state asked for
    // is taken up once it has opened. The change itself happens later, off the UI thread; when
    // the media refuses it there, stateRefused and graphError follow.
    virtual bool run() = 0;
    virtual bool pause() = 0;
    // Stops at the current position (a later run resumes there); the graph stays open.
    virtual bool stop() = 0;
    virtual GraphState state() const = 0;

    // Kept across rebuilds; clamped to 0..MaxVolume.
    virtual int volume() const = 0;
    virtual void setVolume(int volume) = 0;

    // 0 when the graph cannot tell (empty, live, not yet known).
    virtual qint64 currentPosition_100ns() const = 0;
    virtual qint64 duration_100ns() const = 0;
    // The stop set by setPositions, else the duration.
    virtual qint64 stopPosition_100ns() const = 0;
    // Absolute current position; the stop position only changes when one is given. False when
    // the graph is empty or opening, or the stream says it cannot seek.
    virtual bool setPositions(qint64 current_100ns, std::optional<qint64> stop_100ns) = 0;
    bool seek(qint64 position_100ns) { return setPositions(position_100ns, std::nullopt); }

    // Hands `work` to the thread that changes the pipeline's state, behind everything asked
    // before it; the pipeline is borrowed for the call. False, and nothing runs, when the graph
    // is empty or opening. `done` follows on the UI thread with what `work` returned, unless the
    // pipeline was replaced or the context destroyed first.
    virtual bool postToPipeline(PipelineWork work, QObject *context = nullptr,
                                std::function<void(bool succeeded)> done = {}) = 0;

    virtual double rate() const = 0;
    // Rates above 0; each new rendering starts at 1.0.
    virtual bool setRate(double rate) = 0;

    // The native window the video is drawn into; 0 lets the video sink choose.
    virtual void setVideoWindow(WId window) = 0;
    // Redraws the last frame, e.g. after the window was resized or uncovered.
    virtual void refreshVideoWindow() = 0;
    // The renderer whose filters the next graph's video passes through; null for none.
    virtual void setVideoRenderer(VideoRenderer *renderer) { (void)renderer; }

    // Filter placeholders that take part in the graphs this graph builds, in attach order.
    // Attaching a filter twice keeps one entry; a destroyed filter drops out by itself.
    void attachFilter(FilterPlaceholder *filter);
    void detachFilter(FilterPlaceholder *filter);
    bool isAttached(const FilterPlaceholder *filter) const;
    QList<FilterPlaceholder *> attachedFilters() const;

signals:
    // All streams reached their end.
    void graphComplete();
    // A failure while the graph runs (not those reported to an open's continuation); source is
    // the name of the element that posted it.
    void graphError(const QString &text, const QString &source);
    // A run, pause or stop that had been accepted failed in the media (a device that does not
    // start); graphError gives the reason.
    void stateRefused(zuv::GraphState asked);

private:
    QList<QPointer<FilterPlaceholder>> m_attached;
};

} // namespace zuv
