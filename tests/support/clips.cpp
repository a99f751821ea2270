#include "clips.h"

#include "platform/gstptr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gst/gst.h>
#include <gtest/gtest.h>

namespace zuv::test {

namespace {

constexpr qint64 k100nsPerSecond = 10'000'000;

struct ClipRecipe {
    const char *fileName; // carries a version: change it when the recipe changes
    int seconds;
    // gst-launch description; %1 is replaced by the output file
    const char *pipeline;
};

// One key frame a second keeps accurate seeks cheap; the long clips stay tiny by using a
// 16x16 picture at one frame a second.
ClipRecipe recipeFor(ClipKind kind) {
    switch (kind) {
    case ClipKind::VideoWithAudio:
        return {"video-audio-v1.mkv", 10,
                "videotestsrc num-buffers=100 pattern=smpte"
                " ! video/x-raw,format=I420,width=160,height=120,framerate=10/1"
                " ! theoraenc keyframe-freq=10 keyframe-force=10 ! queue ! matroskamux name=mux"
                " ! filesink location=\"%1\""
                " audiotestsrc num-buffers=100 samplesperbuffer=4410 wave=sine freq=440 volume=0.5"
                " ! audio/x-raw,rate=44100,channels=1 ! audioconvert ! vorbisenc ! queue ! mux."};
    case ClipKind::AudioOnly:
        return {"audio-v1.ogg", 5,
                "audiotestsrc num-buffers=50 samplesperbuffer=4410 wave=sine freq=440 volume=0.5"
                " ! audio/x-raw,rate=44100,channels=1 ! audioconvert ! vorbisenc ! oggmux"
                " ! filesink location=\"%1\""};
    case ClipKind::Long20Min:
        return {"long-20min-v1.mkv", 20 * 60,
                "videotestsrc num-buffers=1200 pattern=ball"
                " ! video/x-raw,format=I420,width=16,height=16,framerate=1/1"
                " ! theoraenc keyframe-freq=10 keyframe-force=10 ! matroskamux"
                " ! filesink location=\"%1\""};
    case ClipKind::Long40Min:
        return {"long-40min-v1.mkv", 40 * 60,
                "videotestsrc num-buffers=2400 pattern=ball"
                " ! video/x-raw,format=I420,width=16,height=16,framerate=1/1"
                " ! theoraenc keyframe-freq=10 keyframe-force=10 ! matroskamux"
                " ! filesink location=\"%1\""};
    case ClipKind::NotMedia:
        return {"not-media-v1.avi", 0, nullptr};
    case ClipKind::Detailed:
        return {"detailed-v1.mkv", 12,
                "videotestsrc num-buffers=300 pattern=zone-plate kx2=20 ky2=20 kt=1"
                " ! video/x-raw,format=I420,width=384,height=288,framerate=25/1"
                " ! theoraenc quality=56 keyframe-freq=25 ! queue ! matroskamux name=mux"
                " ! filesink location=\"%1\""
                " audiotestsrc num-buffers=300 samplesperbuffer=1764 wave=sine freq=440 volume=0.5"
                " ! audio/x-raw,rate=44100,channels=1 ! audioconvert ! vorbisenc ! queue ! mux."};
    case ClipKind::AsfWmv:
        return {"asf-wmv-v3.asf", 3,
                "videotestsrc num-buffers=30 pattern=smpte"
                " ! video/x-raw,format=I420,width=160,height=120,framerate=10/1"
                " ! avenc_wmv2 name=venc gop-size=10 ! queue ! asfmux name=mux packet-size=3200 "
                "preroll=1000"
                " ! filesink location=\"%1\""
                // The WMA encoder crashes on mono input here: the tone is stereo.
                " audiotestsrc num-buffers=129 wave=sine freq=440 volume=0.5"
                " ! audio/x-raw,rate=44100,channels=2 ! audioconvert ! avenc_wmav2 bitrate=64000"
                " ! queue ! mux."};
    }
    return {"unknown", 0, nullptr};
}

QString clipFolder() {
    return QDir(QStringLiteral(ZUV_TEST_BINARY_DIR)).filePath(QStringLiteral("test-clips"));
}

// Video encoders put their output 1000 hours late (room for negative decoding times) and say
// so in their segment; asfmux writes the raw times. An element named "venc" therefore has its
// output rebased to running time, so the muxed times start at zero.
GstPadProbeReturn rebaseToRunningTime(GstPad *, GstPadProbeInfo *info, gpointer data) {
    auto *segment = static_cast<GstSegment *>(data);
    if ((info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) &&
        GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_SEGMENT) {
        GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
        const GstSegment *incoming = nullptr;
        gst_event_parse_segment(event, &incoming);
        gst_segment_copy_into(incoming, segment);
        GstSegment rebased;
        gst_segment_init(&rebased, GST_FORMAT_TIME);
        gst_event_unref(event);
        info->data = gst_event_new_segment(&rebased);
    } else if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBuffer *buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
        const GstClockTime pts =
            gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        const GstClockTime dts =
            gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_DTS(buffer));
        GST_BUFFER_PTS(buffer) = pts;
        GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_IS_VALID(dts) ? dts : pts;
        info->data = buffer;
    }
    return GST_PAD_PROBE_OK;
}

void rebaseEncoderOutput(GstElement *pipeline) {
    const GstObjectPtr<GstElement> encoder(gst_bin_get_by_name(GST_BIN(pipeline), "venc"));
    if (!encoder)
        return;
    const GstObjectPtr<GstPad> pad(gst_element_get_static_pad(encoder.get(), "src"));
    if (pad)
        gst_pad_add_probe(pad.get(),
                          static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                       GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                          rebaseToRunningTime, gst_segment_new(),
                          reinterpret_cast<GDestroyNotify>(gst_segment_free));
}

bool runPipeline(const QString &description, QString *error) {
    GError *rawError = nullptr;
    const auto pipeline =
        adoptGstObject(gst_parse_launch(description.toUtf8().constData(), &rawError));
    const GErrorPtr parseError(rawError);
    if (!pipeline || parseError) {
        *error = parseError ? QString::fromUtf8(parseError->message)
                            : QStringLiteral("could not build the clip pipeline");
        return false;
    }
    rebaseEncoderOutput(pipeline.get());
    const GstObjectPtr<GstBus> bus(gst_element_get_bus(pipeline.get()));
    if (!bus ||
        gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        *error = QStringLiteral("the clip pipeline did not start");
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        return false;
    }
    const GstMiniObjectPtr<GstMessage> message(gst_bus_timed_pop_filtered(
        bus.get(), 120 * GST_SECOND,
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    bool finished = message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS;
    if (!message) {
        *error = QStringLiteral("the clip pipeline did not finish in time");
    } else if (!finished) {
        GError *rawMessageError = nullptr;
        gst_message_parse_error(message.get(), &rawMessageError, nullptr);
        const GErrorPtr messageError(rawMessageError);
        *error = messageError ? QString::fromUtf8(messageError->message)
                              : QStringLiteral("the clip pipeline failed");
    }
    if (gst_element_set_state(pipeline.get(), GST_STATE_NULL) == GST_STATE_CHANGE_FAILURE) {
        *error = QStringLiteral("the clip pipeline did not stop");
        finished = false;
    }
    return finished;
}

bool writeText(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("This is a text file, not a film.\nIt only looks like one by its name.\n") < 0) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

qint64 clipDuration_100ns(ClipKind kind) {
    return recipeFor(kind).seconds * k100nsPerSecond;
}

QString makeClip(ClipKind kind, QString *error) {
    QString problem;
    const ClipRecipe recipe = recipeFor(kind);
    const QString path = QDir(clipFolder()).filePath(QString::fromLatin1(recipe.fileName));
    if (QFileInfo::exists(path))
        return path;
    if (!QDir().mkpath(clipFolder())) {
        problem = QStringLiteral("cannot create %1").arg(clipFolder());
    } else {
        // Made under a private name and renamed, so another test process never sees half a clip.
        const QString partial =
            path + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
        const bool made =
            recipe.pipeline
                ? runPipeline(QString::fromLatin1(recipe.pipeline).arg(partial), &problem)
                : writeText(partial, &problem);
        if (made && !QFile::rename(partial, path) && !QFileInfo::exists(path))
            problem = QStringLiteral("cannot move the clip to %1").arg(path);
        QFile::remove(partial);
    }
    if (problem.isEmpty())
        return path;
    if (error)
        *error = QStringLiteral("%1: %2").arg(QString::fromLatin1(recipe.fileName), problem);
    return {};
}

QString clip(ClipKind kind) {
    QString error;
    const QString path = makeClip(kind, &error);
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    return path;
}

} // namespace zuv::test
