/*
 * Runs analogue TV end to end on the simulated card: start-up steps, renderer and deinterlacer
 * choice, failures, sound, the restored device choice and the flow of frames. Tests choose a
 * device, change settings, call Capture1Click() and wait until the graph runs or a box appears.
 * They then compare the status texts, log lines and layout signals that TvCore has collected, look
 * into the GStreamer pipeline and ask the card what it was left set to. The card is shared by the
 * whole process and outlives each core, so tests that depend on its routing, standard or frequency
 * set them first.
 */
#include "support/app_fixture.h"

#include "capture/analogvideostandard.h"
#include "capture/simulatedcard.h"
#include "core/commandtable.h"
#include "core/playercore.h"
#include "core/settings.h"
#include "model/program.h"
#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"
#include "platform/registry.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <gst/gst.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <optional>

using namespace zuv;
using namespace zuv::test;

namespace {

const QStringList kSimulated{QStringLiteral("--simulated-devices")};

QStringList texts(std::initializer_list<const char *> items) {
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

// Faults of the simulated card for one test; gone again afterwards.
struct FaultScope {
    // Where a test builds its fixture and core in the same block, this is declared before them. It
    // is then destroyed after them, and the fault also holds while they shut down.
    explicit FaultScope(const char *faults) { qputenv("ZUVPLAYER_SIMULATED_FAULTS", faults); }
    // Runs on an early return from a failed ASSERT as well, so a fault cannot leak into the next
    // row or test.
    ~FaultScope() { qunsetenv("ZUVPLAYER_SIMULATED_FAULTS"); }
};

// A core without a window, its device lists read and the simulated card chosen.
struct TvCore {
    explicit TvCore(AppFixture &app, bool choose = true) : core(app.services, kSimulated) {
        // The spies below are already connected here, because member initializers run before the
        // constructor body. They can therefore record what enumeration and selection emit, while
        // the log is cut off after both.
        core.captureDevices().enumerateCaptureDevices();
        if (choose)
            core.captureDevices().OnSelectDevice(0);
        // newLogLines() starts here. A test that reuses one core for several starts moves this
        // mark forward before each of them.
        firstLogLine = int(core.log().lines().size());
    }
    QStringList newLogLines() { return core.log().lines().mid(firstLogLine); }
    // Keeps only the changes of panel 0, in the order they were emitted. Argument 0 of the signal
    // is the panel and argument 1 its new text.
    QStringList statusTexts() const {
        QStringList texts;
        for (const QList<QVariant> &change : statusChanges)
            if (change.at(0).toInt() == 0)
                texts << change.at(1).toString();
        return texts;
    }
    // Asks both the player's state and the graph's, since each is kept separately. It does not
    // prove that a picture is shown; FramesReachTheVideoSink covers that.
    bool runs() {
        return core.source().playState() == PlayState::Playing &&
               core.graph().state() == GraphState::Running;
    }
    // An element of the running graph by name; null when it has none.
    GstObjectPtr<GstElement> element(const char *name) {
        // There may be no pipeline, and then nothing is looked up. Otherwise gst_bin_get_by_name()
        // returns a reference of its own, which the smart pointer takes over and releases.
        GstElement *pipeline = core.graph().pipeline();
        return GstObjectPtr<GstElement>(pipeline ? gst_bin_get_by_name(GST_BIN(pipeline), name)
                                                 : nullptr);
    }
    // The graph's elements made by this factory.
    int countOf(const char *factory) {
        GstElement *pipeline = core.graph().pipeline();
        if (!pipeline)
            return 0;
        int count = 0;
        // The recursive iterator also visits elements inside nested bins, which a plain one would
        // show only as the bin itself.
        GstIterator *it = gst_bin_iterate_recurse(GST_BIN(pipeline));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            // The factory is borrowed and must not be released. It can be null for an element that
            // no factory made, hence the check before its name is read.
            GstElementFactory *made =
                gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
            if (made && g_strcmp0(GST_OBJECT_NAME(made), factory) == 0)
                ++count;
            // Drops the reference to the current element and leaves the value ready for the next
            // one. Without it each visited element would keep one reference too many.
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        return count;
    }

    // Has to stay above the spies: they connect to it while the members are initialized, and they
    // are destroyed before it.
    PlayerCore core;
    QSignalSpy statusChanges{&core, &PlayerCore::statusPanelChanged};
    QSignalSpy layouts{&core, &PlayerCore::layoutRequested};
    QSignalSpy tvLayouts{&core, &PlayerCore::tvLayoutEntryRequested};
    int firstLogLine = 0;
};

// The card as another program sees it: the same process-wide simulated card.
CaptureDeviceInterfaces theCard() {
    return openSimulatedTvCard(AutoTuneTable(nullptr), {});
}

// The loudest sample of the next sound buffers after the TV volume, 0..1; nullopt when no sound
// flows within the time.
std::optional<double> soundPeak(GstElement *volume) {
    // The probe writes these on a streaming thread while the test thread polls them, so both are
    // atomic.
    struct Peak {
        std::atomic<int> buffers{0};
        std::atomic<double> peak{0.0};
    } peak;
    // The source pad carries the sound after the volume element has scaled it; the sink pad would
    // show the level before.
    const GstObjectPtr<GstPad> pad(gst_element_get_static_pad(volume, "src"));
    // It captures nothing, so that it converts to the plain C callback GStreamer expects. The
    // results travel through the user data pointer instead.
    const auto probe = [](GstPad *p, GstPadProbeInfo *info, gpointer data) {
        auto *result = static_cast<Peak *>(data);
        // Returns a reference of our own, or null while no caps are set. A buffer without a known
        // format is then neither measured nor counted.
        GstCaps *caps = gst_pad_get_current_caps(p);
        const gchar *format =
            caps ? gst_structure_get_string(gst_caps_get_structure(caps, 0), "format") : nullptr;
        GstMapInfo map;
        GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (format && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            double loudest = 0;
            // Samples are scaled to 0..1 by the type's largest magnitude: 16384 gives 0.5 and
            // -32768 gives exactly 1. The loop runs over all samples in the buffer, two bytes
            // each, without telling channels apart.
            if (g_str_equal(format, "S16LE")) {
                const auto *samples = reinterpret_cast<const qint16 *>(map.data);
                for (gsize i = 0; i < map.size / 2; ++i)
                    loudest = std::max(loudest, std::abs(samples[i]) / 32768.0);
            } else if (g_str_equal(format, "F32LE")) {
                // Float samples already use the 0..1 scale and take four bytes each. A buffer in
                // some other format is still counted, with a peak of 0.
                const auto *samples = reinterpret_cast<const float *>(map.data);
                for (gsize i = 0; i < map.size / 4; ++i)
                    loudest = std::max(loudest, double(std::fabs(samples[i])));
            }
            gst_buffer_unmap(buffer, &map);
            // The first buffers may still be of the tone before a change.
            if (++result->buffers > 5)
                result->peak = std::max(result->peak.load(), loudest);
        }
        // Released only here because the format string read above belongs to the caps.
        if (caps)
            gst_caps_unref(caps);
        // Lets the buffer pass on unchanged and keeps the probe installed for the next one.
        return GST_PAD_PROBE_OK;
    };
    const gulong id =
        gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, probe, &peak, nullptr);
    // Sixteen counted buffers are needed. The first five are skipped, so at least eleven
    // contribute to the peak.
    const bool flowed = waitFor([&] { return peak.buffers > 15; }, 5000);
    // Removed before either return, because the probe writes into an object on this function's
    // stack.
    gst_pad_remove_probe(pad.get(), id);
    // No flow gives nullopt, which callers can tell from flowing silence, a peak near 0.
    if (!flowed)
        return std::nullopt;
    return peak.peak.load();
}

} // namespace

TEST(TvMode, WithoutAChosenDeviceOnlyTheBoxShows) {
    AppFixture app;
    TvCore tv(app, false);
    EXPECT_TRUE(tv.core.commands().isEnabled(QStringLiteral("Capture1")));
    EXPECT_FALSE(tv.core.captureDevices().VideoDeviceChosen());
    // The device menu starts out hidden. Capture1Click() makes it visible along with its box, as
    // the checks at the end of the test show.
    EXPECT_FALSE(tv.core.commands().isVisible(QStringLiteral("Devices")));
    tv.core.tv().Capture1Click();
    EXPECT_EQ(app.dialogs.messageTexts(),
              texts({"Please select the video capture device from the Settings menu."}));
    EXPECT_EQ(tv.newLogLines(),
              texts({"initializing tv capture mode...", "end of the capture procedure"}));
    EXPECT_TRUE(tv.statusTexts().isEmpty());
    EXPECT_EQ(tv.core.source().mode(), SourceMode::None);
    EXPECT_TRUE(tv.core.commands().isVisible(QStringLiteral("Channels1")));
    EXPECT_FALSE(tv.core.commands().isVisible(QStringLiteral("Stations1")));
    // Counts cannot be negative, so a sum of 0 means that neither layout signal was sent.
    EXPECT_EQ(tv.tvLayouts.count() + tv.layouts.count(), 0);
    // The menus the box sends the user to are there to choose from.
    EXPECT_TRUE(tv.core.commands().isVisible(QStringLiteral("Devices")));
    EXPECT_TRUE(tv.core.commands().isVisible(QStringLiteral("Devices2")));
}

// The start-up variants on the simulated card: each step's status text and log line in order,
// and what the card was left set to.
TEST(TvMode, StartUpVariants) {
    // Each row gives the faults and settings to start with, and the status texts and log lines
    // expected in full. The check looks at the card afterwards and may be left empty.
    struct Case {
        const char *name;
        const char *faults;
        std::function<void(Settings &)> setUp;
        QStringList status;
        QStringList log;
        std::function<void(CaptureDeviceInterfaces &)> check;
    };
    // The steps shared by the rows that use the tuner; the last, empty text clears the panel once
    // rendering has been set up.
    const QStringList formatAndTuner = texts(
        {"Setting up video stream on preview pin...", "Setting up video stream on capture pin...",
         "Acquiring tvtuner interfaces...", "Setting up television mode...", "Rendering...", ""});
    // The log is the same at both ends for the tuner rows. Whatever a row's settings add, such as
    // the standard or the crossbar, is logged between these two lists.
    const QStringList start = texts({"initializing tv capture mode...", "filter cleanup complete"});
    const QStringList end =
        texts({"setting tvtuner mode to TV - success", "attempting overlay (no deint)...",
               "success using preview pin", "tv init complete", "rendering...",
               "end of the capture procedure"});
    // Turning the driver defaults off is what makes the start apply a stored standard and routing.
    // Entry 0 of the routing is the input for output pin 0, the picture, and entry 1 the input for
    // output pin 1, the sound.
    const auto recorded = [](Settings &s) {
        s.useDriverDefaults = false;
        s.crossbarRouting = {1, 4}; // Composite, Audio Line
        s.savedTvFormat = AnalogVideo_NTSC_M;
    };
    const Case cases[] = {
        {"first run keeps the card's routing and standard", "", [](Settings &) {},
         texts({"Initializing TV Mode...", "Preparing filters..."}) + formatAndTuner, start + end,
         [](CaptureDeviceInterfaces &card) {
             EXPECT_EQ(card.crossbar->get_IsRoutedTo(0), 2); // as the test set it
             EXPECT_EQ(card.decoder->get_TVFormat(), AnalogVideo_SECAM_D);
         }},
        {"first run without the compatibility box still routes audio 1 to 3", "",
         [](Settings &s) { s.compatibilityMode = false; },
         texts({"Initializing TV Mode...", "Preparing filters...", "Routing crossbar pins..."}) +
             formatAndTuner,
         start + end,
         [](CaptureDeviceInterfaces &card) {
             // Audio output 1 moves from input 4, set before the start, to input 3, while the
             // video output keeps input 2.
             EXPECT_EQ(card.crossbar->get_IsRoutedTo(1), 3);
             EXPECT_EQ(card.crossbar->get_IsRoutedTo(0), 2);
         }},
        {"recorded routing and standard", "", recorded,
         texts({"Initializing TV Mode...", "Preparing filters...", "Preparing filters...",
                "Setting TV format...", "Routing crossbar pins..."}) +
             formatAndTuner,
         start +
             texts({"using preview pin - ok", "setting tv format - succesfully",
                    "engaging crossbar - succesfully"}) +
             end,
         [](CaptureDeviceInterfaces &card) {
             // Both pins and the standard differ from the state set before the start (2, 4 and
             // SECAM D), so they can only match if the recorded values were applied.
             EXPECT_EQ(card.crossbar->get_IsRoutedTo(0), 1);
             EXPECT_EQ(card.crossbar->get_IsRoutedTo(1), 4);
             EXPECT_EQ(card.decoder->get_TVFormat(), AnalogVideo_NTSC_M);
         }},
        {"a standard the card does not decode leaves its own and goes on", "",
         [](Settings &s) {
             // The status text for the standard still appears, but its success line is missing
             // from the log. The start goes on with the crossbar and opens no box.
             s.useDriverDefaults = false;
             s.savedTvFormat = AnalogVideo_PAL_N;
         },
         texts({"Initializing TV Mode...", "Preparing filters...", "Preparing filters...",
                "Setting TV format...", "Routing crossbar pins..."}) +
             formatAndTuner,
         start + texts({"using preview pin - ok", "engaging crossbar - succesfully"}) + end,
         [](CaptureDeviceInterfaces &card) {
             EXPECT_EQ(card.decoder->get_TVFormat(), AnalogVideo_SECAM_D);
         }},
        {"no stored routing needs no crossbar",
         "no-crossbar",
         [](Settings &s) {
             // The crossbar step is announced in the status, yet with no routing stored a missing
             // crossbar is not an error. The log simply has no crossbar line, and there is no
             // crossbar to check afterwards.
             s.useDriverDefaults = false;
             s.savedTvFormat = AnalogVideo_PAL_B;
         },
         texts({"Initializing TV Mode...", "Preparing filters...", "Preparing filters...",
                "Setting TV format...", "Routing crossbar pins..."}) +
             formatAndTuner,
         start + texts({"using preview pin - ok", "setting tv format - succesfully"}) + end,
         {}},
        {"webcam mode skips crossbar, standard, format and tuner", "no-tuner,no-decoder",
         [](Settings &s) {
             // The row removes tuner and decoder, so a step that needed one of them would show up
             // as a failure. The stored routing {1, 3} must not reach the card, which keeps 2 and
             // 4, and end.mid(1) leaves out the tuner line of the log.
             s.useDriverDefaults = false;
             s.crossbarRouting = {1, 3};
             s.savedTvFormat = AnalogVideo_NTSC_M;
             s.webcamMode = true;
             s.compatibilityMode = false;
         },
         texts({"Initializing TV Mode...", "Preparing filters...", "Rendering...", ""}),
         start + end.mid(1),
         [](CaptureDeviceInterfaces &card) {
             EXPECT_EQ(card.crossbar->get_IsRoutedTo(0), 2);
             EXPECT_EQ(card.crossbar->get_IsRoutedTo(1), 4);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FaultScope faults(c.faults);
        AppFixture app;
        TvCore tv(app);
        {
            // A known card state that differs from every case's expectation.
            CaptureDeviceInterfaces card = theCard();
            // The card still holds what the previous row set. Without this reset a row could pass
            // on a routing or standard left over from the one before.
            card.crossbar->Route(0, 2);
            card.crossbar->Route(1, 4);
            card.decoder->put_TVFormat(AnalogVideo_SECAM_D);
        }
        c.setUp(tv.core.settings());
        // A copy taken after the row's changes, to show that the start itself does not rewrite the
        // stored standard or routing.
        const Settings before = tv.core.settings();
        tv.core.tv().Capture1Click();
        // The graph may reach its running state only after Capture1Click() has returned, so the
        // comparisons wait for it.
        ASSERT_TRUE(waitFor([&] { return tv.runs(); }, 15000));
        EXPECT_EQ(tv.core.source().mode(), SourceMode::Tv);
        EXPECT_EQ(tv.statusTexts(), c.status);
        EXPECT_EQ(tv.newLogLines(), c.log);
        EXPECT_TRUE(app.dialogs.messages().isEmpty())
            << app.dialogs.messageTexts().join(u'|').toStdString();
        // A successful start enters the TV layout once and sends no general layout request; the
        // failure tests expect that request with false.
        EXPECT_EQ(tv.tvLayouts.count(), 1);
        EXPECT_EQ(tv.layouts.count(), 0);
        EXPECT_TRUE(tv.core.graph().isAttached(tv.core.filters().VideoFilter));
        EXPECT_EQ(tv.core.settings().savedTvFormat, before.savedTvFormat);
        EXPECT_EQ(tv.core.settings().crossbarRouting, before.crossbarRouting);
        // Rows without a check leave the function empty, and calling an empty std::function would
        // throw.
        if (c.check) {
            CaptureDeviceInterfaces card = theCard();
            c.check(card);
        }
    }
}

// Each row of the render tables: the renderer, the deinterlace choice and the pin give the log
// lines, and the graph holds the deinterlacer of the row.
TEST(TvMode, RenderTableRows) {
    // The first log line follows from the renderer and from whether deinterlacing is on, the
    // success line from the pin, and the method from the deinterlace value.
    struct Case {
        VideoRendererKind renderer;
        int deinterlace;
        bool capturePin;
        const char *first;
        const char *success;
        const char *method; // the deinterlacer's method; null: none in the graph
    };
    const auto O = VideoRendererKind::Overlay;
    const auto V = VideoRendererKind::Vmr9;
    const char *overlayA = "attempting deinterlace on overlay...";
    const char *vmrA = "attempting deinterlace on vmr9...";
    const char *overlayB = "attempting overlay (no deint)...";
    const char *vmrB = "attempting vmr9 (no deint)...";
    const char *preview = "success using preview pin";
    const char *capture = "success using capture pin";
    // Value 1 selects the linear method and 2 greedyh, with both renderers. Values 0 and -1 both
    // take the path without a deinterlacer, so -1 has to behave like 0 and not like an unknown
    // method.
    const Case cases[] = {
        {O, 1, false, overlayA, preview, "linear"}, {O, 2, false, overlayA, preview, "greedyh"},
        {O, 1, true, overlayA, capture, "linear"},  {O, 2, true, overlayA, capture, "greedyh"},
        {V, 1, false, vmrA, preview, "linear"},     {V, 2, false, vmrA, preview, "greedyh"},
        {V, 2, true, vmrA, capture, "greedyh"},     {O, 0, false, overlayB, preview, nullptr},
        {O, -1, true, overlayB, capture, nullptr},  {V, 0, false, vmrB, preview, nullptr},
        {V, 0, true, vmrB, capture, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " deinterlace " << c.deinterlace
                                        << " capture pin " << c.capturePin);
        AppFixture app;
        TvCore tv(app);
        tv.core.setRenderer(c.renderer);
        tv.core.settings().deinterlaceMode = c.deinterlace;
        tv.core.settings().useCapturePin = c.capturePin;
        tv.core.tv().Capture1Click();
        ASSERT_TRUE(waitFor([&] { return tv.runs(); }, 15000));
        const QStringList log = tv.newLogLines();
        // The lines before this one do not matter here, so the table's first line is searched for.
        // A result of -1 means that another path was taken, and the whole log is then printed.
        const qsizetype at = log.indexOf(QString::fromUtf8(c.first));
        ASSERT_GE(at, 0) << log.join(u'|').toStdString();
        // Comparing three lines in a row proves that the first attempt succeeded, with no second
        // one logged in between.
        EXPECT_EQ(log.mid(at, 3), texts({c.first, c.success, "tv init complete"}));
        EXPECT_EQ(tv.countOf("deinterlace"), c.method ? 1 : 0);
        if (c.method) {
            // Called on the spot, so that deinterlacer can be const. It walks the nested bins like
            // countOf(), but returns the element itself.
            const auto deinterlacer = [&]() -> GstObjectPtr<GstElement> {
                GstIterator *it = gst_bin_iterate_recurse(GST_BIN(tv.core.graph().pipeline()));
                GValue item = G_VALUE_INIT;
                GstObjectPtr<GstElement> found;
                // Testing found first stops the walk at the first match without advancing the
                // iterator again.
                while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
                    auto *e = GST_ELEMENT(g_value_get_object(&item));
                    GstElementFactory *f = gst_element_get_factory(e);
                    // The value holds its own reference and gives it up in the reset below. The
                    // extra reference keeps the element alive for the caller, and the smart
                    // pointer releases it later.
                    if (f && g_str_equal(GST_OBJECT_NAME(f), "deinterlace"))
                        found = GstObjectPtr<GstElement>(GST_ELEMENT(gst_object_ref(e)));
                    g_value_reset(&item);
                }
                g_value_unset(&item);
                gst_iterator_free(it);
                return found;
            }();
            ASSERT_TRUE(deinterlacer);
            int method = -1;
            g_object_get(deinterlacer.get(), "method", &method, nullptr);
            // The property is an enum that reads as a plain number. Its class is looked up from
            // the property itself and held by a reference, because the entry found below points
            // into it.
            GEnumClass *methods = G_ENUM_CLASS(g_type_class_ref(G_PARAM_SPEC_VALUE_TYPE(
                g_object_class_find_property(G_OBJECT_GET_CLASS(deinterlacer.get()), "method"))));
            GEnumValue *value = g_enum_get_value(methods, method);
            ASSERT_TRUE(value);
            // Compares the short name of the method, so the test does not depend on how the plugin
            // numbers its methods.
            EXPECT_STREQ(value->value_nick, c.method);
            g_type_class_unref(methods);
        }
    }
}

// A renderer panel that names neither window: no render call, and the graph runs unconnected.
TEST(TvMode, UnknownRendererRunsTheGraphUnconnected) {
    AppFixture app;
    TvCore tv(app);
    // Panel 3 holds the renderer's name, and the start reads its choice from there. "None" matches
    // neither the overlay nor the VMR9 path.
    tv.core.setStatusPanel(3, QStringLiteral("None"));
    tv.core.tv().Capture1Click();
    ASSERT_TRUE(waitFor([&] { return tv.runs(); }, 15000));
    // Skips the two opening lines and the tuner line. What follows goes straight to "tv init
    // complete", so no render attempt was logged.
    EXPECT_EQ(tv.newLogLines().mid(3),
              texts({"tv init complete", "rendering...", "end of the capture procedure"}));
    // The graph counts as running although it has no pipeline, so helpers that look into the
    // pipeline must cope with null.
    EXPECT_EQ(tv.core.graph().pipeline(), nullptr);
}

// The failing card and the failing graph: each row's message, last log line and abort.
TEST(TvMode, FailureRows) {
    // The messages are all the boxes expected, in order. The last log line shows how far the start
    // got, and tornDown says whether the abort also took the video filter out of the graph.
    struct Case {
        const char *name;
        const char *faults;
        std::function<void(PlayerCore &)> setUp;
        QStringList messages;
        const char *lastLog;
        bool tornDown;
    };
    // The standard and the crossbar are only touched when the driver defaults are off and values
    // are stored. Without these settings the first two faults would go unnoticed.
    const auto recorded = [](PlayerCore &core) {
        core.settings().useDriverDefaults = false;
        core.settings().savedTvFormat = AnalogVideo_PAL_B;
        core.settings().crossbarRouting = {0, 3};
    };
    const QStringList videoMode = texts({"Failed setting video mode. Capture mode aborted."});
    // The rows for a refused format expect two boxes: first the text for the result code, then the
    // abort message. A card that offers only the second kind of video header returns a success
    // code, so that row's first box carries the text for S_OK.
    const Case cases[] = {
        {"12: no decoder", "no-decoder", recorded,
         texts({"An error has occured while setting TV format..."}),
         "setting tv format - errors encountered", true},
        {"13: routing stored, no crossbar", "no-crossbar", recorded,
         texts({"An error has occured while setting up the crossbar. Perhaps the capture card is "
                "in use by another application."}),
         "engaging corssbar - errors encountered", true},
        {"14: format refused",
         "refuse-format",
         {},
         QStringList{AMGetErrorText(E_FAIL)} + videoMode,
         "failed setting video mode (preview), aborting...",
         false},
        {"14: no stream configuration",
         "no-stream-config",
         {},
         QStringList{AMGetErrorText(E_FAIL)} + videoMode,
         "failed setting video mode (preview), aborting...",
         false},
        {"14: only the second video header",
         "no-videoinfo",
         {},
         QStringList{AMGetErrorText(S_OK)} + videoMode,
         "failed setting video mode (preview), aborting...",
         false},
        {"17: no tuner",
         "no-tuner",
         {},
         texts({"An error has occured while setting up interfaces for TV mode..."}),
         "setting tvtuner mode to TV - errors",
         true},
        {"18 A: deinterlacer not installed", "",
         [](PlayerCore &core) {
             // Mode 2 uses Deinterlace2, so that is the filter bound to an element name which does
             // not exist; breaking another one would not make this row fail.
             core.settings().deinterlaceMode = 2;
             core.filters().Deinterlace2->bind(QStringLiteral("zuvnosuchdeinterlacer"));
         },
         texts({"Error rendering from capture card. If the Deinterlace filter is not installed, "
                "please install it from ZUV Components"}),
         "errors using preview pin", true},
        {"18 B: source cannot be made", "",
         [](PlayerCore &core) {
             // Choosing the capture pin shows in the last log line, which names the pin that
             // failed.
             core.settings().useCapturePin = true;
             core.filters().VideoFilter->bind(QStringLiteral("zuvnosuchsource"));
         },
         texts({"Error rendering from capture card..."}), "errors using capture pin", true},
        {"19: card busy in another program",
         "busy",
         {},
         texts({"Error playing content from capture card..."}),
         "filtergraph play error",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FaultScope faults(c.faults);
        AppFixture app;
        TvCore tv(app);
        // Several rows need no settings and leave this empty; an empty std::function must not be
        // called.
        if (c.setUp)
            c.setUp(tv.core);
        const Settings before = tv.core.settings();
        tv.core.tv().Capture1Click();
        // The graph never gets to run in these rows, so the wait is for the expected number of
        // boxes instead.
        ASSERT_TRUE(
            waitFor([&] { return app.dialogs.messages().size() == c.messages.size(); }, 15000));
        EXPECT_EQ(app.dialogs.messageTexts(), c.messages);
        const QStringList log = tv.newLogLines();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.last(), QString::fromUtf8(c.lastLog));
        // The closing line belongs to a completed start, so an abort must not log it.
        EXPECT_FALSE(log.contains(QStringLiteral("end of the capture procedure")));
        // The mode stays Tv after an abort, even when the graph is gone. Playback has to be judged
        // by the play state and not by the mode.
        EXPECT_EQ(tv.core.source().mode(), SourceMode::Tv);
        // Every abort leaves the TV layout; only the video-mode one keeps the graph.
        ASSERT_GE(tv.layouts.count(), 1);
        EXPECT_FALSE(tv.layouts.last().at(0).toBool());
        // Rows with tornDown set must have lost the filter. The video mode rows must still have it
        // attached, so this checks both directions.
        EXPECT_EQ(tv.core.graph().isAttached(tv.core.filters().VideoFilter), !c.tornDown);
        if (c.tornDown) {
            EXPECT_EQ(tv.core.source().playState(), PlayState::Stopped);
        }
        EXPECT_FALSE(tv.runs());
        EXPECT_EQ(tv.core.settings().savedTvFormat, before.savedTvFormat);
        EXPECT_EQ(tv.core.settings().crossbarRouting, before.crossbarRouting);
    }
}

// A card that goes away while TV runs: the box, the orderly stop, and the program goes on (TV
// starts again once the card is back).
TEST(TvMode, CardThatDisappearsWhileRunningEndsTvInOrder) {
    AppFixture app;
    TvCore tv(app);
    {
        // The fault ends with this block, once the box has appeared. By the second start below the
        // card is back.
        FaultScope faults("disappear");
        tv.core.tv().Capture1Click();
        ASSERT_TRUE(waitFor([&] { return tv.runs(); }, 15000));
        // The first wait proves that TV really ran, so this box comes from the loss of the card
        // and not from a failed start.
        ASSERT_TRUE(waitFor([&] { return !app.dialogs.messages().isEmpty(); }, 10000));
    }
    EXPECT_EQ(app.dialogs.messageTexts(), texts({"Error playing content from capture card..."}));
    EXPECT_EQ(tv.newLogLines().last(), QStringLiteral("filtergraph play error"));
    EXPECT_EQ(tv.core.source().playState(), PlayState::Stopped);
    EXPECT_FALSE(tv.core.graph().isAttached(tv.core.filters().VideoFilter));
    ASSERT_GE(tv.layouts.count(), 1);
    EXPECT_FALSE(tv.layouts.last().at(0).toBool());

    tv.core.tv().Capture1Click();
    EXPECT_TRUE(waitFor([&] { return tv.runs(); }, 15000));
    // The boxes were not cleared in between. One box is still the one from the lost card, so the
    // second start added none.
    EXPECT_EQ(app.dialogs.messages().size(), 1);
}

// With an audio capture device chosen, TV plays the station's tone at the TV volume, silence
// between stations; a sound device that fails leaves the picture running.
TEST(TvMode, SoundOfTheAudioCaptureDevice) {
    AppFixture app;
    TvCore tv(app);
    ASSERT_GE(tv.core.captureDevices().audioCaptureDevices().size(), 1);
    // Chooses the audio capture device, which is separate from the video device chosen by TvCore.
    tv.core.captureDevices().OnSelectDevice2(0);
    // 65535 is full volume, which gives the reference level for the quarter volume measured later.
    tv.core.settings().tvVolume = 65535;
    {
        CaptureDeviceInterfaces card = theCard();
        // The tone needs the tuner as sound input, TV mode and a frequency that carries a station.
        // All three are set here, since earlier tests may have left the shared card otherwise.
        card.crossbar->Route(1, 3); // Audio Tuner
        card.tuner->put_Mode(AMTUNER_MODE_TV);
        ASSERT_TRUE(card.tuner->tuner().setFrequency_hz(simulatedTvStations().at(1).frequency_hz));
    }
    tv.core.tv().Capture1Click();
    ASSERT_TRUE(waitFor([&] { return tv.runs(); }, 15000));
    const auto volume = tv.element("tvvolume");
    ASSERT_TRUE(volume);
    EXPECT_TRUE(tv.element("tvsoundsource"));
    const auto loud = soundPeak(volume.get());
    ASSERT_TRUE(loud);
    EXPECT_GT(*loud, 0.3);

    // A quarter of the full setting must give a quarter of the peak: a level of 0.8 would have to
    // drop to 0.2, give or take 0.05.
    tv.core.setTvVolume(65535 / 4);
    const auto quieter = soundPeak(volume.get());
    ASSERT_TRUE(quieter);
    EXPECT_NEAR(*quieter, *loud / 4, 0.05);

    {
        CaptureDeviceInterfaces card = theCard();
        // No simulated station is at 300 MHz. Buffers must go on flowing, so the result still has
        // a value, but a nearly silent one.
        ASSERT_TRUE(card.tuner->tuner().setFrequency_hz(300'000'000));
    }
    const auto between = soundPeak(volume.get());
    ASSERT_TRUE(between);
    EXPECT_LT(*between, 0.01);
    EXPECT_TRUE(tv.runs());

    // An audio device that cannot open: the picture comes up without sound.
    AppFixture second;
    TvCore picture(second);
    picture.core.captureDevices().OnSelectDevice2(0);
    // The element itself can be created, but its file does not exist, so it fails when it is
    // opened. This tests another point of failure than an unknown element name does.
    picture.core.filters().AudioFilter->bind(
        QStringLiteral("filesrc location=/nonexistent/zuv-sound"));
    picture.core.tv().Capture1Click();
    ASSERT_TRUE(waitFor([&] { return picture.runs(); }, 15000));
    EXPECT_TRUE(second.dialogs.messages().isEmpty())
        << second.dialogs.messageTexts().join(u'|').toStdString();
    // The volume element is gone from the pipeline as well, so the whole sound branch was left
    // out, not just its source.
    EXPECT_FALSE(picture.element("tvvolume"));
    EXPECT_TRUE(picture.newLogLines().contains(QStringLiteral("tv sound - errors, picture only")));
    // The sound failure is logged, yet the start runs through to its closing line and opens no
    // box.
    EXPECT_TRUE(picture.newLogLines().endsWith(QStringLiteral("end of the capture procedure")));
}

// Leaving a broadcast lets go of the audio capture device; TV and FM started after it take the
// chosen device again and play its sound.
TEST(TvMode, SoundComesBackAfterABroadcast) {
    AppFixture app;
    TvCore tv(app);
    tv.core.captureDevices().OnSelectDevice2(0);
    // One core runs all four pairs in turn, so each start also has to cope with what the previous
    // pair left behind.
    for (const SourceMode card : {SourceMode::Tv, SourceMode::Fm}) {
        for (const SourceMode broadcast : {SourceMode::FromDesktop, SourceMode::BcastPrev}) {
            const auto label = QStringLiteral("%1 after %2")
                                   .arg(sourceModeText(card), sourceModeText(broadcast))
                                   .toStdString();
            // Moves the log mark, so that a sound error of an earlier pair is not counted against
            // this one.
            tv.firstLogLine = int(tv.core.log().lines().size());
            // What a broadcast leaves behind: its filters prepared, then the mode left.
            ASSERT_TRUE(tv.core.FilterCleanup(broadcast)) << label;
            // Set after the cleanup, so the next start finds the broadcast as the mode it has to
            // leave.
            tv.core.source().setMode(broadcast);
            if (card == SourceMode::Tv)
                tv.core.tv().Capture1Click();
            else
                tv.core.fm().Radio1Click();
            // The source is in the pipeline only if the start got the audio device back and built
            // the sound branch again.
            EXPECT_TRUE(waitFor([&] { return bool(tv.element("tvsoundsource")); }, 15000)) << label;
            EXPECT_FALSE(
                tv.newLogLines().contains(QStringLiteral("tv sound - errors, picture only")))
                << label;
        }
    }
}

// The stored device choice against the menus of the next start; an index beyond the list
// selects nothing.
TEST(TvMode, DeviceMenusRestoreTheStoredChoice) {
    // The flag and index say which device was in use; the two menu values say which entries were
    // marked. They are stored separately and can disagree, which is what the rows try out.
    struct Case {
        const char *name;
        bool chosen;   // VALUE11
        int index;     // VALUE12
        int menuItem;  // VALUE111
        int audioItem; // VALUE110
        std::optional<int> checked;
        bool videoDeviceChosen;
    };
    // In the first row menu entry 99 does not exist, so nothing is checked, yet the flag with
    // index 0 still selects the card. In the third the flag is off, and menu entry 0 alone both
    // checks and selects it. In the second, 42 is beyond both lists and selects nothing.
    const Case cases[] = {
        {"menu index beyond the list, stored index valid", true, 0, 99, 99, std::nullopt, true},
        {"both beyond the list", true, 42, 42, 42, std::nullopt, false},
        {"menu index of the simulated card", false, 0, 0, 0, 0, true},
        {"nothing chosen", false, 0, 99, 99, std::nullopt, false},
    };
    AppFixture app;
    // One full run before the rows lets the program store its own settings first; each row then
    // overwrites just the four device values.
    app.start(kSimulated);
    app.showAndSettle();
    app.close();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous run has closed the program, so the store is opened again before the values
        // for the next start are written.
        app.reopenRegistry();
        const QString key = settingsKeyPath() + QLatin1Char('\\');
        const auto write = [&](const char *name, qint32 value) {
            // ASSERT_TRUE returns from the function it stands in, so it needs a lambda without a
            // result, and a failure ends only the lambda.
            ASSERT_TRUE(WriteRegNumber(*app.registry, Hive::CurrentUser,
                                       key + QString::fromLatin1(name), value));
        };
        write("VALUE11", c.chosen);
        write("VALUE12", c.index);
        write("VALUE111", c.menuItem);
        write("VALUE110", c.audioItem);

        TForm1 *form = app.start(kSimulated);
        ASSERT_NE(form, nullptr);
        app.showAndSettle();
        PlayerCore &core = form->core();
        const QList<QAction *> items = form->ui.Devices->actions();
        // The menu must have one entry per device, so that a stored index means the same thing in
        // both.
        ASSERT_EQ(items.size(), core.captureDevices().videoCaptureDevices().size());
        ASSERT_GE(items.size(), 1);
        EXPECT_EQ(items.at(0)->text(), QString::fromLatin1(kSimulatedTvCardName));
        EXPECT_EQ(form->ui.Devices2->actions().size(),
                  core.captureDevices().audioCaptureDevices().size());
        // Stays nullopt when no entry is checked, so that case is compared like the others and
        // does not look like entry 0.
        std::optional<int> checked;
        for (int i = 0; i < items.size(); ++i) {
            if (items.at(i)->isChecked())
                checked = i;
        }
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(core.captureDevices().VideoDeviceChosen(), c.videoDeviceChosen);
        // The chosen state and the binding of the filter have to agree; a device shown as chosen
        // without a bound filter could not be started.
        EXPECT_EQ(core.filters().VideoFilter->isBound(), c.videoDeviceChosen);
        // TV can be started from the menu in all rows, even with no device, because the start
        // itself then asks for one.
        EXPECT_TRUE(core.commands().isEnabled(QStringLiteral("Capture1")));
        // The option is not taken for a file to open.
        EXPECT_TRUE(app.dialogs.messages().isEmpty())
            << app.dialogs.messageTexts().join(u'|').toStdString();
        app.close();
    }
}

// The picture really flows: the card's frames reach the video sink and the running time
// advances (a graph that only says it runs shows a black window).
TEST(TvMode, FramesReachTheVideoSink) {
    AppFixture app;
    TvCore tv(app);
    tv.core.tv().Capture1Click();
    ASSERT_TRUE(waitFor([&] { return tv.runs(); }, 10000));
    // The position counts in units of 100 ns, so 5,000,000 is half a second of running time.
    EXPECT_TRUE(waitFor([&] { return tv.core.graph().currentPosition_100ns() > 5'000'000; }, 5000))
        << "no frame reached the sink";
}
