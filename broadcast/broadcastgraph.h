#pragma once

#include "broadcast/streamprofile.h"
#include "broadcast/streamrelay.h"
#include "platform/gstptr.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <mutex>

namespace zuv {

// The muxer's output reaches its receiver on the receiver's thread: the appsink's streaming
// thread only posts. Once the receiver lets go (detach), nothing more is posted, so a pipeline
// that is still being torn down in the background cannot reach a destroyed receiver.
class AsfRelay {
public:
    using Bytes = std::function<void(quint64 generation, const QByteArray &bytes)>;
    using End = std::function<void(quint64 generation)>;

    AsfRelay(QObject *receiver, Bytes bytes, End end)
        : m_receiver(receiver), m_bytes(std::move(bytes)), m_end(std::move(end)) {}
    void post(quint64 generation, QByteArray bytes);
    void postEnd(quint64 generation);
    void detach();

private:
    std::mutex m_mutex;
    QObject *m_receiver;
    Bytes m_bytes;
    End m_end;
};

struct BroadcastGraphOptions {
    EncoderConfig config;
    int fps = 25;
    QString copyPath; // empty: no copy
    std::shared_ptr<AsfRelay> relay;
    quint64 generation = 0;
    // Local preview of a file broadcast; null: none.
    GstObjectPtr<GstElement> previewVideoSink;
    GstObjectPtr<GstElement> previewAudioSink;
    // When set, the encoder inputs are split once more for the relay (see StreamRelay), with
    // these encoders.
    std::optional<RelaySettings> streamRelay;
    RelayEncoders relayEncoders;
};

// The packet size of the stream; one $D packet each.
inline constexpr unsigned kBroadcastPacketSize = 3200;
// The WMA2 encoder takes no less than this; the 22 kbit/s profiles are sent at it.
inline constexpr int kMinimumWma2Bitrate = 24000;

// A file decoded, re-encoded with the profile and muxed into ASF; its decoded picture and sound
// also go to the preview sinks. A file that lacks a stream the profile needs fails with an error.
GstObjectPtr<GstElement> buildFileBroadcast(const QString &uri, BroadcastGraphOptions options,
                                            QString *error);
// The desktop's picture, from the source `screen` describes, and, when the profile has audio,
// `audioSource`'s sound.
GstObjectPtr<GstElement> buildDesktopBroadcast(const QByteArray &screen,
                                               GstObjectPtr<GstElement> audioSource,
                                               BroadcastGraphOptions options, QString *error);
// The X server's screen at the broadcast frame rate.
QByteArray x11ScreenSource(int fps);
// The PipeWire node a screen cast portal shared, reached through the connection it handed over.
QByteArray pipewireScreenSource(int fd, quint32 node, int fps);

// The parts of a live TV broadcast: the card's picture (in `captureCaps` when not empty), through
// the deinterlacer when there is one, to the encoder and to the preview sink; the audio capture
// device's sound to the encoder.
struct TvBroadcastElements {
    GstObjectPtr<GstElement> videoSource;
    QByteArray captureCaps;
    GstObjectPtr<GstElement> deinterlacer; // null: none
    GstObjectPtr<GstElement> previewSink;  // null: no preview
    GstObjectPtr<GstElement> audioSource;  // null: none (only a profile without audio)
};
// Which of the connections were made; a missing one leaves that part of the graph idle.
struct TvBroadcastLinks {
    bool preview = false;
    bool capture = false;
    bool audio = false;
};
// Null with *error when an element cannot be made or join the graph; links that fail are only
// reported in *links.
GstObjectPtr<GstElement> buildTvBroadcast(TvBroadcastElements elements,
                                          BroadcastGraphOptions options, TvBroadcastLinks *links,
                                          QString *error);

// The encoders' settings, as the pipelines use them.
QByteArray videoEncoderDescription(const VideoStreamConfig &video, int fps);
QByteArray audioEncoderDescription(const AudioStreamConfig &audio);

} // namespace zuv
