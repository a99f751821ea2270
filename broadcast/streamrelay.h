#pragma once

#include "platform/gstptr.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <gst/gst.h>

#include <memory>
#include <optional>

namespace zuv {

class StateWorker;

// A broadcast sent once more, as H.264 and AAC, to a streaming server or an HLS folder.
struct RelaySettings {
    bool enabled = false;
    // rtmp://, rtmps:// or srt:// address, or an absolute folder for HLS.
    QString target;
    // The stream key: a secret, never logged or shown.
    QString key;
    int videoBitrate = 2500000; // bit/s
    int audioBitrate = 128000;  // bit/s
    int keyFrameSeconds = 2;

    bool operator==(const RelaySettings &) const = default;
};

struct RelayTarget {
    enum class Kind { Rtmp, Srt, Hls } kind = Kind::Rtmp;
    // The output's address with the key (RTMP), its SRT URI, or the HLS folder.
    QString location;
    // The address without the key, for the log and the status.
    QString shown;
    // The stream key, wherever it was given; kept out of every line the relay logs.
    QString secret;
    int segmentSeconds = 2; // HLS
};

// Nullopt with *why for a target the relay cannot send to.
std::optional<RelayTarget> parseRelayTarget(const QString &target, const QString &key,
                                            QString *why);

// The relay's encoders: H.264 and AAC factories that this system has, or empty with *why
// naming the missing one.
struct RelayEncoders {
    QByteArray video;
    QByteArray audio;
};
std::optional<RelayEncoders> relayEncoders(QString *why);

// The branches a broadcast graph adds for the relay: raw video from the tee `videoTee` and raw
// sound from `audioTee`, encoded and ending in the appsinks the relay reads. Each crosses to a
// thread of its own through a leaky queue, so a slow relay encoder or server drops the relay's
// frames and never holds back the broadcast.
QByteArray relayVideoBranch(const QByteArray &videoTee, const RelaySettings &settings,
                            const RelayEncoders &encoders, int width, int height, int fps);
QByteArray relayAudioBranch(const QByteArray &audioTee, const RelaySettings &settings,
                            const RelayEncoders &encoders);
inline constexpr char kRelayVideoSink[] = "relayvideo";
inline constexpr char kRelayAudioSink[] = "relayaudio";

// Takes the encoded streams from a broadcast graph's relay sinks and sends them through an output
// pipeline of its own, so that a server that refuses, is not there or goes away only costs the
// relay: its output is torn down and opened again with a growing delay (at most kMaxRetryDelay),
// and the broadcast never sees the error. After each new start the output waits for a key frame.
class StreamRelay : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstRetryDelay_ms = 500;
    static constexpr int kMaxRetryDelay_ms = 4000;

    explicit StreamRelay(RelayTarget target, QObject *parent = nullptr);
    ~StreamRelay() override;

    // Reads the relay sinks of `broadcast` (which must have at least the video one); false with
    // *why when it has none.
    bool attach(GstElement *broadcast, QString *why);
    void start();
    void stop();

    bool isUp() const { return m_up; }
    const RelayTarget &target() const { return m_target; }
    // Outputs opened so far, the first included.
    int attempts() const { return m_attempts; }
    // Why the relay stopped for good (its output cannot be built here); empty while it runs.
    const QString &fatalError() const { return m_fatal; }

signals:
    void upChanged(bool up);
    void logLine(const QString &line);

public:
    struct Feed;
    struct Output;

    // An error of the output numbered `generation` (older ones are ignored).
    void failed(quint64 generation, const QString &why);

private:
    void open();
    void closeOutput();
    void poll();
    void setUp(bool up);
    void log(const QString &line);
    QString redacted(QString text) const;

    RelayTarget m_target;
    std::shared_ptr<Feed> m_feed;
    std::unique_ptr<StateWorker> m_worker;
    std::shared_ptr<Output> m_output;
    quint64 m_generation = 0;
    int m_attempts = 0;
    int m_failures = 0;
    bool m_running = false;
    bool m_up = false;
    bool m_reported = false;
    QString m_fatal;
    bool m_hasVideo = false;
    bool m_hasAudio = false;
    guint64 m_lastBytes = 0;
    int m_quietPolls = 0;
    QTimer m_retry;
    QTimer m_poll;
};

} // namespace zuv
