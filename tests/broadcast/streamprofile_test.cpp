#include "broadcast/streamprofile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zuv {
namespace {

QByteArray utf16(const QString &text) {
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return out;
}

QString text(const QByteArray &bytes) {
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                              (bytes.size() - 2) / 2);
}

TEST(DetermineProfile, AudioBitrateEdgesAndCodecRows) {
    const struct {
        int codec;
        qint32 kbps;
        const char *name;
    } cases[] = {
        {0, 63, "av_v9_standard_22kbits"},
        {0, 64, "av_v9_standard_64kbits"},
        {0, 127, "av_v9_standard_64kbits"},
        {0, 128, "av_v9_standard_128kbits"},
        {0, 319, "av_v9_standard_128kbits"},
        {0, 320, "av_v9_standard_320kbits"},
        {0, -1, "av_v9_standard_320kbits"},
        {1, 150, "av_v8_standard_128kbits"},
        {2, 0, "av_v7_standard_22kbits"},
        {3, 64, "av_v1_standard_64kbits"},
        {4, 500, "av_v9_screen_320kbits"},
        {5, 150, "v_v9_screen"},
        {5, -7, "v_v9_screen"},
        {6, 22, "a_v9_standard_22kbits"},
        {7, 150, "_128kbits"},
        {-1, 10, "_22kbits"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DetermineProfile(c.codec, c.kbps), QLatin1String(c.name))
            << c.codec << " " << c.kbps;
}

TEST(BaseProfiles, AllTwentyFiveExistAndParse) {
    int count = 0;
    for (int codec = 0; codec <= 6; ++codec)
        for (const qint32 kbps : {22, 64, 128, 320}) {
            const QString name = DetermineProfile(codec, kbps);
            const QByteArray base = baseProfileText(name);
            ASSERT_TRUE(base.startsWith("\xFF\xFE")) << name.toStdString();
            QString error;
            const auto config = parseProfileText(base, &error);
            ASSERT_TRUE(config) << name.toStdString() << ": " << error.toStdString();
            EXPECT_EQ(config->audio.has_value(), codec != 5) << name.toStdString();
            EXPECT_EQ(config->video.has_value(), codec != 6) << name.toStdString();
            // Audio first where there is audio, as the texts number them.
            if (config->audio) {
                EXPECT_EQ(config->audio->streamNumber, 1) << name.toStdString();
            }
            if (config->video) {
                EXPECT_EQ(config->video->streamNumber, codec == 5 ? 1 : 2) << name.toStdString();
            }
            if (codec != 5)
                ++count;
        }
    EXPECT_EQ(count + 1, 25);
    EXPECT_TRUE(baseProfileText(QStringLiteral("_22kbits")).isEmpty());
}

TEST(PatchProfile, SlotsByteForByte) {
    const QString base = QStringLiteral(
        R"(<a bitrate="320032"/><s bitrate="4799000"/><r right="384" bottom="288"/>)"
        R"(<t right="384" bottom="288"/><v dwbitrate="4799000"/><b biwidth="384" biheight="288"/>)");
    const struct {
        ProfilePatch patch;
        QString expected;
    } cases[] = {
        // 320 kbit/s audio, 650 kbit/s video: six digits move the quote in.
        {{384, 288, 650, 320},
         QStringLiteral(
             R"(<a bitrate="320000"/><s bitrate="650000" /><r right="384" bottom="288"/>)"
             R"(<t right="384" bottom="288"/><v dwbitrate="650000" />)"
             R"(<b biwidth="384" biheight="288"/>)")},
        // Five-digit audio, seven-digit video, another size.
        {{640, 480, 1200, 64},
         QStringLiteral(
             R"(<a bitrate="64000" /><s bitrate="1200000"/><r right="640" bottom="480"/>)"
             R"(<t right="640" bottom="480"/><v dwbitrate="1200000"/>)"
             R"(<b biwidth="640" biheight="480"/>)")},
        // 50 kbit/s video and 1000 kbit/s audio do not fit; negatives never reach the text.
        {{160, 120, 50, 1000},
         QStringLiteral(
             R"(<a bitrate="320032"/><s bitrate="4799000"/><r right="160" bottom="120"/>)"
             R"(<t right="160" bottom="120"/><v dwbitrate="4799000"/>)"
             R"(<b biwidth="160" biheight="120"/>)")},
        {{384, 288, -100, -50}, base},
    };
    for (const auto &c : cases) {
        QByteArray bytes = utf16(base);
        const qsizetype size = bytes.size();
        patchProfileText(bytes, c.patch);
        EXPECT_EQ(bytes.size(), size);
        EXPECT_EQ(text(bytes), c.expected);
        EXPECT_EQ(bytes, utf16(c.expected));
    }
}

TEST(PatchProfile, AudioOnlyProfilesHoldNoSlots) {
    for (const qint32 kbps : {22, 64, 128, 320}) {
        const QByteArray base = baseProfileText(DetermineProfile(6, kbps));
        QByteArray patched = base;
        patchProfileText(patched, {640, 480, 1200, 999});
        EXPECT_EQ(patched, base);
    }
}

TEST(ApplyStreamProfile, PatchesParsesRetypesAndLeavesNoFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    StreamProfileRequest request;
    request.saveCopy = true;
    request.inputWidth = 320;
    request.inputHeight = 240;
    request.outputWidth = 640;
    request.outputHeight = 480;
    request.videoKbps = 650;
    request.audioKbps = 320;
    request.profileName = QStringLiteral("av_v8_standard_320kbits");
    ProfileFailure failure;
    const auto config = ApplyStreamProfile(folder.path(), request, &failure);
    ASSERT_TRUE(config) << failure.detail.toStdString();
    EXPECT_TRUE(config->saveCopy);
    ASSERT_TRUE(config->audio && config->video);
    EXPECT_EQ(config->audio->bitrate, 320000);
    EXPECT_EQ(config->audio->sampleRate, 44100);
    EXPECT_EQ(config->audio->channels, 2);
    EXPECT_EQ(config->video->bitrate, 650000);
    EXPECT_EQ(config->video->fourcc, "WMV2");
    EXPECT_EQ(config->video->width, 320); // the input size after re-typing
    EXPECT_EQ(config->video->height, 240);
    EXPECT_EQ(config->video->keyFrameSpacing_100ns, 30000000);
    EXPECT_EQ(config->video->frameTime_100ns, 399999);
    EXPECT_EQ(config->description, QStringLiteral("ZUV Player Standard Audio / Video V8"));
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());

    // A 128 kbit/s profile keeps the bitrate of its base text.
    request.profileName = DetermineProfile(0, 150);
    request.audioKbps = 150;
    const auto standard = ApplyStreamProfile(folder.path(), request, &failure);
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->audio->bitrate, 128040);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

TEST(ParseProfile, StreamsNotNumberedFromOneAreRefused) {
    const QString base = text(baseProfileText(DetermineProfile(1, 150)));
    ASSERT_TRUE(base.contains(QStringLiteral("streamnumber=\"2\"")));
    for (const char *number : {"0", "1", "3"}) {
        QString renumbered = base;
        renumbered.replace(QStringLiteral("streamnumber=\"2\""),
                           QStringLiteral("streamnumber=\"%1\"").arg(QLatin1String(number)));
        QString error;
        EXPECT_FALSE(parseProfileText(utf16(renumbered), &error)) << number;
        EXPECT_TRUE(error.contains(QStringLiteral("numbered"))) << error.toStdString();
    }
}

TEST(ApplyStreamProfile, Failures) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    StreamProfileRequest request;
    request.profileName = DetermineProfile(9, 150);
    ProfileFailure failure;
    EXPECT_FALSE(ApplyStreamProfile(folder.path(), request, &failure));
    EXPECT_FALSE(failure.diskMessage);

    // A folder that cannot take the file.
    request.profileName = DetermineProfile(0, 150);
    EXPECT_FALSE(
        ApplyStreamProfile(folder.filePath(QStringLiteral("missing/deeper")), request, &failure));
    EXPECT_FALSE(failure.diskMessage);
    EXPECT_FALSE(failure.detail.isEmpty());
}

TEST(VideoEncoders, EachFourccHasItsEncoderOrANamedFallback) {
    const struct {
        const char *fourcc;
        const char *codec;
        const char *sentAs;
        bool fallback;
    } cases[] = {
        {"WMV1", "wmv1", "WMV1", false},  {"WMV2", "wmv2", "WMV2", false},
        {"MP4S", "mpeg4", "MP4S", false}, {"WMV3", "wmv2", "WMV2", true},
        {"MSS2", "wmv2", "WMV2", true},
    };
    for (const auto &c : cases) {
        QString note = QStringLiteral("stale");
        const VideoEncoding encoding = videoEncoding(c.fourcc, &note);
        EXPECT_EQ(encoding.codec, c.codec) << c.fourcc;
        EXPECT_EQ(encoding.fourcc, c.sentAs) << c.fourcc;
        EXPECT_EQ(note.contains(QString::fromLatin1(c.fourcc).toLower()), c.fallback) << c.fourcc;
        EXPECT_EQ(note.isEmpty(), !c.fallback) << c.fourcc;
    }
}

} // namespace
} // namespace zuv
