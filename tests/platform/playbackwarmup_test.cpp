#include "platform/gstptr.h"
#include "platform/playbackwarmup.h"
#include "support/clips.h"

#include <QDir>
#include <QTemporaryDir>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zuv;

namespace {

bool pluginLoaded(const char *name) {
    GstObjectPtr<GstPlugin> plugin{gst_registry_find_plugin(gst_registry_get(), name)};
    return plugin && gst_plugin_is_loaded(plugin.get());
}

// The file's decoders come in with their plugins, before the graph asks for them.
TEST(PlaybackWarmUp, LoadsThePluginsOfTheFilesDecoders) {
    // Making the clip loads its encoders' plugins, which hold the decoders too: a child makes
    // it, where it is not made yet.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(test::clip(test::ClipKind::VideoWithAudio).isEmpty() ? 1 : 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    gst_init(nullptr, nullptr);
    const QString clip = test::clip(test::ClipKind::VideoWithAudio); // Theora and Vorbis
    ASSERT_FALSE(clip.isEmpty());
    // This process has made neither decoder yet.
    ASSERT_FALSE(pluginLoaded("theora"));
    ASSERT_FALSE(pluginLoaded("vorbis"));
    EXPECT_TRUE(warmUpPlayback(clip));
    EXPECT_TRUE(pluginLoaded("theora"));
    EXPECT_TRUE(pluginLoaded("vorbis"));
    EXPECT_TRUE(pluginLoaded("playback"));
}

// What the player would refuse to open is not touched: a named pipe would hold the warm-up
// until something wrote to it.
TEST(PlaybackWarmUp, LeavesWhatIsNotARegularFile) {
    gst_init(nullptr, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe.mkv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    for (const QString &path : {pipe, dir.path(), dir.filePath(QStringLiteral("missing.mkv")),
                                QStringLiteral("http://127.0.0.1:9/clip.mkv")})
        EXPECT_FALSE(warmUpPlayback(path)) << path.toStdString();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

} // namespace
