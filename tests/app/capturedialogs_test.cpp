#include "support/app_fixture.h"

#include "app/broadcastoptions.h"
#include "app/capturecommands.h"
#include "app/capturepropertypages.h"
#include "app/secondarywindows.h"
#include "capture/analogvideostandard.h"
#include "capture/propertypages.h"
#include "capture/simulatedcard.h"
#include "capture/soundmixer.h"
#include "core/captureoptions.h"
#include "core/settings.h"
#include "platform/filtergraph.h"
#include "platform/registry.h"
#include "tools/languagepack.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::test;

namespace {

const QString kRange = QStringLiteral("Please select a number between 1 and 30");

} // namespace

// Advanced Settings OK takes 1..30; the frame rate itself waits for Capture View Options.
TEST(AdvancedSettings, OkTakesFramesPerSecondFromOneToThirty) {
    struct Case {
        const char *text;
        QString message; // empty: accepted
    };
    const Case cases[] = {
        {"0", kRange},
        {"1", {}},
        {"30", {}},
        {"31", kRange},
        {"abc", QStringLiteral("'abc' is not a valid integer value")},
        {"", QStringLiteral("'' is not a valid integer value")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Settings settings;
        ScriptedDialogService dialogs;
        TForm15 form;
        form.FormCreate(settings, dialogs);
        EXPECT_EQ(form.Edit1->text(), QStringLiteral("25"));
        EXPECT_EQ(form.ComboBox2->currentText(), QStringLiteral("YUY2"));
        form.show();
        form.Edit1->setText(QString::fromUtf8(c.text));
        form.CheckBox1->setChecked(true);
        form.Button1->click();
        EXPECT_EQ(dialogs.messageTexts(),
                  c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(form.isVisible(), !c.message.isEmpty());
        EXPECT_EQ(settings.useCapturePin, c.message.isEmpty());
        EXPECT_EQ(settings.captureFps, 25);
    }
}

TEST(AdvancedSettings, ColourCompressionIsTakenAtOnceAndCancelUndoesNothing) {
    Settings settings;
    ScriptedDialogService dialogs;
    TForm15 form;
    form.FormCreate(settings, dialogs);
    EXPECT_EQ(form.ComboBox2->count(), 8);
    form.show();
    form.ComboBox2->setCurrentIndex(1);
    EXPECT_EQ(settings.colourCompression, 1);
    form.Button2->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(settings.colourCompression, 1);
}

// The Capture View Options OK: all of the choice or, with its message, none of it.
TEST(CaptureViewOptions, OkStoresTheChoiceOrNothing) {
    struct Case {
        const char *name;
        const char *fps;
        int resolution;
        QString message;
        int width, height, storedFps;
    };
    const Case cases[] = {
        {"valid", "15", 4, {}, 320, 240, 15},
        {"no resolution chosen", "30", -1, {}, 768, 576, 30},
        {"not a number", "x1", 7, QStringLiteral("'x1' is not a valid integer value"), 640, 480,
         20},
        {"zero frames", "0", 7, kRange, 640, 480, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        // A stored width outside the table selects nothing.
        settings.captureWidth = c.resolution < 0 ? 700 : 640;
        settings.captureHeight = 480;
        settings.captureFps = 20;
        ScriptedDialogService dialogs;
        int reapplied = 0;
        TForm6 form;
        TForm6::Hooks hooks;
        hooks.settings = &settings;
        hooks.dialogs = &dialogs;
        hooks.frameRateText = [&] { return QString::fromUtf8(c.fps); };
        hooks.reapply = [&] { ++reapplied; };
        form.setHooks(hooks);
        form.show();
        EXPECT_EQ(form.resolutionItem(), c.resolution < 0 ? -1 : 7); // 640 x 480
        form.setResolutionItem(c.resolution);
        form.ComboBox1->setCurrentIndex(2);
        form.CheckBox3->setChecked(true);
        form.OkButton->click();
        EXPECT_EQ(dialogs.messageTexts(),
                  c.message.isEmpty() ? QStringList() : QStringList{c.message});
        const bool ok = c.message.isEmpty();
        EXPECT_EQ(reapplied, ok ? 1 : 0);
        EXPECT_EQ(form.isVisible(), !ok);
        EXPECT_EQ(settings.captureWidth, c.width);
        EXPECT_EQ(settings.captureHeight, c.height);
        EXPECT_EQ(settings.captureFps, c.storedFps);
        EXPECT_EQ(settings.deinterlaceMode, ok ? 2 : 0);
        EXPECT_EQ(settings.webcamMode, ok);
    }
}

TEST(CaptureViewOptions, ShowTakesTheSettingsAndCancelKeepsThem) {
    Settings settings;
    settings.captureWidth = 700; // not in the table: the selection stays as it was
    settings.deinterlaceMode = 1;
    settings.compatibilityMode = false;
    ScriptedDialogService dialogs;
    LanguageTexts texts;
    texts.setText(LanguageDialog::CaptureViewOptions, QStringLiteral("Video Settings"),
                  QStringLiteral("Videoeinstellungen"));
    TForm6 form;
    TForm6::Hooks hooks;
    hooks.settings = &settings;
    hooks.dialogs = &dialogs;
    hooks.texts = &texts;
    hooks.captureEngaged = [] { return false; };
    form.setHooks(hooks);
    form.setResolutionItem(2);
    form.show();
    EXPECT_EQ(form.resolutionItem(), 2);
    EXPECT_EQ(form.ComboBox1->currentIndex(), 1);
    EXPECT_FALSE(form.CheckBox1->isChecked());
    EXPECT_FALSE(form.CheckBox1->isVisible());
    EXPECT_EQ(form.VideoSettingsButton->text(), QStringLiteral("Videoeinstellungen"));
    // "Config" only with the DScaler deinterlacer.
    EXPECT_FALSE(form.ConfigButton->isEnabled());
    form.ComboBox1->setCurrentIndex(2);
    EXPECT_TRUE(form.ConfigButton->isEnabled());
    // Without a live capture graph the pages are refused.
    form.VideoSettingsButton->click();
    form.ConfigButton->click();
    EXPECT_EQ(dialogs.messageTexts(),
              (QStringList{QStringLiteral("Please engage capture mode first"),
                           QStringLiteral("Please engage tv mode first")}));
    form.CancelButton->click();
    EXPECT_EQ(form.ComboBox1->currentIndex(), 1);
    EXPECT_EQ(settings.deinterlaceMode, 1);
    EXPECT_FALSE(form.isVisible());
}

// The property pages on the simulated card while TV runs, through the window's commands.
class CapturePagesTest : public testing::Test {
protected:
    void SetUp() override {
        TForm1 *form = app.start({QStringLiteral("--simulated-devices")});
        ASSERT_NE(form, nullptr);
        SecondaryWindows::create(form);
        app.showAndSettle();
        store = RegistryStore::openInMemory();
        card = openSimulatedTvCard(AutoTuneTable(store.get()), {});
        card.controls->setValue(VideoProperty::Brightness, 128);
        card.crossbar->Route(0, 0);
        card.decoder->put_TVFormat(AnalogVideo_PAL_B);
        form->core().captureDevices().OnSelectDevice(0);
    }

    void startTv(int deinterlaceMode) {
        PlayerCore &core = app.form->core();
        core.settings().deinterlaceMode = deinterlaceMode;
        core.tv().Capture1Click();
        ASSERT_TRUE(waitFor([&] { return core.graph().state() == GraphState::Running; }, 15000));
        ASSERT_TRUE(core.tv().liveCaptureEngaged());
    }

    CaptureCommands &commands() { return app.form->captureCommands(); }

    AppFixture app;
    std::unique_ptr<RegistryStore> store;
    CaptureDeviceInterfaces card;
};

TEST_F(CapturePagesTest, VideoSettingsChangeTheCardAndCancelPutsThemBack) {
    ASSERT_NO_FATAL_FAILURE(startTv(0));
    PropertyFrame *frame = commands().ShowPropPage();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), QString::fromLatin1(kSimulatedTvCardName));
    auto *brightness = frame->findChild<QSlider *>(QStringLiteral("Brightness"));
    ASSERT_NE(brightness, nullptr);
    EXPECT_EQ(brightness->value(), 128);
    EXPECT_EQ(frame->findChildren<QSlider *>().size(), 4);
    brightness->setValue(230);
    EXPECT_EQ(card.controls->value(VideoProperty::Brightness), 230);
    frame->cancel();
    EXPECT_EQ(card.controls->value(VideoProperty::Brightness), 128);
}

TEST_F(CapturePagesTest, CrossbarAndTunerPages) {
    ASSERT_NO_FATAL_FAILURE(startTv(0));
    PropertyFrame *crossbar = commands().ShowCrossbars();
    ASSERT_NE(crossbar, nullptr);
    auto *video = crossbar->findChild<QComboBox *>(QStringLiteral("Output0"));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->count(), 3); // the video inputs only
    const int composite = video->findData(1);
    ASSERT_GE(composite, 0);
    video->setCurrentIndex(composite);
    emit video->activated(composite);
    EXPECT_EQ(card.crossbar->get_IsRoutedTo(0), 1);
    crossbar->accept();

    PropertyFrame *tuner = commands().ShowTVTuner();
    ASSERT_NE(tuner, nullptr);
    auto *standard = tuner->findChild<QComboBox *>(QStringLiteral("Standard"));
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->currentData().toInt(), AnalogVideo_PAL_B);
    const int ntsc = standard->findData(AnalogVideo_NTSC_M);
    ASSERT_GE(ntsc, 0);
    emit standard->activated(ntsc);
    EXPECT_EQ(card.decoder->get_TVFormat(), AnalogVideo_NTSC_M);
    // A frequency outside the tuner's range is refused with a message.
    auto *frequency = tuner->findChild<QDoubleSpinBox *>(QStringLiteral("Frequency"));
    ASSERT_NE(frequency, nullptr);
    frequency->setValue(1500.0);
    tuner->findChild<QPushButton *>(QStringLiteral("Tune"))->click();
    ASSERT_EQ(app.dialogs.messages().size(), 1);
    EXPECT_TRUE(app.dialogs.messages().at(0).text.startsWith(QStringLiteral("The frequency")));
    tuner->cancel();
    EXPECT_EQ(card.decoder->get_TVFormat(), AnalogVideo_PAL_B);
}

TEST_F(CapturePagesTest, ConfigShowsTheGreedyhSettingsOnlyWhenItRuns) {
    ASSERT_NO_FATAL_FAILURE(startTv(0));
    EXPECT_EQ(commands().ShowPropPageDscaler(), nullptr);
    ASSERT_EQ(app.dialogs.messages().size(), 1);
    EXPECT_TRUE(app.dialogs.messages().at(0).text.startsWith(
        QStringLiteral("There was an error accessing interfaces for the DScaler")));

    ASSERT_NO_FATAL_FAILURE(startTv(2));
    PropertyFrame *frame = commands().ShowPropPageDscaler();
    ASSERT_NE(frame, nullptr);
    auto *mode = frame->findChild<QComboBox *>(QStringLiteral("mode"));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(frame->findChild<QWidget *>(QStringLiteral("method")), nullptr);
    const GstObjectPtr<GstElement> deinterlacer =
        findGreedyhDeinterlacer(app.form->core().graph().pipeline());
    ASSERT_TRUE(deinterlacer);
    const auto modeNow = [&] {
        gint value = -1;
        g_object_get(deinterlacer.get(), "mode", &value, nullptr);
        return value;
    };
    const int before = modeNow();
    const int interlaced = mode->findText(QStringLiteral("interlaced"));
    ASSERT_GE(interlaced, 0);
    emit mode->activated(interlaced);
    EXPECT_EQ(modeNow(), mode->itemData(interlaced).toInt());
    EXPECT_NE(modeNow(), before);
    frame->cancel();
    EXPECT_EQ(modeNow(), before);
}

TEST_F(CapturePagesTest, AudioPagesShowTheRecordingInputsOfTheChosenDevice) {
    PlayerCore &core = app.form->core();
    // No audio capture device chosen: nothing to show, and nothing said.
    EXPECT_EQ(commands().ShowPropPageAudio(), nullptr);
    EXPECT_TRUE(app.dialogs.messages().isEmpty());

    core.captureDevices().OnSelectDevice2(0);
    PropertyFrame *frame = commands().ShowPropPageAudio();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), QString::fromLatin1(kSimulatedAudioCaptureName));
    AudioMixer &mixer = core.mixer().device();
    const int recording = recordingDestination(mixer, 0);
    ASSERT_GE(recording, 0);
    auto *lineIn = frame->findChild<QCheckBox *>(QStringLiteral("Line In Record"));
    auto *microphone = frame->findChild<QCheckBox *>(QStringLiteral("Microphone Record"));
    auto *lineInVolume = frame->findChild<QSlider *>(QStringLiteral("Line In Volume"));
    ASSERT_TRUE(lineIn && microphone && lineInVolume);
    EXPECT_TRUE(lineIn->isChecked());
    EXPECT_FALSE(microphone->isChecked());
    EXPECT_EQ(lineInVolume->value(), 32768);

    // Changes reach the card at once; the input the card lets go of shows it.
    microphone->setChecked(true);
    EXPECT_EQ(mixer.mute(0, recording, 1), true);
    EXPECT_EQ(mixer.mute(0, recording, 0), false);
    EXPECT_FALSE(lineIn->isChecked());
    lineInVolume->setValue(60000);
    EXPECT_EQ(mixer.volume(0, recording, 0), 60000);
    // Cancel puts back what the page found.
    frame->cancel();
    EXPECT_EQ(mixer.mute(0, recording, 0), true);
    EXPECT_EQ(mixer.mute(0, recording, 1), false);
    EXPECT_EQ(mixer.volume(0, recording, 0), 32768);

    // The Broadcasting Options' "Audio" button opens them while a capture mode runs, owned by
    // that dialog so that they take input while it holds the window.
    ASSERT_NO_FATAL_FAILURE(startTv(0));
    core.commands().run(QStringLiteral("BroadcastingOptions1"));
    auto *form8 = app.form->findChild<TForm8 *>();
    ASSERT_NE(form8, nullptr);
    form8->AudioButton->click();
    EXPECT_TRUE(app.dialogs.messages().isEmpty());
    const auto frames = form8->findChildren<PropertyFrame *>();
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](PropertyFrame *shown) {
        return shown->isVisible() &&
               shown->windowTitle() == QString::fromLatin1(kSimulatedAudioCaptureName);
    }));
    form8->reject();
}
