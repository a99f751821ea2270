/*
 * Tests the sound mixer unit against a simulated mixer, and the ALSA mixer against whatever sound
 * card the machine has. A helper replaces the unit's surroundings with plain fields: when the unit
 * moves the volume slider, the hook stores the value and calls back into the unit, which sets the
 * line on the device. The level behind simulatedLineLevel() is shared with the simulated card and
 * outlives each test, so tests that lower it raise it to full again at the end.
 */
#include "capture/audiomixer.h"
#include "capture/simulatedcard.h"
#include "capture/simulatedmixer.h"
#include "capture/soundmixer.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace zuv;

namespace {

// The mixer unit on a simulated mixer, with the card volume slider as a plain number.
struct Mixer {
    explicit Mixer(bool another = false, bool enhanced = true) : m_enhanced(enhanced) {
        auto owned = std::make_unique<SimulatedMixer>();
        // Taken before the move: the unit owns the device from then on, and this pointer is valid
        // only as long as the unit is.
        device = owned.get();
        SoundMixer::Hooks hooks;
        hooks.tvVolume = [this] { return slider; };
        // Calls back into the unit while the unit is still in the call that moved the slider. It
        // relies on unit being assigned, so the hook must not run during the SoundMixer
        // constructor.
        hooks.setTvVolume = [this](int volume) {
            ++sliderMoves;
            slider = volume;
            unit->setVolume(volume); // the slider sets the Audio Setup volume
        };
        hooks.enhancedAudioMode = [this] { return m_enhanced; };
        hooks.log = [this](const QString &line) { log << line; };
        hooks.message = [this](const QString &text) { messages << text; };
        // The unit writes the volume it stores for a mute through the pointer to saved, and the
        // hooks capture this, so a Mixer has to stay where it was built.
        unit = std::make_unique<SoundMixer>(std::move(owned), &saved, another, std::move(hooks));
    }
    // Audio Setup on "Line In" of the playback destination, bass/treble on, the two sets.
    void chooseLineIn() {
        // Four different levels, so that a reading of the two tones shows which set is in force.
        MixerSettings s;
        s.line = 1;
        s.volume = 65535;
        s.tvLevel1 = 1000;
        s.tvLevel2 = 2000;
        s.defaultLevel1 = 3000;
        s.defaultLevel2 = 4000;
        unit->load(s);
    }
    // The current bass and treble of mixer 0. The optionals are dereferenced unchecked, so this is
    // only for a mixer that is still present.
    std::pair<int, int> tones() const {
        return {*unit->device().toneValue(0, unit->toneList().at(0)),
                *unit->device().toneValue(0, unit->toneList().at(1))};
    }

    SimulatedMixer *device = nullptr;
    std::unique_ptr<SoundMixer> unit;
    int slider = 0;
    // Counts the unit's calls of the hook; a test that assigns slider directly does not add to it.
    int sliderMoves = 0;
    int saved = 0;
    QStringList log;
    QStringList messages;
    bool m_enhanced;
};

} // namespace

TEST(MixerScale, VolumeMapsOntoEachElementsRange) {
    // Volumes run from 0 to 65535 and are clamped to that before scaling. The result is rounded to
    // the nearest step: 32768 * 31 / 65535 is just over 15.5 and becomes 16.
    const struct {
        long minimum, maximum;
        int volume;
        long element;
    } cases[] = {
        {0, 31, 0, 0},
        {0, 31, 65535, 31},
        {0, 31, 32768, 16},
        {0, 31, 70000, 31},
        {0, 31, -5, 0},
        {-10239, 400, 0, -10239},
        {-10239, 400, 65535, 400},
        {5, 5, 40000, 5}, // a range of one value
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_EQ(scaleToElement(c.volume, c.minimum, c.maximum), c.element);
    }
    EXPECT_EQ(scaleFromElement(31, 0, 31), 65535);
    EXPECT_EQ(scaleFromElement(-10239, -10239, 400), 0);
    EXPECT_EQ(scaleFromElement(99, 0, 31), 65535); // a reading out of range is clamped
    // A range of one value leaves nothing to divide by, and the volume reads as 0.
    EXPECT_EQ(scaleFromElement(3, 5, 5), 0);
    // Every step of a small range survives the way there and back.
    for (long step = 0; step <= 31; ++step)
        EXPECT_EQ(scaleToElement(scaleFromElement(step, 0, 31), 0, 31), step);
}

TEST(SoundMixer, StoredChoiceIsTakenOnlyWithALineOtherThanTheDestination) {
    Mixer own;
    MixerSettings s;
    s.line = 0;
    s.destination = 1;
    s.volume = 1234;
    s.enableBassTreble = true;
    own.unit->load(s);
    EXPECT_EQ(own.unit->destinationIndex(), 0);
    EXPECT_FALSE(own.unit->bassTrebleEnabled());

    Mixer lineIn;
    s.line = 1;
    s.destination = 0;
    lineIn.unit->load(s);
    EXPECT_EQ(lineIn.unit->lineNames().at(lineIn.unit->lineIndex()), QStringLiteral("Line In"));
    EXPECT_TRUE(lineIn.unit->bassTrebleEnabled());
    EXPECT_EQ(lineIn.device->volume(0, 0, 0), 1234); // the volume bar set the line
    EXPECT_NEAR(simulatedLineLevel(), 1234 / 65535.0, 1e-6);
    // Puts the shared line level back to full for whichever test runs next.
    lineIn.unit->setVolume(65535);
}

TEST(SoundMixer, MuteForSwitchStoresAndRestoresTheVolume) {
    Mixer m;
    m.chooseLineIn();
    // Assigned directly, as if the user had moved the slider; the unit learns of it through the
    // tvVolume hook when it mutes.
    m.slider = 40000;
    m.unit->MuteForSwitch(true);
    // The volume is stored before the slider goes to 0, otherwise there would be only 0 to return
    // to.
    EXPECT_EQ(m.saved, 40000);
    EXPECT_EQ(m.slider, 0);
    EXPECT_EQ(simulatedLineLevel(), 0.0);        // the card's sound follows the line
    EXPECT_EQ(m.tones(), std::pair(3000, 4000)); // the default set
    m.unit->MuteForSwitch(false);
    EXPECT_EQ(m.slider, 40000);
    EXPECT_NEAR(simulatedLineLevel(), 40000 / 65535.0, 1e-6);
    EXPECT_EQ(m.tones(), std::pair(1000, 2000)); // the TV set
    m.unit->setVolume(65535);
}

TEST(SoundMixer, MuteBoxKeepsTheTvSetAwayButTheVolumeReturns) {
    Mixer m;
    m.chooseLineIn();
    m.slider = 30000;
    QSignalSpy box(m.unit.get(), &SoundMixer::muteCheckedChanged);
    m.unit->CheckBox3Click(true);
    EXPECT_EQ(box.count(), 1);
    EXPECT_EQ(m.slider, 0);
    EXPECT_EQ(m.tones(), std::pair(3000, 4000));
    // A channel change while the box is checked.
    m.slider = 40000;
    // The slider was moved while the box was checked, so this switch stores 40000, no longer the
    // 30000 from when the box was checked. Unmuting brings back the volume but leaves the default
    // tones in place.
    m.unit->MuteForSwitch(true);
    m.unit->MuteForSwitch(false);
    EXPECT_EQ(m.slider, 40000);
    EXPECT_EQ(m.tones(), std::pair(3000, 4000)) << "the TV set came back under the Mute box";
    // Only unchecking the box brings the TV set back; the volume stays at the later 40000.
    m.unit->CheckBox3Click(false);
    EXPECT_EQ(m.slider, 40000);
    EXPECT_EQ(m.tones(), std::pair(1000, 2000));
    m.unit->setVolume(65535);
}

TEST(SoundMixer, LevelsNeedEnhancedModeAndTheOption) {
    // Enhanced mode is off here, and below it is on with the option switched off. In both cases
    // the tones keep the 32768 they had on the device.
    Mixer off(false, false);
    off.chooseLineIn();
    off.unit->RestoreTVBassTreble();
    EXPECT_EQ(off.tones(), std::pair(32768, 32768));

    Mixer disabled;
    disabled.chooseLineIn();
    disabled.unit->setBassTrebleEnabled(false);
    disabled.unit->RestoreTVBassTreble();
    EXPECT_EQ(disabled.tones(), std::pair(32768, 32768));
    disabled.unit->setVolume(65535);
}

TEST(SoundMixer, AnotherInstanceTouchesNothing) {
    // Read first because the level is shared: whatever earlier tests left there must be unchanged
    // at the end.
    const double level = simulatedLineLevel();
    Mixer m(true);
    m.chooseLineIn();
    m.slider = 40000;
    m.unit->MuteForSwitch(true);
    m.unit->MuteForSwitch(false);
    m.unit->CheckBox3Click(true);
    m.unit->setVolume(100);
    m.unit->setMute(true);
    m.unit->RestoreTVBassTreble();
    m.unit->RestoreDefaultBassTreble();
    m.unit->setToneValue(0, 5);
    m.unit->AudioLoad();
    // Counting the writes on the device also catches a call that writes the value already there,
    // which comparing levels would miss.
    EXPECT_EQ(m.device->writes(), 0);
    EXPECT_EQ(m.sliderMoves, 0);
    EXPECT_EQ(m.saved, 0);
    EXPECT_EQ(simulatedLineLevel(), level);
}

TEST(SoundMixer, StoringASetAndTakingTheDefaults) {
    Mixer m;
    m.chooseLineIn();
    QSignalSpy dialog(m.unit.get(), &SoundMixer::toneDialogRequested);
    // Puts the stored default set on the device and asks for the dialog. The changes below go to
    // the device, and acceptToneLevels() then stores them in the default set only, so the TV level
    // is still 1000.
    m.unit->StoreDefaultBassTreble();
    EXPECT_EQ(dialog.count(), 1);
    EXPECT_EQ(m.tones(), std::pair(3000, 4000)); // it starts from the stored set
    m.unit->setToneValue(0, 7000);
    m.unit->setToneValue(1, 8000);
    EXPECT_TRUE(m.unit->acceptToneLevels());
    EXPECT_EQ(m.unit->stored().defaultLevel1, 7000);
    EXPECT_EQ(m.unit->stored().defaultLevel2, 8000);
    EXPECT_EQ(m.unit->stored().tvLevel1, 1000);

    // Nothing has been loaded here, so the levels are incomplete until GetDefault() fills all
    // four.
    Mixer fresh;
    EXPECT_TRUE(fresh.unit->levelsIncomplete());
    fresh.unit->GetDefault();
    EXPECT_FALSE(fresh.unit->levelsIncomplete());
    const MixerSettings s = fresh.unit->stored();
    EXPECT_EQ(std::tuple(s.defaultLevel1, s.defaultLevel2, s.tvLevel1, s.tvLevel2),
              std::tuple(32768, 32768, 32768, 32768));
}

TEST(SoundMixer, OutsideChangesShowAndALostMixerGoesInert) {
    Mixer m;
    m.chooseLineIn();
    QSignalSpy line(m.unit.get(), &SoundMixer::lineChanged);
    // Stands for another program changing the line: one signal has to come, and the unit must then
    // report the new volume and mute.
    m.device->changeFromOutside(0, 0, 5000, true);
    EXPECT_EQ(line.count(), 1);
    EXPECT_EQ(m.unit->volume(), 5000);
    EXPECT_TRUE(m.unit->mute());

    QSignalSpy lists(m.unit.get(), &SoundMixer::listsChanged);
    m.device->disappear();
    EXPECT_EQ(lists.count(), 1);
    EXPECT_EQ(m.log, QStringList{QStringLiteral("mixer lost: Mixer 0")});
    EXPECT_EQ(m.unit->mixerIndex(), -1);
    EXPECT_TRUE(m.unit->lineNames().isEmpty());
    EXPECT_FALSE(m.unit->lineHasVolume());
    // Loading and the outside change have already been counted, so the calls after the loss are
    // measured from here.
    const int writes = m.device->writes();
    m.unit->setVolume(100);
    m.unit->MuteForSwitch(true);
    m.unit->RestoreTVBassTreble();
    m.unit->AudioLoad();
    m.unit->GetDefault();
    EXPECT_EQ(m.device->writes(), writes);
    // setVolume() no longer reaches a line once the mixer is gone, so the shared level is set
    // directly.
    setSimulatedLineLevel(1.0);
}

TEST(SoundMixer, RecordingInputIsRecordedAndEnabledAgain) {
    Mixer m;
    m.chooseLineIn();
    // On the recording destination the last argument marks the selected input; it does not silence
    // the line. AudioApply() notes the one selected at that moment.
    m.device->setLine(0, 1, 1, 32768, true); // Microphone selected
    m.unit->AudioApply();
    EXPECT_EQ(m.unit->tvAudioInputName(), QStringLiteral("Microphone"));
    EXPECT_EQ(m.messages, QStringList{QStringLiteral("Sound settings saved succesfully...")});
    m.device->setLine(0, 1, 0, 32768, true); // back to Line In
    // Loading selects the noted Microphone again and thereby takes the selection away from Line
    // In.
    m.unit->AudioLoad();
    EXPECT_EQ(m.device->mute(0, 1, 1), true);
    EXPECT_EQ(m.device->mute(0, 1, 0), false);
    m.unit->setVolume(65535);
}

TEST(AlsaMixer, ReadsAndWritesBackACardsLines) {
    const std::unique_ptr<AudioMixer> alsa = makeAlsaMixer();
    if (alsa->mixerCount() == 0)
        GTEST_SKIP() << "this machine has no ALSA sound card; the scaling is tested above";
    for (int mixer = 0; mixer < alsa->mixerCount(); ++mixer) {
        const QStringList destinations = alsa->destinations(mixer);
        for (int d = 0; d < destinations.size(); ++d) {
            const int lines = int(alsa->sourceLines(mixer, d).size());
            // Line -1 is the destination's own control; the source lines count from 0.
            for (int line = -1; line < lines; ++line) {
                const std::optional<int> volume = alsa->volume(mixer, d, line);
                const std::optional<bool> mute = alsa->mute(mixer, d, line);
                if (!volume && !mute)
                    continue;
                // Writing back what was read leaves the line as it was.
                EXPECT_TRUE(
                    alsa->setLine(mixer, d, line, volume.value_or(0), mute.value_or(false)));
                if (volume) {
                    // Half the full scale is allowed because an element may have very few steps:
                    // with only two, rounding can move a volume by up to that much.
                    EXPECT_LE(std::abs(*alsa->volume(mixer, d, line) - *volume), 65535 / 2);
                }
                // Compares the optionals, so a line without a mute switch must still report none.
                EXPECT_EQ(alsa->mute(mixer, d, line), mute);
            }
        }
    }
}
