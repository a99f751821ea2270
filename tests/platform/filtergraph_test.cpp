#include "platform/filterplaceholder.h"
#include "platform/gstfiltergraph.h"
#include "platform/gstsinkchooser.h"
#include "platform/gststateworker.h"
#include "support/clips.h"
#include "support/graphwait.h"
#include "support/httpserver.h"
#include "support/slowsink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gst/app/gstappsink.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

using namespace zuv;
using zuv::test::adoptAndWait;
using zuv::test::ClipKind;
using zuv::test::makeClip;
using zuv::test::renderAndWait;

namespace {

constexpr qint64 kSecond = 10'000'000;
// One frame of the test clip (10 fps); accurate seeks land on the first frame at or after the
// target, so the reported position may be up to a frame off.
constexpr qint64 kFrame = kSecond / 10;

bool pipelineHasFactory(GstElement *pipeline, const char *factoryName) {
    if (!pipeline)
        return false;
    bool found = false;
    GstIterator *iterator = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(iterator, &item) == GST_ITERATOR_OK) {
        GstElementFactory *factory =
            gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
        found = found || (factory && g_strcmp0(GST_OBJECT_NAME(factory), factoryName) == 0);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(iterator);
    return found;
}

// Counts the turns of the event loop, as a running window's timers see them.
struct Ticker {
    Ticker() {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start(20);
    }
    QTimer timer;
    int ticks = 0;
};

// Holds the streaming thread of a test pipeline in its "gate" while asked to, as a source stuck
// in a device or the network would: the pipeline cannot reach NULL meanwhile.
struct Gate {
    std::atomic<bool> closed{false};
    std::atomic<bool> holding{false};

    static void onHandoff(GstElement *, GstBuffer *, gpointer data) {
        auto *gate = static_cast<Gate *>(data);
        while (gate->closed) {
            gate->holding = true;
            g_usleep(10000);
        }
        gate->holding = false;
    }

    // Opens the gate from another thread after a while, independently of the event loop.
    std::thread openLater(std::chrono::milliseconds after) {
        return std::thread([this, after] {
            std::this_thread::sleep_for(after);
            closed = false;
        });
    }
};

GstObjectPtr<GstElement> gatedPipeline(Gate *gate) {
    GError *error = nullptr;
    auto pipeline = adoptGstObject(gst_parse_launch(
        "audiotestsrc samplesperbuffer=441 ! identity name=gate ! fakesink sync=true", &error));
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return {};
    }
    if (gate) {
        const GstObjectPtr<GstElement> identity(
            gst_bin_get_by_name(GST_BIN(pipeline.get()), "gate"));
        g_signal_connect(identity.get(), "handoff", G_CALLBACK(&Gate::onHandoff), gate);
    }
    return pipeline;
}

// A device that takes `delay_ms` in each state change, and fails the one given.
GstObjectPtr<GstElement> slowSink(const char *name, guint delay_ms,
                                  GstStateChange fails = GstStateChange(0),
                                  bool withError = false) {
    zuv::test::registerSlowSink();
    auto sink = adoptGstObject(gst_element_factory_make("zuvtestsink", name));
    if (sink)
        g_object_set(sink.get(), "delay", delay_ms, "fail-transition", guint(fails), "fail-error",
                     gboolean(withError), nullptr);
    return sink;
}

// A test tone into the sink given.
GstObjectPtr<GstElement> tonePipeline(GstObjectPtr<GstElement> sink) {
    auto pipeline = adoptGstObject(gst_pipeline_new(nullptr));
    auto source = adoptGstObject(gst_element_factory_make("audiotestsrc", nullptr));
    if (!pipeline || !source || !sink)
        return {};
    g_object_set(source.get(), "samplesperbuffer", 441, nullptr);
    gst_bin_add_many(GST_BIN(pipeline.get()), source.get(), sink.get(), nullptr);
    if (!gst_element_link(source.get(), sink.get()))
        return {};
    return pipeline;
}

// The worst lateness of a 10-ms timer, as the window's own timers would feel it.
struct LatenessProbe {
    LatenessProbe() {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] { note(); });
        clock.start();
        timer.start(kInterval_ms);
    }
    void note() { worst_ms = std::max(worst_ms, clock.restart() - kInterval_ms); }
    qint64 worst() {
        note();
        return worst_ms;
    }
    static constexpr qint64 kInterval_ms = 10;
    QTimer timer;
    QElapsedTimer clock;
    qint64 worst_ms = 0;
};

GstState currentState(GstElement *element) {
    GST_OBJECT_LOCK(element);
    const GstState state = GST_STATE(element);
    GST_OBJECT_UNLOCK(element);
    return state;
}

class FilterGraphTest : public ::testing::Test {
protected:
    void SetUp() override { graph.setActive(true); }

    GstFilterGraph graph;
};

TEST_F(FilterGraphTest, RunAdvancesAndSeekWhilePausedLandsOnTarget) {
    QString error;
    ASSERT_TRUE(renderAndWait(graph, clip(ClipKind::VideoWithAudio), &error))
        << error.toStdString();
    EXPECT_EQ(graph.state(), GraphState::Stopped);
    EXPECT_NEAR(graph.duration_100ns(), 10 * kSecond, kFrame);
    EXPECT_EQ(graph.stopPosition_100ns(), graph.duration_100ns());
    EXPECT_DOUBLE_EQ(graph.rate(), 1.0);

    ASSERT_TRUE(graph.run());
    EXPECT_EQ(graph.state(), GraphState::Running);
    EXPECT_TRUE(QTest::qWaitFor([&] { return graph.currentPosition_100ns() > kSecond / 2; }, 5000))
        << graph.currentPosition_100ns();

    ASSERT_TRUE(graph.pause());
    ASSERT_TRUE(graph.seek(5 * kSecond));
    EXPECT_EQ(graph.currentPosition_100ns(), 5 * kSecond); // reported at once, as the target
    QTest::qWait(300);                                     // settles on the decoded frame
    EXPECT_NEAR(graph.currentPosition_100ns(), 5 * kSecond, kFrame);

    // Stop keeps the place; a later run resumes from it.
    ASSERT_TRUE(graph.stop());
    EXPECT_EQ(graph.state(), GraphState::Stopped);
    EXPECT_NEAR(graph.currentPosition_100ns(), 5 * kSecond, kFrame);

    // Out-of-range targets are clamped rather than refused.
    ASSERT_TRUE(graph.seek(-3 * kSecond));
    EXPECT_EQ(graph.currentPosition_100ns(), 0);
}

// The long clips stand in for films whose resume position is kept; they must open quickly,
// report their full length and seek far in.
TEST_F(FilterGraphTest, LongClipsReportTheirLengthAndSeekFar) {
    for (ClipKind kind : {ClipKind::Long20Min, ClipKind::Long40Min}) {
        SCOPED_TRACE(static_cast<int>(kind));
        QString error;
        ASSERT_TRUE(renderAndWait(graph, clip(kind), &error)) << error.toStdString();
        // One frame a second: the last frame may end the stream up to a second late.
        EXPECT_NEAR(graph.duration_100ns(), zuv::test::clipDuration_100ns(kind), kSecond);
        ASSERT_TRUE(graph.seek(12 * 60 * kSecond));
        QTest::qWait(300);
        EXPECT_NEAR(graph.currentPosition_100ns(), 12 * 60 * kSecond, kSecond);
    }
}

TEST_F(FilterGraphTest, CompletionAtTheEndAndAtAStopPosition) {
    QSignalSpy complete(&graph, &FilterGraph::graphComplete);
    QSignalSpy errors(&graph, &FilterGraph::graphError);
    QString error;

    ASSERT_TRUE(renderAndWait(graph, clip(ClipKind::AudioOnly), &error)) << error.toStdString();
    ASSERT_TRUE(graph.seek(4 * kSecond));
    ASSERT_TRUE(graph.run());
    EXPECT_TRUE(complete.wait(5000));
    EXPECT_EQ(complete.count(), 1);

    // Rewind and play again after the end, as the end-of-file handling does.
    ASSERT_TRUE(graph.stop());
    ASSERT_TRUE(graph.seek(0));
    ASSERT_TRUE(graph.run());
    EXPECT_TRUE(QTest::qWaitFor([&] { return graph.currentPosition_100ns() > kSecond / 4; }, 5000));
    EXPECT_EQ(complete.count(), 1);

    // A stop position ends the stream early.
    ASSERT_TRUE(renderAndWait(graph, clip(ClipKind::VideoWithAudio), &error))
        << error.toStdString();
    ASSERT_TRUE(graph.setPositions(2 * kSecond, 3 * kSecond));
    EXPECT_EQ(graph.stopPosition_100ns(), 3 * kSecond);
    ASSERT_TRUE(graph.run());
    EXPECT_TRUE(complete.wait(5000));
    EXPECT_EQ(complete.count(), 2);
    EXPECT_NEAR(graph.currentPosition_100ns(), 3 * kSecond, 2 * kFrame);
    EXPECT_EQ(errors.count(), 0);
}

TEST_F(FilterGraphTest, UnplayableFilesFailWithTheFrameworkText) {
    struct Case {
        const char *what;
        QString path;
    };
    const QList<Case> cases{
        {"missing file", QDir::temp().filePath(QStringLiteral("zuv-no-such-file.mkv"))},
        {"text file", clip(ClipKind::NotMedia)},
        {"missing URI scheme handler", QStringLiteral("zuvnosuchscheme://host/clip.mkv")},
    };
    QSignalSpy errors(&graph, &FilterGraph::graphError);
    QSignalSpy complete(&graph, &FilterGraph::graphComplete);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(renderAndWait(graph, c.path, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(graph.pipeline(), nullptr);
        EXPECT_EQ(graph.currentPosition_100ns(), 0);
        EXPECT_EQ(graph.duration_100ns(), 0);
        EXPECT_FALSE(graph.seek(kSecond));
    }
    // The failures were reported by the results; their late bus messages are not repeated.
    QTest::qWait(200);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(complete.count(), 0);

    // The graph is still usable.
    QString error;
    EXPECT_TRUE(renderAndWait(graph, clip(ClipKind::AudioOnly), &error)) << error.toStdString();
}

TEST_F(FilterGraphTest, InactiveOrEmptyGraph) {
    QString error;
    ASSERT_TRUE(renderAndWait(graph, clip(ClipKind::AudioOnly), &error)) << error.toStdString();
    ASSERT_TRUE(graph.run());

    graph.setActive(false);
    EXPECT_FALSE(graph.isActive());
    EXPECT_EQ(graph.pipeline(), nullptr);
    EXPECT_FALSE(graph.run());
    EXPECT_FALSE(graph.pause());
    EXPECT_FALSE(graph.stop());
    EXPECT_EQ(graph.state(), GraphState::Stopped);
    EXPECT_FALSE(renderAndWait(graph, clip(ClipKind::AudioOnly), &error));
    EXPECT_FALSE(error.isEmpty());

    // Active but empty: running is accepted and plays nothing.
    graph.setActive(true);
    EXPECT_TRUE(graph.run());
    EXPECT_EQ(graph.state(), GraphState::Running);
    EXPECT_EQ(graph.currentPosition_100ns(), 0);
    EXPECT_FALSE(graph.setRate(2.0));
}

TEST_F(FilterGraphTest, ClearKeepsAttachedFiltersAndRenderingUsesThem) {
    std::unique_ptr<FilterPlaceholder> deinterlace(
        FilterPlaceholder::createStandard(QStringLiteral("Deinterlace")));
    std::unique_ptr<FilterPlaceholder> subtitles(
        FilterPlaceholder::createStandard(QStringLiteral("vobsubfilter")));
    ASSERT_TRUE(deinterlace && subtitles);
    ASSERT_FALSE(subtitles->isBound()); // an unbound filter is skipped, not an error
    graph.attachFilter(deinterlace.get());
    graph.attachFilter(subtitles.get());
    graph.attachFilter(deinterlace.get());
    EXPECT_EQ(graph.attachedFilters(),
              (QList<FilterPlaceholder *>{deinterlace.get(), subtitles.get()}));

    QString error;
    const QString path = clip(ClipKind::VideoWithAudio);
    ASSERT_TRUE(renderAndWait(graph, path, &error)) << error.toStdString();
    EXPECT_TRUE(pipelineHasFactory(graph.pipeline(), "deinterlace"));
    ASSERT_TRUE(graph.run());
    EXPECT_TRUE(QTest::qWaitFor([&] { return graph.currentPosition_100ns() > kSecond / 4; }, 5000));

    graph.clearGraph();
    EXPECT_EQ(graph.pipeline(), nullptr);
    EXPECT_EQ(graph.state(), GraphState::Stopped);
    EXPECT_TRUE(graph.isAttached(deinterlace.get()));
    EXPECT_TRUE(graph.isAttached(subtitles.get()));

    graph.detachFilter(deinterlace.get());
    subtitles.reset(); // a destroyed component leaves the graph by itself
    EXPECT_TRUE(graph.attachedFilters().isEmpty());
    ASSERT_TRUE(renderAndWait(graph, path, &error)) << error.toStdString();
    EXPECT_FALSE(pipelineHasFactory(graph.pipeline(), "deinterlace"));

    // A binding that is not a valid element makes rendering fail instead of playing without it.
    FilterPlaceholder broken(QStringLiteral("Deinterlace2"),
                             FilterPlaceholder::Role::VideoTransform);
    broken.bind(QStringLiteral("zuvnosuchelement"));
    graph.attachFilter(&broken);
    EXPECT_FALSE(renderAndWait(graph, path, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(FilterGraphTest, RateTwoPlaysTwiceAsFastAndNewFilesStartAtOne) {
    QString error;
    const QString path = clip(ClipKind::VideoWithAudio);
    ASSERT_TRUE(renderAndWait(graph, path, &error)) << error.toStdString();
    ASSERT_TRUE(graph.run());
    ASSERT_TRUE(QTest::qWaitFor([&] { return graph.currentPosition_100ns() > kSecond / 4; }, 5000));
    ASSERT_TRUE(graph.setRate(2.0));
    EXPECT_DOUBLE_EQ(graph.rate(), 2.0);
    EXPECT_FALSE(graph.setRate(0.0));
    EXPECT_FALSE(graph.setRate(-1.0));
    EXPECT_DOUBLE_EQ(graph.rate(), 2.0);

    QTest::qWait(300); // past the seek that changed the rate
    const qint64 start = graph.currentPosition_100ns();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(1500);
    const double mediaSeconds = double(graph.currentPosition_100ns() - start) / kSecond;
    const double wallSeconds = wall.elapsed() / 1000.0;
    // Positions follow the pipeline clock, so load on the machine does not skew the ratio much.
    EXPECT_GT(mediaSeconds / wallSeconds, 1.6);
    EXPECT_LT(mediaSeconds / wallSeconds, 2.6);

    ASSERT_TRUE(renderAndWait(graph, path, &error)) << error.toStdString();
    EXPECT_DOUBLE_EQ(graph.rate(), 1.0);
}

// The attached audio renderer replaces the sink; its samples show the volume really applied.
TEST_F(FilterGraphTest, VolumeReachesTheAudioRenderer) {
    FilterPlaceholder renderer(QStringLiteral("AudioRender"),
                               FilterPlaceholder::Role::AudioRenderer);
    renderer.bind(QStringLiteral("appsink name=zuvprobe sync=false caps=audio/x-raw,format=F32LE"));
    graph.attachFilter(&renderer);

    const QString path = clip(ClipKind::AudioOnly);
    auto peakAtVolume = [&](int volume) -> double {
        graph.setVolume(volume);
        QString error;
        if (!renderAndWait(graph, path, &error) || !graph.run()) {
            ADD_FAILURE() << error.toStdString();
            return -1;
        }
        const GstObjectPtr<GstElement> sink(
            gst_bin_get_by_name(GST_BIN(graph.pipeline()), "zuvprobe"));
        if (!sink) {
            ADD_FAILURE() << "the attached renderer is not in the graph";
            return -1;
        }
        double peak = 0;
        // Half a second of the tone; the first buffer may start at a zero crossing.
        for (int i = 0; i < 6; ++i) {
            const GstMiniObjectPtr<GstSample> sample(
                gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 2 * GST_SECOND));
            if (!sample) {
                ADD_FAILURE() << "no audio reached the renderer";
                return -1;
            }
            GstMapInfo map;
            GstBuffer *buffer = gst_sample_get_buffer(sample.get());
            if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ))
                continue;
            const auto *samples = reinterpret_cast<const float *>(map.data);
            for (gsize n = 0; n < map.size / sizeof(float); ++n)
                peak = std::max(peak, double(std::fabs(samples[n])));
            gst_buffer_unmap(buffer, &map);
        }
        return peak;
    };

    const double full = peakAtVolume(FilterGraph::MaxVolume);
    EXPECT_NEAR(full, 0.5, 0.05); // the clip's own level
    EXPECT_NEAR(peakAtVolume(2500) / full, 0.25, 0.02);
    EXPECT_LT(peakAtVolume(0), 1e-4);
    EXPECT_EQ(graph.volume(), 0);

    graph.setVolume(12345);
    EXPECT_EQ(graph.volume(), FilterGraph::MaxVolume);
}

// An open's continuation belongs to it alone: whatever replaces or ends the open first drops it.
TEST_F(FilterGraphTest, AnOlderOpensContinuationIsDropped) {
    const QString path = clip(ClipKind::VideoWithAudio);
    struct Case {
        const char *what;
        std::function<void(FilterGraph &, std::unique_ptr<QObject> &)> cut;
    };
    const QList<Case> cases{
        {"a newer open", [&](FilterGraph &g, auto &) { g.renderFile(path, nullptr, {}); }},
        {"a hand-built graph",
         [](FilterGraph &g, auto &) { g.adoptPipeline(gatedPipeline(nullptr), nullptr, {}); }},
        {"clearing", [](FilterGraph &g, auto &) { g.clearGraph(); }},
        {"deactivating",
         [](FilterGraph &g, auto &) {
             g.setActive(false);
             g.setActive(true);
         }},
        {"the context's end", [](FilterGraph &, auto &context) { context.reset(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto context = std::make_unique<QObject>();
        int older = 0;
        graph.renderFile(path, context.get(), [&](const OpenResult &) { ++older; });
        ASSERT_TRUE(graph.isOpening());
        c.cut(graph, context);
        // Whatever came after runs to its end; the older open would have reported by then.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !graph.isOpening(); }, 20000));
        QString error;
        ASSERT_TRUE(renderAndWait(graph, path, &error)) << error.toStdString();
        EXPECT_EQ(older, 0);
    }

    // Refusals come through the continuation too, never from inside the call.
    graph.setActive(false);
    bool refused = false;
    graph.renderFile(path, nullptr, [&](const OpenResult &result) { refused = !result.opened(); });
    EXPECT_FALSE(refused);
    EXPECT_TRUE(QTest::qWaitFor([&] { return refused; }));
}

// The window keeps working while a stream takes its time to answer: the graph reports when the
// server does, and the event loop (which here also runs the server) turns meanwhile.
TEST_F(FilterGraphTest, TheEventLoopTurnsWhileASlowStreamOpens) {
    QFile file(clip(ClipKind::AudioOnly));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    test::HttpServer server;
    ASSERT_TRUE(server.listen());
    server.setPage(QStringLiteral("/slow.ogg"), {200, "audio/ogg", file.readAll(), 2000});

    Ticker ticker;
    std::optional<OpenResult> outcome;
    graph.renderFile(server.url(QStringLiteral("/slow.ogg")), nullptr,
                     [&](const OpenResult &result) { outcome = result; });
    const int ticksAtCall = ticker.ticks;
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
    EXPECT_TRUE(outcome->opened()) << outcome->error.toStdString();
    EXPECT_EQ(ticksAtCall, 0); // the call itself returned at once
    EXPECT_GE(ticker.ticks, 10);
    EXPECT_EQ(server.requestCount(QStringLiteral("/slow.ogg")), 1);
}

// Letting go of a pipeline whose streaming thread is stuck does not hold the window, and the
// next pipeline only starts opening once the previous one has stopped (a device is free again).
TEST_F(FilterGraphTest, TeardownRunsInTheBackgroundAndBeforeTheNextOpen) {
    constexpr auto kStuck = std::chrono::milliseconds(1500);
    Gate gate;
    const auto playStuck = [&]() -> GstObjectPtr<GstElement> {
        QString error;
        if (!adoptAndWait(graph, gatedPipeline(&gate), &error) || !graph.run()) {
            ADD_FAILURE() << error.toStdString();
            return {};
        }
        gate.closed = true;
        if (!QTest::qWaitFor([&] { return gate.holding.load(); }, 5000))
            ADD_FAILURE() << "the streaming thread never reached the gate";
        return GstObjectPtr<GstElement>(
            static_cast<GstElement *>(gst_object_ref(graph.pipeline())));
    };

    const auto stuck = playStuck();
    ASSERT_TRUE(stuck);
    Ticker ticker;
    std::thread opener = gate.openLater(kStuck);
    graph.clearGraph();
    EXPECT_EQ(graph.pipeline(), nullptr);
    const bool stopped =
        QTest::qWaitFor([&] { return currentState(stuck.get()) == GST_STATE_NULL; }, 10000);
    opener.join();
    ASSERT_TRUE(stopped);
    EXPECT_GE(ticker.ticks, 10);

    // Again, with the next open asked for at once.
    const auto previous = playStuck();
    ASSERT_TRUE(previous);
    opener = gate.openLater(kStuck);
    std::optional<GstState> previousAtOpen;
    bool opened = false;
    graph.renderFile(clip(ClipKind::AudioOnly), nullptr, [&](const OpenResult &result) {
        opened = result.opened();
        previousAtOpen = currentState(previous.get());
    });
    const bool reported = QTest::qWaitFor([&] { return previousAtOpen.has_value(); }, 20000);
    opener.join();
    ASSERT_TRUE(reported);
    EXPECT_TRUE(opened);
    EXPECT_EQ(*previousAtOpen, GST_STATE_NULL);
}

// A sink that takes its time to open, run, pause and close, behind a sink that refuses to
// open, holds neither the choice, the open, the run, the pause nor the teardown on the UI thread.
TEST_F(FilterGraphTest, TheUiThreadKeepsTickingWhileASlowSinkIsChosenOpenedRunAndTornDown) {
    constexpr guint kSlow_ms = 300;
    SinkChoice choice;
    choice.candidates.push_back(
        slowSink("refusing", kSlow_ms, GST_STATE_CHANGE_NULL_TO_READY, true));
    choice.candidates.push_back(slowSink("slow", kSlow_ms));
    choice.fallback = adoptGstObject(gst_element_factory_make("fakesink", "fallback"));
    auto chooser = makeSinkChooser(std::move(choice));
    ASSERT_TRUE(chooser);
    const GstObjectPtr<GstElement> held(static_cast<GstElement *>(gst_object_ref(chooser.get())));

    LatenessProbe lateness;
    std::optional<OpenResult> outcome;
    graph.adoptPipeline(tonePipeline(std::move(chooser)), nullptr,
                        [&](const OpenResult &result) { outcome = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
    // The refusing sink's error stayed out of the pipeline.
    ASSERT_TRUE(outcome->opened()) << outcome->error.toStdString();
    const GstObjectPtr<GstElement> chosen = chosenSink(held.get());
    ASSERT_TRUE(chosen);
    EXPECT_STREQ(GST_OBJECT_NAME(chosen.get()), "slow");

    ASSERT_TRUE(graph.run());
    EXPECT_EQ(graph.state(), GraphState::Running);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return currentState(chosen.get()) == GST_STATE_PLAYING; }, 10000));
    ASSERT_TRUE(graph.pause());
    ASSERT_TRUE(graph.seek(kSecond / 2));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return currentState(chosen.get()) == GST_STATE_PAUSED; }, 10000));
    graph.clearGraph();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return currentState(chosen.get()) == GST_STATE_NULL; }, 10000));
    EXPECT_LT(lateness.worst(), 100);
}

// A server that takes the connection and never answers holds the open until its bound and the
// teardown after it, never the UI thread; the next file opens as usual.
TEST_F(FilterGraphTest, TheUiThreadKeepsTickingWhileAStreamWhoseServerNeverAnswersIsOpened) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            held.append(socket); // read nothing, answer nothing
    });
    graph.setOpenTimeout_ms(1500);
    LatenessProbe lateness;
    std::optional<OpenResult> outcome;
    graph.renderFile(QStringLiteral("http://127.0.0.1:%1/never.ogg").arg(silent.serverPort()),
                     nullptr, [&](const OpenResult &result) { outcome = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
    EXPECT_TRUE(outcome->timedOut) << outcome->error.toStdString();
    EXPECT_FALSE(held.isEmpty());
    QString error;
    EXPECT_TRUE(renderAndWait(graph, clip(ClipKind::AudioOnly), &error)) << error.toStdString();
    EXPECT_LT(lateness.worst(), 100);
}

TEST_F(FilterGraphTest, ASinkChooserKeepsTheFirstSinkThatOpensElseItsFallback) {
    const auto settlesForFake = [] {
        GError *error = nullptr;
        auto bin = adoptGstObject(gst_parse_bin_from_description("fakesink", TRUE, &error));
        if (error)
            g_error_free(error);
        if (bin)
            gst_object_set_name(GST_OBJECT(bin.get()), "settles");
        return bin;
    };
    struct Case {
        const char *what;
        std::function<std::vector<GstObjectPtr<GstElement>>()> candidates;
        bool rejectFakeFallback;
        const char *chosen;
    };
    const QList<Case> cases{
        {"the second opens",
         [] {
             std::vector<GstObjectPtr<GstElement>> v;
             v.push_back(slowSink("refusing", 0, GST_STATE_CHANGE_NULL_TO_READY, true));
             v.push_back(slowSink("good", 0));
             return v;
         },
         false, "good"},
        {"none opens",
         [] {
             std::vector<GstObjectPtr<GstElement>> v;
             v.push_back(slowSink("refusing", 0, GST_STATE_CHANGE_NULL_TO_READY, true));
             v.push_back(slowSink("silent", 0, GST_STATE_CHANGE_NULL_TO_READY, false));
             return v;
         },
         false, "fallback"},
        {"one settles for a fakesink of its own",
         [&] {
             std::vector<GstObjectPtr<GstElement>> v;
             v.push_back(settlesForFake());
             return v;
         },
         true, "fallback"},
        {"a fakesink is what was asked for",
         [&] {
             std::vector<GstObjectPtr<GstElement>> v;
             v.push_back(settlesForFake());
             return v;
         },
         false, "settles"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SinkChoice choice;
        choice.candidates = c.candidates();
        choice.rejectFakeFallback = c.rejectFakeFallback;
        choice.fallback = adoptGstObject(gst_element_factory_make("fakesink", "fallback"));
        int fellBack = 0;
        choice.fellBack = [&] { ++fellBack; };
        auto chooser = makeSinkChooser(std::move(choice));
        const GstObjectPtr<GstElement> held(
            static_cast<GstElement *>(gst_object_ref(chooser.get())));
        EXPECT_FALSE(chosenSink(held.get())); // nothing is opened while the graph is built
        QString error;
        ASSERT_TRUE(adoptAndWait(graph, tonePipeline(std::move(chooser)), &error))
            << error.toStdString();
        const GstObjectPtr<GstElement> chosen = chosenSink(held.get());
        ASSERT_TRUE(chosen);
        EXPECT_STREQ(GST_OBJECT_NAME(chosen.get()), c.chosen);
        EXPECT_EQ(fellBack, std::string_view(c.chosen) == "fallback" ? 1 : 0);
        ASSERT_TRUE(graph.run()); // the chosen sink plays
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return currentState(chosen.get()) == GST_STATE_PLAYING; }));
        graph.clearGraph();
    }
}

// run() answers at once; a device that refuses to start is reported through the error signal,
// once, with its own reason when it gives one.
TEST_F(FilterGraphTest, AStateChangeRefusedOnTheWorkerIsReportedOnceThroughTheErrorSignal) {
    struct Case {
        const char *what;
        bool withError;
        const char *text;
    };
    const QList<Case> cases{
        {"without a reason", false, "The media could not be played."},
        {"with the device's reason", true, "The test device refused."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        ASSERT_TRUE(adoptAndWait(
            graph,
            tonePipeline(slowSink("device", 0, GST_STATE_CHANGE_PAUSED_TO_PLAYING, c.withError)),
            &error))
            << error.toStdString();
        QSignalSpy errors(&graph, &FilterGraph::graphError);
        EXPECT_TRUE(graph.run());
        ASSERT_TRUE(errors.wait(5000));
        QTest::qWait(1500); // past the wait for an element's own reason
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.first().first().toString(), QString::fromLatin1(c.text));
        graph.clearGraph();
    }
}

// Work handed to the graph keeps its place behind the state changes asked before it, and its
// answer comes back on the UI thread unless the pipeline went first.
TEST_F(FilterGraphTest, WorkOnThePipelineRunsAfterWhatWasAskedBeforeIt) {
    QString error;
    ASSERT_TRUE(adoptAndWait(graph, tonePipeline(slowSink("slow", 200)), &error))
        << error.toStdString();
    // The state each change asked for (a pause may still be prerolling when the work runs).
    const auto stateIs = [](GstState wanted) {
        return [wanted](GstElement *pipeline) {
            GST_OBJECT_LOCK(pipeline);
            const GstState target = GST_STATE_TARGET(pipeline);
            GST_OBJECT_UNLOCK(pipeline);
            return target == wanted;
        };
    };
    QList<bool> answers;
    bool onUiThread = true;
    const auto note = [&](bool answer) {
        answers.append(answer);
        onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
    };
    ASSERT_TRUE(graph.run());
    ASSERT_TRUE(graph.postToPipeline(stateIs(GST_STATE_PLAYING), nullptr, note));
    ASSERT_TRUE(graph.pause());
    ASSERT_TRUE(graph.postToPipeline(stateIs(GST_STATE_PAUSED), nullptr, note));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 10000));
    EXPECT_EQ(answers, (QList<bool>{true, true}));
    EXPECT_TRUE(onUiThread);

    // A rebuilt graph drops the answer of work for the pipeline before.
    ASSERT_TRUE(graph.postToPipeline(stateIs(GST_STATE_PAUSED), nullptr, note));
    graph.clearGraph();
    EXPECT_FALSE(graph.postToPipeline(stateIs(GST_STATE_PAUSED), nullptr, note)); // empty
    QTest::qWait(500);
    EXPECT_EQ(answers.size(), 2);
}

// Seeks asked faster than the pipeline takes them (a key held down) do not pile up: those still
// waiting give way to the newest.
TEST_F(FilterGraphTest, SeeksWaitingBehindASlowChangeGiveWayToTheNewest) {
    QString error;
    auto pipeline = tonePipeline(slowSink("slow", 300));
    ASSERT_TRUE(pipeline);
    std::atomic<int> seeks{0};
    {
        const GstObjectPtr<GstElement> sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "slow"));
        const GstObjectPtr<GstPad> pad(gst_element_get_static_pad(sink.get(), "sink"));
        gst_pad_add_probe(
            pad.get(), GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
            [](GstPad *, GstPadProbeInfo *info, gpointer data) {
                if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_SEEK)
                    ++*static_cast<std::atomic<int> *>(data);
                return GST_PAD_PROBE_OK;
            },
            &seeks, nullptr);
    }
    ASSERT_TRUE(adoptAndWait(graph, std::move(pipeline), &error)) << error.toStdString();
    ASSERT_TRUE(graph.run()); // the worker is busy with it for a while
    for (int i = 1; i <= 10; ++i)
        ASSERT_TRUE(graph.seek(i * kSecond / 10));
    EXPECT_EQ(graph.currentPosition_100ns(), kSecond);
    EXPECT_TRUE(QTest::qWaitFor([&] { return seeks.load() > 0; }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(seeks.load(), 1);
    EXPECT_GE(graph.currentPosition_100ns(), kSecond);
}

// A stream that says it cannot seek is refused at once, as the end of a stream that cannot
// rewind needs to know; its rate stays.
TEST_F(FilterGraphTest, AStreamThatCannotSeekIsRefusedAtOnce) {
    GError *parseError = nullptr;
    auto pipeline = adoptGstObject(gst_parse_launch(
        "appsrc is-live=true format=time stream-type=stream ! fakesink", &parseError));
    if (parseError)
        g_error_free(parseError);
    ASSERT_TRUE(pipeline);
    QString error;
    ASSERT_TRUE(adoptAndWait(graph, std::move(pipeline), &error)) << error.toStdString();
    ASSERT_TRUE(graph.run());
    EXPECT_FALSE(graph.seek(kSecond));
    EXPECT_FALSE(graph.setRate(2.0));
    EXPECT_DOUBLE_EQ(graph.rate(), 1.0);
}

// The guard the whole suite runs under: a state change asked on the UI thread ends the run.
TEST(EngineThreadGuard, AStateChangeOnTheUiThreadEndsACheckedRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto sink = adoptGstObject(gst_element_factory_make("fakesink", "probe"));
            setElementState(sink.get(), GST_STATE_READY);
        },
        "probe to READY ran on the UI thread");
    // Off the UI thread the same call goes through.
    auto sink = adoptGstObject(gst_element_factory_make("fakesink", nullptr));
    GstStateChangeReturn result = GST_STATE_CHANGE_FAILURE;
    std::thread([&] {
        result = setElementState(sink.get(), GST_STATE_READY);
        setElementState(sink.get(), GST_STATE_NULL);
    }).join();
    EXPECT_EQ(result, GST_STATE_CHANGE_SUCCESS);
}

} // namespace
