/*
 * Checks how stored capture choices are matched to the devices present, how a device is traced to
 * its ALSA card number, and how listed devices become sources or opened interfaces. The first two
 * tests feed tables of plain values to restoreDeviceChoice and alsaCardOf, so they need no
 * hardware. The others take CaptureDevice entries, either from enumerateCaptureDevices or built by
 * hand, and pass them to createCaptureSource or openCaptureDevice, which report failure through an
 * empty result and an error text.
 */
#include "capture/devicelist.h"
#include "capture/simulatedcard.h"

#include <gtest/gtest.h>

using namespace zuv;

namespace {

TEST(DeviceRestore, StoredChoiceAgainstThePresentDevices) {
    struct Case {
        const char *what;
        // In order: video flag and index, audio flag and index, then the checked video and audio
        // menu items, where -1 means no item was checked.
        StoredDeviceChoice stored;
        int videoCount;
        int audioCount;
        RestoredDeviceChoice expected;
    };
    using O = std::optional<int>;
    // A valid menu item outranks the flag and index: {false, -1, false, 0, 1, 0} with two video
    // devices and one audio device restores video 1 and audio 0. An index counts only if its flag
    // is set and it is below the device count. The stored audio index also needs the video flag.
    const Case cases[] = {
        {"nothing stored", {}, 2, 1, {}},
        {"video device index", {true, 1, false, 0, -1, -1}, 2, 1, {O(1), {}, {}, {}}},
        {"video index beyond the list", {true, 2, false, 0, -1, -1}, 2, 1, {}},
        {"video index without the chosen flag", {false, 1, false, 0, -1, -1}, 2, 1, {}},
        {"audio device with the video flag",
         {true, 0, true, 0, -1, -1},
         2,
         1,
         {O(0), O(0), {}, {}}},
        {"audio device without the video flag", {false, 0, true, 0, -1, -1}, 2, 1, {}},
        {"audio index beyond the list", {true, 0, true, 1, -1, -1}, 2, 1, {O(0), {}, {}, {}}},
        {"menu items are re-selected", {false, -1, false, 0, 1, 0}, 2, 1, {O(1), O(0), O(1), O(0)}},
        {"menu item wins over the stored index",
         {true, 0, false, 0, 1, -1},
         2,
         1,
         {O(1), {}, O(1), {}}},
        {"menu item beyond the list keeps the stored index",
         {true, 0, false, 0, 5, -1},
         2,
         1,
         {O(0), {}, {}, {}}},
        {"audio menu item beyond the list", {false, -1, false, 0, -1, 1}, 2, 1, {}},
        {"every index beyond a machine without devices", {true, 0, true, 0, 0, 0}, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const RestoredDeviceChoice restored =
            restoreDeviceChoice(c.stored, c.videoCount, c.audioCount);
        // These are optionals, so an absent choice differs from device 0.
        EXPECT_EQ(restored.videoDevice, c.expected.videoDevice);
        EXPECT_EQ(restored.audioDevice, c.expected.audioDevice);
        EXPECT_EQ(restored.checkedVideoItem, c.expected.checkedVideoItem);
        EXPECT_EQ(restored.checkedAudioItem, c.expected.checkedAudioItem);
        EXPECT_EQ(restored.videoDeviceChosen(), c.expected.videoDevice.has_value());
    }
}

TEST(DeviceEnumeration, AnAudioDeviceNamesItsAlsaCard) {
    struct Case {
        const char *what;
        const char *properties; // a GstStructure in its text form, or null
        const char *description;
        int card;
    };
    // The card number may come from a property, as text or integer, or from the device named in
    // the description. For "hw:3,0" the card is 3; the 0 after the comma is the device on that
    // card. Text such as "one" or "PCH" gives -1 and is not looked up.
    const Case cases[] = {
        {"pulse's text property", "props, alsa.card=(string)1", "pulsesrc device=x", 1},
        {"pipewire's number", "props, api.alsa.pcm.card=(int)2", "pipewiresrc path=7", 2},
        {"a text that is not a number", "props, alsa.card=(string)one", "pulsesrc device=x", -1},
        {"alsasrc's hw device", nullptr, "alsasrc device=hw:3,0", 3},
        {"alsasrc's plughw by number", nullptr, "alsasrc device=\"plughw:CARD=4,DEV=0\"", 4},
        {"a card named, not numbered", nullptr, "alsasrc device=hw:CARD=PCH", -1},
        {"no card at all", "props, device.api=(string)pulse", "pulsesrc device=x", -1},
    };
    for (const Case &c : cases) {
        GstStructure *properties =
            c.properties ? gst_structure_from_string(c.properties, nullptr) : nullptr;
        // gst_structure_from_string also returns null for text it can't parse. Without this check
        // a mistyped case would quietly run as one without properties.
        ASSERT_TRUE(!c.properties || properties) << c.what;
        EXPECT_EQ(alsaCardOf(properties, QString::fromLatin1(c.description)), c.card) << c.what;
        // The test still owns the structure after alsaCardOf has read it. Cases without properties
        // have nothing to free.
        if (properties)
            gst_structure_free(properties);
    }
}

TEST(DeviceEnumeration, SimulatedDevicesComeFirstAndBuildTheirSources) {
    const QList<CaptureDevice> video = enumerateCaptureDevices(CaptureDeviceKind::Video, true);
    const QList<CaptureDevice> audio = enumerateCaptureDevices(CaptureDeviceKind::Audio, true);
    // first() must not be called on an empty list, so these two checks stop the test rather than
    // let it go on.
    ASSERT_FALSE(video.isEmpty());
    ASSERT_FALSE(audio.isEmpty());
    EXPECT_EQ(video.first().name, QStringLiteral("ZUV Simulated TV Card"));
    EXPECT_EQ(audio.first().name, QStringLiteral("ZUV Simulated Audio Capture"));
    EXPECT_EQ(std::count_if(video.begin(), video.end(), [](auto &d) { return d.simulated; }), 1);

    for (const CaptureDevice &device : {video.first(), audio.first()}) {
        QString error;
        const GstObjectPtr<GstElement> source = createCaptureSource(device, &error);
        ASSERT_TRUE(source) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        // A source made of several elements has a "src" pad only if its bin exposes one. The pad
        // comes back as a new reference, which the smart pointer has to hold.
        const GstObjectPtr<GstPad> pad(gst_element_get_static_pad(source.get(), "src"));
        EXPECT_TRUE(pad) << "the source links as one element";
    }

    // Without simulated devices only what the system has is listed.
    for (const CaptureDevice &device : enumerateCaptureDevices(CaptureDeviceKind::Video, false))
        EXPECT_FALSE(device.simulated);
}

TEST(DeviceEnumeration, DevicesThatCannotBeOpenedFailCleanly) {
    QString error;
    EXPECT_FALSE(createCaptureSource(
        {QStringLiteral("broken"), QStringLiteral("no-such-element-factory"), {}, false}, &error));
    EXPECT_FALSE(error.isEmpty());

    const CaptureDevice gone{QStringLiteral("Gone"),
                             QStringLiteral("v4l2src device=/dev/video-zuv-missing"),
                             QStringLiteral("/dev/video-zuv-missing"), false};
    // Emptied so that the text checked below can come only from the failed opening.
    error.clear();
    EXPECT_FALSE(openCaptureDevice(gone, AutoTuneTable(nullptr), {}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("/dev/video-zuv-missing"))) << error.toStdString();

    // A device without a V4L2 node (a PipeWire camera, say) opens with no interfaces.
    const CaptureDevice camera{QStringLiteral("Camera"), QStringLiteral("pipewiresrc"), {}, false};
    const auto interfaces = openCaptureDevice(camera, AutoTuneTable(nullptr), {}, &error);
    // Opening succeeds here with a result whose members are all null, which differs from the empty
    // result of a failure. The result must exist before its members are read.
    ASSERT_TRUE(interfaces);
    EXPECT_FALSE(interfaces->crossbar || interfaces->decoder || interfaces->tuner ||
                 interfaces->streamConfig || interfaces->controls);
}

} // namespace
