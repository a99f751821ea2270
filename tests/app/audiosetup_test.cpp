#include "support/scripteddialogservice.h"

#include "app/audiosetup.h"
#include "app/fmstation.h"
#include "capture/fmradio.h"
#include "capture/simulatedcard.h"
#include "capture/simulatedmixer.h"
#include "capture/soundmixer.h"
#include "platform/registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

using namespace zuv;

namespace {

struct Dialogs {
    Dialogs() {
        auto owned = std::make_unique<SimulatedMixer>();
        device = owned.get();
        SoundMixer::Hooks hooks;
        hooks.enhancedAudioMode = [] { return true; };
        mixer = std::make_unique<SoundMixer>(std::move(owned), &saved, false, hooks);
        setup.attach(*mixer);
        tones.attach(*mixer);
    }
    SimulatedMixer *device = nullptr;
    int saved = 0;
    std::unique_ptr<SoundMixer> mixer;
    TForm14 setup;
    TForm19 tones;
};

} // namespace

TEST(AudioSetupWindow, ShowsWhatTheChosenLineOffersAndSetsIt) {
    Dialogs d;
    TForm14 &w = d.setup;
    EXPECT_EQ(w.ComboBox3->currentText(), QStringLiteral("Mixer 0"));
    EXPECT_EQ(w.ComboBox1->count(), 2);
    EXPECT_EQ(w.ComboBox2->itemText(1), QStringLiteral("Line In"));

    // The recording destination's own line has neither control.
    w.ComboBox1->activated(1);
    EXPECT_TRUE(w.NoVolume->isVisibleTo(&w));
    EXPECT_FALSE(w.TrackBar->isVisibleTo(&w));
    EXPECT_TRUE(w.NoMute->isVisibleTo(&w));
    // Its Line In is selected for recording; choosing the microphone moves the selection.
    w.ComboBox2->activated(1);
    EXPECT_TRUE(w.CheckBox->isVisibleTo(&w));
    EXPECT_TRUE(w.CheckBox->isChecked());
    w.ComboBox2->activated(2);
    w.CheckBox->click();
    EXPECT_EQ(d.device->mute(0, 1, 1), true);
    EXPECT_EQ(d.device->mute(0, 1, 0), false);

    // Playback Line In: the bar sets the card's line; the card volume slider moves the bar.
    w.ComboBox1->activated(0);
    w.ComboBox2->activated(1);
    w.TrackBar->setValue(20000);
    EXPECT_EQ(d.device->volume(0, 0, 0), 20000);
    d.mixer->setVolume(65535);
    EXPECT_EQ(w.TrackBar->value(), 65535);
    w.Button2->click();
    EXPECT_EQ(d.saved, 65535);
    EXPECT_FALSE(w.StoreTvButton->isEnabled());
    w.CheckBox1->click();
    EXPECT_TRUE(w.StoreTvButton->isEnabled());

    // The card pulled out: the lists empty and the controls go inert.
    d.device->disappear();
    EXPECT_EQ(w.ComboBox2->count(), 0);
    EXPECT_FALSE(w.TrackBar->isEnabled());
    setSimulatedLineLevel(1.0);
}

TEST(AudioSetupWindow, BassTrebleDialogRecordsTheAskedSet) {
    Dialogs d;
    MixerSettings s;
    s.line = 1;
    s.volume = 65535;
    d.mixer->load(s);
    d.setup.StoreTvButton->click();
    EXPECT_TRUE(d.tones.isVisible());
    ASSERT_EQ(d.tones.ListBox1->count(), 2);
    EXPECT_EQ(d.tones.ListBox1->item(0)->text(), QStringLiteral("Bass (Playback)"));
    EXPECT_FALSE(d.tones.TrackBar1->isEnabled()); // nothing selected yet
    d.tones.ListBox1->setCurrentRow(0);
    d.tones.TrackBar1->setValue(11111);
    d.tones.ListBox1->setCurrentRow(1);
    d.tones.TrackBar1->setValue(22222);
    d.tones.OkButton->click();
    EXPECT_FALSE(d.tones.isVisible());
    EXPECT_EQ(d.mixer->stored().tvLevel1, 11111);
    EXPECT_EQ(d.mixer->stored().tvLevel2, 22222);
    EXPECT_EQ(d.mixer->stored().defaultLevel1, 0);
}

TEST(FmStationWindow, EditsTheSelectedLine) {
    auto store = RegistryStore::openInMemory();
    ScriptedDialogService dialogs;
    FmRadio radio(*store, {});
    radio.acceptEditedLine(QStringLiteral("104.50 - Pop"));
    radio.setSelected(0);
    TForm12 form;
    form.attach(radio, dialogs);
    form.Edit1Click();
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("104.50"));
    EXPECT_EQ(form.Edit2->text(), QStringLiteral("Pop"));
    EXPECT_EQ(form.windowOpacity(), 1.0);
    form.Edit1->setText(QStringLiteral("10450"));
    form.Button1->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{QStringLiteral("Incorrect FM frequency")});
    EXPECT_TRUE(form.isVisible());
    form.Edit1->setText(QStringLiteral("98.00"));
    form.Edit2->clear();
    form.Button1->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowOpacity(), 0.0);
    EXPECT_EQ(radio.stations(), QStringList{QStringLiteral("98.00")});

    // Opened again after Cancel took the focus, typing goes into the frequency.
    form.Edit1Click();
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    form.Edit1Click();
    EXPECT_EQ(form.focusWidget(), form.Edit1);
    EXPECT_EQ(form.Edit1->selectedText(), QStringLiteral("98.00"));
}
