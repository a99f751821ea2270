#pragma once

#include "platform/filtergraph.h"
#include "platform/gstptr.h"

#include <QElapsedTimer>
#include <QPointer>

#include <gst/gst.h>

#include <memory>

namespace zuv {

// The filter graph on GStreamer: a playbin for automatic rendering, or a pipeline built by hand
// for capture graphs. Bus messages reach the UI thread through a sync handler; messages of a
// pipeline that was since replaced are dropped.
//
// Sinks: ZUVPLAYER_VIDEO_SINK and ZUVPLAYER_AUDIO_SINK force a gst-launch description.
// Otherwise video goes to xvimagesink (ximagesink when XVideo is missing) on X11, waylandsink
// on Wayland, and a clock-synchronised fakesink without a display; audio to autoaudiosink, or a
// clock-synchronised fakesink when no sound output can be opened. An attached, bound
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

    // Waits (without processing events) until the file is prerolled, fails, or openTimeout_ms
    // passes, so that callers can report failure at once.
    bool renderFile(const QString &path, QString *error) override;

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

    double rate() const override { return m_rate; }
    bool setRate(double rate) override;

    void setVideoWindow(WId window) override;
    void refreshVideoWindow() override;
    void setVideoRenderer(VideoRenderer *renderer) override;

    int openTimeout_ms() const { return m_openTimeout_ms; }
    void setOpenTimeout_ms(int timeout_ms) { m_openTimeout_ms = timeout_ms; }

    // --- For hand-built (capture) graphs; behaviour code uses the FilterGraph interface. ---

    // Takes over a pipeline built by hand and opens it as renderFile does (live sources open
    // without waiting for a frame). Replaces the current graph.
    bool adoptPipeline(GstObjectPtr<GstElement> pipeline, QString *error);
    // The sinks this graph would choose, each a new element owned by the caller.
    GstObjectPtr<GstElement> createVideoSink() const;
    GstObjectPtr<GstElement> createAudioSink() const;
    // A bin (with ghost pads) made from the placeholder's binding; null with *error when unbound
    // or when the description does not parse.
    static GstObjectPtr<GstElement> createFilterElement(const FilterPlaceholder &filter,
                                                        QString *error);
    // The current pipeline, borrowed; null when the graph is empty. For inspection only.
    GstElement *pipelineForInspection() const { return m_pipeline.get(); }

private:
    struct BusBridge;

    bool openPipeline(GstObjectPtr<GstElement> pipeline, QString *error);
    void teardown();
    void applyVolume();
    bool changeState(GstState target, GraphState logical, const char *what);
    bool seekPipeline(double rate, qint64 current_100ns, std::optional<qint64> stop_100ns);
    void onBusMessage(quint64 generation, quint64 seekSerial, GstMessage *message);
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

    GstObjectPtr<GstElement> m_pipeline;
    std::shared_ptr<BusBridge> m_bridge;
    quint64 m_generation = 0;

    // Answers position queries while a seek is still settling, as the target it was sent to.
    std::optional<qint64> m_seekTarget_100ns;
    QElapsedTimer m_seekClock;
    std::optional<qint64> m_stop_100ns;
    mutable qint64 m_lastPosition_100ns = 0;
    mutable qint64 m_duration_100ns = 0;
};

} // namespace zuv
