#include "model/program.h"
#include "platform/gstfiltergraph.h"
#include "platform/gstpipelines.h"
#include "support/app_fixture.h"
#include "support/graphwait.h"
#include "support/logcapture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gst/pbutils/pbutils.h>
#include <gtest/gtest.h>

namespace zuv {
namespace {

using test::LogCapture;
using test::waitFor;

// GStreamer's installer helper as a desktop would have it (PackageKit's), standing in as a
// script that takes its time, keeps the arguments it was given and finds nothing.
class MissingPluginsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QFile script(helper());
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nsleep 1\nprintf '%s\\n' \"$@\" >> \"$0.asked\"\nexit 1\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_previousHelper = qgetenv("GST_INSTALL_PLUGINS_HELPER");
        qputenv("GST_INSTALL_PLUGINS_HELPER", QFile::encodeName(helper()));
    }
    void TearDown() override { qputenv("GST_INSTALL_PLUGINS_HELPER", m_previousHelper); }

    QString helper() const { return folder.filePath(QStringLiteral("installer")); }
    QString asked() const {
        QFile file(helper() + QStringLiteral(".asked"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool installerEnded(const LogCapture &log) const {
        return !log.lineWith({QStringLiteral("plugins: the installer ended")}).isEmpty();
    }

    QTemporaryDir folder;
    QByteArray m_previousHelper;
};

// A description that names an element nobody has says which one, and the desktop's installer is
// asked for it in the background, once.
TEST_F(MissingPluginsTest, AMissingElementIsNamedAndAskedForWithoutWaiting) {
    // The installer names the asking program by the entry the application declares.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopEntryId));
    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    QString error;
    EXPECT_FALSE(parseBin(QStringLiteral("videoconvert ! zuvnosuchconverter"), &error));
    EXPECT_LT(clock.elapsed(), 800); // the installer takes a second; nothing waits for it
    EXPECT_EQ(error,
              QStringLiteral("the GStreamer element \"zuvnosuchconverter\" is not installed"));
    ASSERT_TRUE(waitFor([&] { return installerEnded(log); }, 10000));
    EXPECT_TRUE(asked().contains(QStringLiteral("--desktop-id=org.marlowen.ZUVPlayer.desktop")));
    EXPECT_TRUE(asked().contains(QStringLiteral("|element-zuvnosuchconverter\n")))
        << asked().toStdString();

    // Asked once a run: the same element again names it, and asks nobody.
    QFile::remove(helper() + QStringLiteral(".asked"));
    EXPECT_FALSE(parseLaunch("fakesrc ! zuvnosuchconverter ! fakesink", &error));
    EXPECT_EQ(error,
              QStringLiteral("the GStreamer element \"zuvnosuchconverter\" is not installed"));
    QTest::qWait(1500);
    EXPECT_TRUE(asked().isEmpty());
}

// A decoder that an open finds missing (the "missing-plugin" message an element posts) is
// named in the log and asked for; without an installer the graph goes on all the same.
TEST_F(MissingPluginsTest, AMissingDecoderIsAskedForAndWithoutAnInstallerNothingWaits) {
    for (const bool installer : {true, false}) {
        SCOPED_TRACE(installer ? "installer" : "no installer");
        if (!installer)
            qputenv("GST_INSTALL_PLUGINS_HELPER", "/nonexistent/zuv-installer");
        const QByteArray media = installer ? "video/x-zuv-first" : "video/x-zuv-second";
        LogCapture log;
        GstFilterGraph graph;
        graph.setActive(true);
        QString error;
        auto pipeline = parseLaunch("fakesrc num-buffers=1 ! fakesink", &error);
        ASSERT_TRUE(pipeline) << error.toStdString();
        ASSERT_TRUE(test::adoptAndWait(graph, std::move(pipeline), &error)) << error.toStdString();
        GstMiniObjectPtr<GstCaps> caps(gst_caps_new_empty_simple(media.constData()));
        gst_element_post_message(graph.pipeline(),
                                 gst_missing_decoder_message_new(graph.pipeline(), caps.get()));
        EXPECT_TRUE(waitFor([&] {
            return !log.lineWith(
                           {QStringLiteral("a plugin is missing"), QString::fromLatin1(media)})
                        .isEmpty();
        }));
        if (installer) {
            ASSERT_TRUE(waitFor([&] { return installerEnded(log); }, 10000));
            EXPECT_TRUE(asked().contains(QStringLiteral("|decoder-") + QString::fromLatin1(media)))
                << asked().toStdString();
        } else {
            EXPECT_TRUE(waitFor([&] {
                return !log.lineWith(
                               {QStringLiteral("not asked"), QStringLiteral("helper-missing")})
                            .isEmpty();
            })) << log.lines().join(QLatin1Char('\n')).toStdString();
        }
    }
}

} // namespace
} // namespace zuv
