#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGui/qwindowdefs.h>

#include <optional>

namespace zuv {

class FilterPlaceholder;
class VideoRenderer;

// Normal: automatic rendering of files. Capture: graphs built by hand (devices, custom file
// graphs, streams, broadcasts). Dvd: the disc navigator.
enum class GraphMode { Normal, Capture, Dvd };

enum class GraphState { Stopped, Paused, Running };

// The main window's one media graph (FilterGraph1). All calls and signals are on the UI thread.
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
    // frame at rate 1.0. Returns only once the media is open or has failed (bounded wait); on
    // failure the graph is empty and *error (when given) holds the media framework's text.
    virtual bool renderFile(const QString &path, QString *error) = 0;

    // Each returns false when the graph refuses the change. An empty active graph "runs" with
    // nothing to play; an inactive one returns false.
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
    // Absolute current position; the stop position only changes when one is given.
    virtual bool setPositions(qint64 current_100ns, std::optional<qint64> stop_100ns) = 0;
    bool seek(qint64 position_100ns) { return setPositions(position_100ns, std::nullopt); }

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
    // A failure while the graph runs (not those reported by renderFile's result).
    void graphError(const QString &text);

private:
    QList<QPointer<FilterPlaceholder>> m_attached;
};

} // namespace zuv
