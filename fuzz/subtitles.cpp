// Subtitle files beside a media file: the checks that decide whether one is offered to playback,
// then the subtitle parser that playback hands an accepted file to, run to its end.
#include "playback/subtitles.h"
#include "fuzz/fuzzing.h"
#include "platform/textfile.h"

#include <gst/gst.h>

using namespace zuv;

namespace {

// EOS or an error, within a bound: a file that stalls the parser would stall playback.
void parseToTheEnd(const QString &path) {
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch("filesrc name=src ! subparse ! fakesink", &error);
    if (error) {
        const QString text = QString::fromUtf8(error->message);
        g_error_free(error);
        fuzz::fail("the subtitle parser can be made", text);
    }
    GstElement *source = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    g_object_set(source, "location", path.toUtf8().constData(), nullptr);
    gst_object_unref(source);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *message = gst_bus_timed_pop_filtered(
        bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ended = message != nullptr;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    ZUV_FUZZ_CHECK(ended, path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::setUp();
    static const bool initialised = gst_init_check(nullptr, nullptr, nullptr);
    ZUV_FUZZ_CHECK(initialised);
    const QStringList names = ownSubtitleNames(fuzz::folder() + QStringLiteral("/film.avi"));
    ZUV_FUZZ_CHECK(names.size() == 3);
    const QString path = names.at(qsizetype(size % 3));
    fuzz::writeFile(path.mid(path.lastIndexOf(u'/') + 1), fuzz::bytesOf(data, size));
    if (checkTextFile(path, kSubtitleLimits).isEmpty() && isSubtitleFile(path))
        parseToTheEnd(path);
    return 0;
}
