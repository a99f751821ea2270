/*
 * Exercises a simulated TV capture card twice over: first through its crossbar, decoder, tuner,
 * stream-format and picture-control interfaces, then through running GStreamer pipelines. The
 * fixture opens a card on an in-memory registry store; a test writes a channel's frequency there
 * and put_Channel looks it up. The pipelines come from launch strings and are never handed the
 * card object, so what they deliver follows card state that outlives both. Order therefore
 * matters: route, tune or set a control first, then pull buffers and compare them.
 */
#include "capture/analogvideostandard.h"
#include "capture/captureformat.h"
#include "capture/simulatedcard.h"
#include "platform/gstptr.h"
#include "platform/registry.h"

#include <gst/app/gstappsink.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace zuv;

namespace {

// Crossbar input pins, numbered in the order the routing test reads their names back. Video and
// audio inputs share one numbering, so the audio pins follow the three video ones.
constexpr int kVideoTuner = 0, kComposite = 1, kAudioTuner = 3, kAudioLine = 4;

// The card with an auto-tune table of its own; the card's state outlives each fixture, as a
// real card's does, so every test sets what it relies on.
class SimulatedCardTest : public testing::Test {
protected:
    // A fatal failure in here makes googletest skip the test body, so the tests can use the card's
    // interfaces without checking them for null.
    void SetUp() override {
        store = RegistryStore::openInMemory();
        ASSERT_TRUE(store);
        card = openSimulatedTvCard(AutoTuneTable(store.get()), {});
        ASSERT_TRUE(card.crossbar && card.decoder && card.tuner && card.streamConfig &&
                    card.controls);
        // Output 0 feeds the video decoder and output 1 the audio decoder. Both go back to the
        // tuner because an earlier test may have left another input routed, as the tone test does
        // with the audio line.
        ASSERT_EQ(card.crossbar->Route(0, kVideoTuner), S_OK);
        ASSERT_EQ(card.crossbar->Route(1, kAudioTuner), S_OK);
        ASSERT_EQ(card.tuner->put_Mode(AMTUNER_MODE_TV), S_OK);
        // Space 0 is where tune() writes its scratch channel; with another space selected
        // put_Channel would not find it.
        ASSERT_EQ(card.tuner->put_TuningSpace(0), S_OK);
        // 128 is also the value the picture test returns to when it expects the unaltered picture
        // again.
        for (const VideoProperty property : {VideoProperty::Brightness, VideoProperty::Contrast,
                                             VideoProperty::Hue, VideoProperty::Saturation})
            ASSERT_TRUE(card.controls->setValue(property, 128));
    }

    // The value sits under the tuning space's key, named by the channel number. It is stored as a
    // qint32, so hertz must stay below 2,147,483,648; the largest used here is 1,200,000,000. The
    // assertion returns from this helper only, and the calling test goes on after a failure.
    void writeChannel(int tuningSpace, int channel, qint64 hertz) {
        ASSERT_TRUE(WriteRegNumber(*store, Hive::LocalMachine,
                                   AutoTuneTable::keyPath(tuningSpace) + QLatin1Char('\\') +
                                       QString::number(channel),
                                   qint32(hertz)));
    }

    // Tunes a TV frequency through scratch channel 199, as manual tuning does.
    void tune(qint64 hertz) {
        // Each call overwrites the same entry. This needs the tuner in TV mode, since in FM mode
        // 199 itself would be taken as the frequency.
        writeChannel(0, 199, hertz);
        // succeeded() rather than a comparison with S_OK, because put_Channel answers S_FALSE when
        // it tunes to a frequency without a station, such as 300 MHz.
        ASSERT_TRUE(succeeded(card.tuner->put_Channel(199, 1, 1)));
    }

    // Declared before card and so destroyed after it: the card's auto-tune table was built on a
    // raw pointer to this store.
    std::unique_ptr<RegistryStore> store;
    CaptureDeviceInterfaces card;
};

TEST_F(SimulatedCardTest, CrossbarRoutesAndReadsBack) {
    Crossbar &crossbar = *card.crossbar;
    ASSERT_EQ(crossbar.outputPinCount(), 2);
    ASSERT_EQ(crossbar.inputPinCount(), 5);
    const QStringList names{QStringLiteral("Video Tuner"), QStringLiteral("Video Composite"),
                            QStringLiteral("Video SVideo"), QStringLiteral("Audio Tuner"),
                            QStringLiteral("Audio Line")};
    for (int pin = 0; pin < names.size(); ++pin)
        EXPECT_EQ(crossbar.pinInfo(PinDirection::Input, pin)->name, names.at(pin));
    EXPECT_EQ(crossbar.pinInfo(PinDirection::Input, 3)->type, PhysicalConnectorType::Audio_Tuner);
    EXPECT_EQ(crossbar.pinInfo(PinDirection::Output, 1)->type,
              PhysicalConnectorType::Audio_AudioDecoder);
    // One past the last pin on either side gives an empty result, not a pin with blank fields.
    EXPECT_FALSE(crossbar.pinInfo(PinDirection::Input, 5));
    EXPECT_FALSE(crossbar.pinInfo(PinDirection::Output, 2));

    struct Route {
        int output;
        int input;
        ResultCode result;
        int routedTo; // read back from the output afterwards
    };
    // The rows run in order on one card, so a refused route must show the input that an earlier
    // row set. Row {0, 3} fails and output 0 still reads 2 from the second row; {1, 0} fails and
    // output 1 still reads 3.
    const Route routes[] = {
        {0, 1, S_OK, 1},         {0, 2, S_OK, 2},          {1, 4, S_OK, 4},
        {1, 3, S_OK, 3},         {0, 3, E_INVALIDARG, 2}, // audio input on the video decoder
        {1, 0, E_INVALIDARG, 3}, {2, 0, E_INVALIDARG, -1}, {0, -1, E_INVALIDARG, 2},
    };
    for (const Route &r : routes) {
        SCOPED_TRACE(testing::Message() << "route " << r.output << " -> " << r.input);
        EXPECT_EQ(crossbar.Route(r.output, r.input), r.result);
        // An output that does not exist has no routing at all; -1 stands for that, as in the row
        // for output 2.
        EXPECT_EQ(crossbar.get_IsRoutedTo(r.output).value_or(-1), r.routedTo);
    }
}

TEST_F(SimulatedCardTest, DecoderKeepsOneSupportedStandard) {
    VideoDecoder &decoder = *card.decoder;
    const qint32 available = decoder.availableTVFormats();
    for (const qint32 standard : {AnalogVideo_PAL_B, AnalogVideo_PAL_G, AnalogVideo_NTSC_M,
                                  AnalogVideo_SECAM_D, AnalogVideo_SECAM_K, AnalogVideo_SECAM_L}) {
        EXPECT_TRUE(available & standard);
        EXPECT_EQ(decoder.put_TVFormat(standard), S_OK);
        EXPECT_EQ(decoder.get_TVFormat(), standard);
    }
    // A combination is refused even though PAL_B and PAL_G are each accepted alone: exactly one
    // standard has to be set.
    for (const qint32 refused : {qint32(AnalogVideo_PAL_I), qint32(AnalogVideo_None),
                                 qint32(AnalogVideo_PAL_B | AnalogVideo_PAL_G)})
        EXPECT_EQ(decoder.put_TVFormat(refused), E_INVALIDARG);
    // The refusals changed nothing, so the last standard accepted in the first loop is still in
    // force.
    EXPECT_EQ(decoder.get_TVFormat(), AnalogVideo_SECAM_L);
    // SetUp does not reset the decoder, so the standard is put back here for the tests that
    // follow.
    EXPECT_EQ(decoder.put_TVFormat(AnalogVideo_PAL_B), S_OK);
}

TEST_F(SimulatedCardTest, PutChannelTunesTheAutoTuneTableFrequency) {
    writeChannel(0, 1, 224'250'000); // ZUV Two
    writeChannel(0, 2, 300'000'000); // between stations
    writeChannel(0, 3, 471'600'000); // near enough to ZUV News
    writeChannel(0, 4, 1'200'000'000);
    writeChannel(1, 5, 175'250'000); // another tuning space
    struct Case {
        long channel;
        ResultCode result;
        AMTunerSignalStrength signal;
        qint64 frequency_hz; // after the call
    };
    // The cases build on each other. Channel 3 tunes to 471.6 MHz, and the tuner keeps that exact
    // value instead of moving to the station's own. Channels 4 and 5 then fail, so both the
    // frequency and the signal reading remain those of channel 3.
    const Case cases[] = {
        {1, S_OK, AMTUNER_SIGNALPRESENT, 224'250'000},
        {2, S_FALSE, AMTUNER_NOSIGNAL, 300'000'000},
        {3, S_OK, AMTUNER_SIGNALPRESENT, 471'600'000},
        {4, E_FAIL, AMTUNER_SIGNALPRESENT, 471'600'000},       // out of the tuner's range
        {5, E_INVALIDARG, AMTUNER_SIGNALPRESENT, 471'600'000}, // not in TS0-1
    };
    ChannelTuner &tuner = *card.tuner;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel);
        EXPECT_EQ(tuner.put_Channel(c.channel, 1, 1), c.result);
        // Starts as a value that no case expects, so a call that left it unwritten would fail the
        // comparison.
        AMTunerSignalStrength signal = AMTUNER_HASNOSIGNALSTRENGTH;
        EXPECT_EQ(tuner.SignalPresent(&signal), S_OK);
        EXPECT_EQ(signal, c.signal);
        EXPECT_EQ(tuner.frequency_hz(), c.frequency_hz);
    }

    // The same channel number that was refused above now works, because its entry belongs to space
    // 1.
    EXPECT_EQ(tuner.put_TuningSpace(1), S_OK);
    EXPECT_EQ(tuner.put_Channel(5, 1, 1), S_OK);
    EXPECT_EQ(tuner.frequency_hz(), 175'250'000);

    // -8 is neither of the expected answers, so AutoTune has to write the result itself. It
    // returns S_OK even when there is no station; only the output value tells 0 from 1.
    long found = -8;
    EXPECT_EQ(tuner.put_TuningSpace(0), S_OK);
    EXPECT_EQ(tuner.AutoTune(2, &found), S_OK);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(tuner.AutoTune(1, &found), S_OK);
    EXPECT_EQ(found, 1);
}

TEST_F(SimulatedCardTest, SignalOnlyAtTheStations) {
    for (const SimulatedStation &station : simulatedTvStations()) {
        SCOPED_TRACE(station.name.toStdString());
        // Half a megahertz to either side still counts as the station, while 750 kHz above it does
        // not.
        for (const qint64 offset : {qint64(0), qint64(-500'000), qint64(500'000)}) {
            tune(station.frequency_hz + offset);
            // Preset to the opposite of what is expected, here and below, so that an unwritten
            // output cannot pass.
            AMTunerSignalStrength signal = AMTUNER_NOSIGNAL;
            card.tuner->SignalPresent(&signal);
            EXPECT_EQ(signal, AMTUNER_SIGNALPRESENT);
        }
        tune(station.frequency_hz + 750'000);
        AMTunerSignalStrength signal = AMTUNER_SIGNALPRESENT;
        card.tuner->SignalPresent(&signal);
        EXPECT_EQ(signal, AMTUNER_NOSIGNAL);
    }
}

TEST_F(SimulatedCardTest, TunerRangesAndFmStations) {
    ChannelTuner &tuner = *card.tuner;
    qint64 minimum = 0, maximum = 0;
    ASSERT_EQ(tuner.ChannelMinMax(&minimum, &maximum), S_OK);
    EXPECT_EQ(minimum, 48'000'000);
    EXPECT_EQ(maximum, 999'000'000);
    // Leaves a known TV frequency behind, to be found again after the excursion into FM mode.
    tune(224'250'000);

    ASSERT_EQ(tuner.put_Mode(AMTUNER_MODE_FM_RADIO), S_OK);
    EXPECT_EQ(tuner.get_Mode(), AMTUNER_MODE_FM_RADIO);
    ASSERT_EQ(tuner.ChannelMinMax(&minimum, &maximum), S_OK);
    // The limits are in hertz and the division gives steps of 10 kHz: 87,500,000 / 10,000 = 8750,
    // which is 87.50 MHz.
    EXPECT_EQ(minimum / 10000, 8750); // the FM tuning bar's range
    EXPECT_EQ(maximum / 10000, 10800);
    // In FM mode the channel is the frequency in hertz.
    EXPECT_EQ(tuner.put_Channel(10450 * 10000, 1, 1), S_OK);
    EXPECT_EQ(tuner.put_Channel(8910 * 10000, 1, 1), S_OK);
    // 98 MHz lies in the band but has no station: the call reports S_FALSE and still moves the
    // tuner.
    EXPECT_EQ(tuner.put_Channel(9800 * 10000, 1, 1), S_FALSE);
    // 1045 * 10000 is 10.45 MHz, below the 87.5 MHz minimum. It is refused, and the frequency
    // stays at the 98 MHz of the call before.
    EXPECT_EQ(tuner.put_Channel(1045 * 10000, 1, 1), E_FAIL); // "104.5" read as 1045
    EXPECT_EQ(tuner.frequency_hz(), 98'000'000);

    // Each mode keeps its own frequency.
    ASSERT_EQ(tuner.put_Mode(AMTUNER_MODE_TV), S_OK);
    EXPECT_EQ(tuner.frequency_hz(), 224'250'000);
    EXPECT_EQ(tuner.put_Mode(AMTunerModeType(4)), E_INVALIDARG);
}

TEST_F(SimulatedCardTest, CaptureFormatOnTheCard) {
    ASSERT_TRUE(SetCaptureFormat(card.streamConfig.get(), 320, 240, 32, 25, 1).ok());
    const std::optional<VideoMediaType> format = card.streamConfig->GetFormat();
    ASSERT_TRUE(format);
    EXPECT_EQ(formatCaps(*format),
              QStringLiteral("video/x-raw,format=UYVY,width=320,height=240,framerate=25/1"));
    // Every capability is one of the colour compression table's formats.
    ASSERT_EQ(card.streamConfig->GetNumberOfCapabilities(), colourCompressionTable().size());
    for (int i = 0; i < colourCompressionTable().size(); ++i)
        EXPECT_EQ(card.streamConfig->GetStreamCaps(i)->fourcc,
                  colourCompressionTable().at(i).fourcc);
    // A width of zero fails before any format could be put on the card as a usable picture size.
    EXPECT_EQ(SetCaptureFormat(card.streamConfig.get(), 0, 240, 32, 25, 5).result, E_FAIL);
}

TEST(SimulatedFaults, EachFaultTakesItsInterfaceAway) {
    struct Case {
        // A comma-separated list of faults. The last case shows that spaces around a name are
        // dropped and that an unknown name is ignored without spoiling the others.
        const char *variable;
        bool crossbar, decoder, tuner, streamConfig;
        ResultCode format; // SetCaptureFormat 768 x 576 at 25 fps
    };
    // Only faults of the stream configuration change the format result; a card without crossbar,
    // decoder or tuner still takes the format. With no-stream-config SetCaptureFormat receives a
    // null pointer and answers E_FAIL.
    const Case cases[] = {
        {"", true, true, true, true, S_OK},
        {"no-crossbar", false, true, true, true, S_OK},
        {"no-decoder", true, false, true, true, S_OK},
        {"no-tuner", true, true, false, true, S_OK},
        {"no-stream-config", true, true, true, false, E_FAIL},
        {"no-videoinfo", true, true, true, true, E_NOTIMPL},
        {"refuse-format", true, true, true, true, E_FAIL},
        {" no-tuner, no-decoder ,unknown-fault", true, false, false, true, S_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variable);
        // Has to be set before the card is opened, as the faults are read from the environment in
        // that call.
        qputenv("ZUVPLAYER_SIMULATED_FAULTS", c.variable);
        const CaptureDeviceInterfaces card =
            openSimulatedTvCard(AutoTuneTable(nullptr), simulatedFaultsFromEnvironment());
        EXPECT_EQ(bool(card.crossbar), c.crossbar);
        EXPECT_EQ(bool(card.decoder), c.decoder);
        EXPECT_EQ(bool(card.tuner), c.tuner);
        EXPECT_EQ(bool(card.streamConfig), c.streamConfig);
        EXPECT_TRUE(card.controls);
        EXPECT_EQ(SetCaptureFormat(card.streamConfig.get(), 768, 576, 32, 25, 5).result, c.format);
    }
    // Without this the last case's faults would stay in the environment for the rest of the
    // process.
    qunsetenv("ZUVPLAYER_SIMULATED_FAULTS");
    EXPECT_EQ(parseSimulatedFaults(QStringLiteral("busy")), SimulatedFaults{.busy = true});
}

// --- Real pipelines ----------------------------------------------------------------------

struct Frame {
    QByteArray rgb;
    // Each byte is widened as unsigned; where char is signed, a bright 200 would otherwise count
    // as -56. An empty frame gives 0 instead of a division by zero.
    double mean() const {
        double sum = 0;
        for (const char byte : rgb)
            sum += quint8(byte);
        return rgb.isEmpty() ? 0 : sum / double(rgb.size());
    }
    // Mean absolute difference per byte.
    double differenceTo(const Frame &other) const {
        // 255 is the largest difference there can be, so a missing frame or one of another size
        // never passes as alike.
        if (rgb.size() != other.rgb.size() || rgb.isEmpty())
            return 255;
        double sum = 0;
        for (qsizetype i = 0; i < rgb.size(); ++i)
            sum += std::abs(int(quint8(rgb[i])) - int(quint8(other.rgb[i])));
        return sum / double(rgb.size());
    }
};

// Owns a pipeline built from a launch string, plus a reference to the element named "sink".
// latest() needs that element to be an appsink; play() works with any sink of that name.
class RunningPipeline {
public:
    explicit RunningPipeline(const char *description) {
        GError *error = nullptr;
        pipeline = adoptGstObject(gst_parse_launch(description, &error));
        // gst_parse_launch can set an error and still return a pipeline, so the two are checked
        // separately.
        if (error) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
        if (pipeline)
            sink = gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink");
    }
    // GStreamer wants an element in the NULL state before its last reference goes. The member
    // pointer drops that reference only after this body has run.
    ~RunningPipeline() {
        if (sink)
            gst_object_unref(sink);
        if (pipeline)
            gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    }
    // An asynchronous state change counts as started; if no data follows, it shows later as an
    // empty result from latest().
    bool play() {
        return pipeline && sink &&
               gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }
    // The newest buffers, after skipping those that may predate the last change.
    QByteArray latest(int buffers = 1) {
        QByteArray data;
        // The first two samples are pulled and thrown away, and the rest are joined: latest(8)
        // pulls ten and returns the last eight.
        for (int i = 0; i < 2 + buffers; ++i) {
            GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND);
            // Null means ten seconds without data, or end of stream. Whatever was gathered so far
            // is dropped, so callers see an empty array.
            if (!sample)
                return {};
            GstMapInfo map;
            // The buffer is borrowed from the sample, so its bytes are copied and unmapped before
            // the sample is released.
            GstBuffer *buffer = gst_sample_get_buffer(sample);
            if (i >= 2 && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                data += QByteArray(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
        }
        return data;
    }

    GstObjectPtr<GstElement> pipeline;
    // A reference of its own, from gst_bin_get_by_name, given back in the destructor.
    GstElement *sink = nullptr;
};

TEST_F(SimulatedCardTest, PictureFollowsStationInputAndControlsLive) {
    ASSERT_TRUE(SetCaptureFormat(card.streamConfig.get(), 160, 120, 32, 25, 5).ok());
    // The card's current format becomes the caps behind the source. The sink holds one frame and
    // drops older ones, so a pull gets a recent picture and not a backlog.
    const QByteArray description =
        QStringLiteral("zuvsimtvsrc ! %1 ! videoconvert ! video/x-raw,format=RGB ! "
                       "appsink name=sink max-buffers=1 drop=true sync=false")
            .arg(formatCaps(*card.streamConfig->GetFormat()))
            .toUtf8();
    RunningPipeline running(description.constData());
    const QList<SimulatedStation> &stations = simulatedTvStations();
    tune(stations.at(0).frequency_hz);
    ASSERT_TRUE(running.play());

    const Frame one{running.latest()};
    // 160 * 3 is 480 bytes a row, already a multiple of four, so GStreamer adds no row padding and
    // the size is exactly 57,600.
    ASSERT_EQ(one.rgb.size(), 160 * 120 * 3);
    tune(stations.at(1).frequency_hz);
    const Frame two{running.latest()};
    tune(stations.at(0).frequency_hz);
    const Frame oneAgain{running.latest()};
    EXPECT_GT(one.differenceTo(two), 20) << "two stations show the same picture";
    EXPECT_LT(one.differenceTo(oneAgain), 1) << "a station's picture is its own";

    // Between stations: snow, which changes from frame to frame.
    tune(300'000'000);
    const Frame snow{running.latest()};
    EXPECT_GT(snow.differenceTo(Frame{running.latest()}), 20);
    EXPECT_GT(snow.differenceTo(one), 20);
    tune(stations.at(0).frequency_hz);

    ASSERT_EQ(card.crossbar->Route(0, kComposite), S_OK);
    const Frame composite{running.latest()};
    EXPECT_GT(composite.differenceTo(one), 20);
    ASSERT_EQ(card.crossbar->Route(0, kVideoTuner), S_OK);

    // Changed while the pipeline runs: the control has to act on the live picture without a
    // restart.
    ASSERT_TRUE(card.controls->setValue(VideoProperty::Brightness, 230));
    const Frame brighter{running.latest()};
    EXPECT_GT(brighter.mean(), one.mean() + 40);
    ASSERT_TRUE(card.controls->setValue(VideoProperty::Brightness, 128));
    EXPECT_LT(Frame{running.latest()}.differenceTo(one), 1);
}

// Zero crossings per second of mono 16-bit samples: twice the tone's frequency.
double crossingsPerSecond(const QByteArray &samples, int rate) {
    const auto *data = reinterpret_cast<const qint16 *>(samples.constData());
    const qsizetype count = samples.size() / 2;
    int crossings = 0;
    // Starts at 1 because each step compares a sample with the one before it. Zero counts as
    // positive, so silence has no crossings. A 1000 Hz tone crosses about 20 times in 480 samples,
    // and 20 * 48000 / 480 gives 2000.
    for (qsizetype i = 1; i < count; ++i)
        crossings += (data[i - 1] < 0) != (data[i] < 0);
    return count ? crossings * double(rate) / double(count) : 0;
}

TEST_F(SimulatedCardTest, EachStationHasItsToneAndBetweenStationsIsSilence) {
    // Unlike the picture sink this one drops nothing, so consecutive buffers join into unbroken
    // sound; gaps would add false crossings.
    RunningPipeline running("zuvsimaudiosrc ! audio/x-raw,format=S16LE,channels=1,rate=48000 ! "
                            "appsink name=sink sync=false");
    const QList<SimulatedStation> &stations = simulatedTvStations();
    tune(stations.at(0).frequency_hz);
    ASSERT_TRUE(running.play());
    for (const SimulatedStation &station : stations.mid(0, 2)) {
        SCOPED_TRACE(station.name.toStdString());
        tune(station.frequency_hz);
        const QByteArray samples = running.latest(8);
        // More than 4800 bytes, which is 2400 samples or 50 ms, so that there are enough crossings
        // to measure.
        ASSERT_GT(samples.size(), 48000 / 10);
        // The tolerance is 7.5 % of the expected rate: for a 1000 Hz tone, 1850 to 2150 crossings
        // pass.
        EXPECT_NEAR(crossingsPerSecond(samples, 48000), 2.0 * station.tone_hz,
                    0.15 * station.tone_hz);
    }
    tune(300'000'000);
    const QByteArray silence = running.latest();
    // Needed before the count, since an empty array would pass as silent with 0 equal to 0.
    ASSERT_FALSE(silence.isEmpty());
    EXPECT_EQ(silence.count('\0'), silence.size());

    ASSERT_EQ(card.crossbar->Route(1, kAudioLine), S_OK);
    EXPECT_NE(running.latest().count('\0'), silence.size()) << "the line input sounds";
}

TEST(SimulatedCardFaults, BusyCardRefusesToStart) {
    // The returned interfaces are discarded at once; the busy fault stays with the card and meets
    // the pipeline below.
    openSimulatedTvCard(AutoTuneTable(nullptr), SimulatedFaults{.busy = true});
    // The fakesink carries the name "sink" so that play() gets past its own check and fails only
    // on the state change.
    RunningPipeline running("zuvsimtvsrc ! fakesink name=sink");
    EXPECT_FALSE(running.play());
    const GstObjectPtr<GstBus> bus(gst_element_get_bus(running.pipeline.get()));
    GstMessage *message = gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR);
    ASSERT_TRUE(message);
    GError *error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    EXPECT_TRUE(g_error_matches(error, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_BUSY));
    EXPECT_STREQ(error->message, "Device 'ZUV Simulated TV Card' is busy");
    g_error_free(error);
    gst_message_unref(message);
    // Opens the card again without faults, or it would stay busy for later pipelines.
    openSimulatedTvCard(AutoTuneTable(nullptr), {});
}

} // namespace
