#pragma once

#include "platform/filtergraph.h"
#include "platform/gstbusbridge.h"
#include "platform/gstptr.h"
#include "platform/gststateworker.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <gst/gst.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace zuv {

// The audio, video and subtitle streams a playbin has found, or -1 for a pipeline that does not
// count them (one built by hand).
int playedStreamCount(GstElement *pipeline);

// The filter graph on GStreamer: a playbin for automatic rendering, or a pipeline built by hand
// for capture graphs. Bus messages reach the UI thread through the bus bridge; messages of a
// pipeline that was since replaced are dropped. Every state change (open, run, pause, stop,
// reopen, teardown) and every seek runs on the graph's state worker, in the order asked, so a
// pipeline reaches NULL before the next one opens and a seek asked after a pause lands after
// it. Calls return at once with what the graph can tell by then (the state asked, a refusal
// of an inactive graph or of a stream that says it cannot seek); a state change that fails on
// the worker is reported through graphError, and a seek that fails there only stops masking
// the position (and takes back its rate).
//
// Sinks: ZUVPLAYER_VIDEO_SINK and ZUVPLAYER_AUDIO_SINK force a gst-launch description.
// Otherwise video goes to xvimagesink (ximagesink when XVideo is missing) on X11, waylandsink
// on Wayland, and a clock-synchronised fakesink without a display; audio to autoaudiosink, or a
// clock-synchronised fakesink when no sound output can be opened. Which of them opens is found
// in the pipeline's first state change, on the worker (see makeSinkChooser). An attached, bound
// AudioRenderer placeholder replaces the audio sink; attached, bound VideoTransform
// placeholders run, in attach order, between the video decoder and the video sink.
class GstFilterGraph final : public FilterGraph {
    Q_OBJECT
public:
    explicit GstFilterGraph(QObject *parent = nullptr);
    ~GstFilterGraph() override;

    GraphMode mode() const override { return m_mode; }
    void setMode(GraphMode mode) override { m_mode = mode; }
    bool isActive() const override { return m_active; }
    void setActive(bool active) override;
    void clearGraph() override;

    void renderFile(const QString &path, QObject *context, OpenDone done) override;
    void adoptPipeline(GstObjectPtr<GstElement> pipeline, QObject *context, OpenDone done,
                       AdoptOptions options = {}) override;
    void reopenPipeline(std::function<void(GstElement *pipeline)> whileReady, QObject *context,
                        OpenDone done) override;
    bool isOpening() const override { return m_open.has_value(); }

    GstElement *pipeline() const override { return m_pipeline.get(); }
    GstObjectPtr<GstElement> createVideoSink() const override;
    GstObjectPtr<GstElement> createAudioSink() const override;
    GstObjectPtr<GstElement> createFilterElement(const FilterPlaceholder &filter,
                                                 QString *error) const override;

    bool run() override;
    bool pause() override;
    bool stop() override;
    GraphState state() const override { return m_state; }

    int volume() const override { return m_volume; }
    void setVolume(int volume) override;

    qint64 currentPosition_100ns() const override;
    qint64 duration_100ns() const override;
    qint64 stopPosition_100ns() const override;
    bool setPositions(qint64 current_100ns, std::optional<qint64> stop_100ns) override;

    bool postToPipeline(PipelineWork work, QObject *context = nullptr,
                        std::function<void(bool succeeded)> done = {}) override;

    double rate() const override { return m_rate; }
    bool setRate(double rate) override;

    void setVideoWindow(WId window) override;
    void refreshVideoWindow() override;
    void setVideoRenderer(VideoRenderer *renderer) override;

    int openTimeout_ms() const { return m_openTimeout_ms; }
    void setOpenTimeout_ms(int timeout_ms) { m_openTimeout_ms = timeout_ms; }

private:
    // The open that has started and not yet reported.
    struct PendingOpen {
        quint64 id = 0;
        QPointer<QObject> context;
        bool hasContext = false;
        OpenDone done;
        bool checkStreams = false; // automatic rendering: a file needs audio or video
        bool awaitPreroll = false; // a completed state change is not the end of it
        quint64 serial = 0;        // the bridge's serial when the state change was asked
        bool changeFailed = false; // waiting a moment for the element's error text
        bool missingPlugin = false;
        std::optional<std::pair<GstState, GraphState>> wanted; // asked for while opening
    };

    void startOpen(GstObjectPtr<GstElement> pipeline, QObject *context, OpenDone done,
                   int timeout_ms, bool checkStreams, bool awaitPreroll);
    PendingOpen &beginPending(QObject *context, OpenDone done);
    void failSoon(QObject *context, OpenDone done, const QString &text);
    void finishOpen(OpenResult result);
    void onOpenDeadline();
    void onRefusalWait();
    void teardown();
    void applyVolume();
    bool changeState(GstState target, GraphState logical, const char *what);
    bool seekPipeline(double rate, qint64 current_100ns, std::optional<qint64> stop_100ns);
    void onBusEvent(const BusEvent &event);
    GstObjectPtr<GstElement> createVideoFilterChain(QString *error) const;
    GstObjectPtr<GstElement> createVideoOutput() const;

    GraphMode m_mode = GraphMode::Normal;
    bool m_active = false;
    GraphState m_state = GraphState::Stopped;
    int m_volume = MaxVolume;
    double m_rate = 1.0;
    WId m_window = 0;
    QPointer<VideoRenderer> m_renderer;
    int m_openTimeout_ms = 8000;

    StateWorker m_worker;
    GstBusBridge m_bridge;
    GstObjectPtr<GstElement> m_pipeline;
    std::optional<PendingOpen> m_open;
    quint64 m_openId = 0;
    QTimer m_openDeadline;

    // State changes handed to the worker are numbered; one that failed without an error of
    // its own (none arrived since it was asked) is reported once the element had time to send
    // one.
    quint64 m_requests = 0;
    quint64 m_errorAtRequest = 0;
    QTimer m_refusalWait;
    QString m_refusedRequest;

    // The continuations of work handed to the worker, by request number.
    struct PendingWork {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void(bool)> done;
    };
    std::map<quint64, PendingWork> m_work;

    // Answers position queries while a seek is still settling, as the target it was sent to.
    std::optional<qint64> m_seekTarget_100ns;
    quint64 m_seekSerial = 0;
    // The serial of the newest seek handed to the worker.
    std::shared_ptr<std::atomic<quint64>> m_latestSeek = std::make_shared<std::atomic<quint64>>(0);
    // The rate before the seek that changed it, taken back when that seek fails.
    std::optional<std::pair<quint64, double>> m_rateBefore;
    QElapsedTimer m_seekClock;
    std::optional<qint64> m_stop_100ns;
    mutable qint64 m_lastPosition_100ns = 0;
    mutable qint64 m_duration_100ns = 0;
};

} // namespace zuv
