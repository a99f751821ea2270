#include "support/app_fixture.h"

#include "app/controlpanel.h"
#include "app/secondarywindows.h"
#include "core/controlpanel.h"
#include "core/playercore.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::test;
using namespace Qt::StringLiterals;

namespace {

const QStringList kSimulated{u"--simulated-devices"_s};

struct Panel {
    Panel() {
        form = app.start(kSimulated);
        if (!form)
            return;
        panel = SecondaryWindows::create(form).Form13;
        app.showAndSettle();
    }
    PlayerCore &core() { return form->core(); }
    bool checked(const char *id) { return core().commands().isChecked(QString::fromLatin1(id)); }

    AppFixture app;
    TForm1 *form = nullptr;
    TForm13 *panel = nullptr;
};

// Every control set to something other than what the player had.
ControlPanelState changedFrom(const ControlPanelState &s) {
    ControlPanelState c = s;
    c.videoRenderer = 1;
    c.autoFullScreenStart = !s.autoFullScreenStart;
    c.rememberMode = !s.rememberMode;
    c.compactMode = !s.compactMode;
    c.rememberWindowPosition = !s.rememberWindowPosition;
    c.showLogo = !s.showLogo;
    c.fadeIn = !s.fadeIn;
    c.aspectRatio = 2;
    c.timeSettings = 0;
    c.offerAutoResume = !s.offerAutoResume;
    c.autoResume = !s.autoResume;
    c.audioRenderer = int(s.audioRenderers.size()) - 1;
    c.applyDeinterlace = !s.applyDeinterlace;
    c.captureCard = int(s.captureCards.size()) - 1;
    c.resolution = 2; // 160x120
    c.deinterlace = 2;
    c.compatibilityMode = !s.compatibilityMode;
    c.audioCard = int(s.audioCards.size()) - 1;
    c.enhancedAudioMode = !s.enhancedAudioMode;
    c.osdChannelNames = !s.osdChannelNames;
    c.inputResolution = 5;  // 640x480: deinterlaced, not previewed
    c.outputResolution = 1; // 240x180
    c.codec = 6;
    c.useDeinterlaceFilter = true;
    c.useDeinterlaceFilterEnabled = true;
    c.previewWhileBroadcast = false;
    c.previewWhileBroadcastEnabled = false;
    c.saveBroadcast = !s.saveBroadcast;
    c.callvoteMode = !s.callvoteMode;
    c.denyRemoteChannel = !s.denyRemoteChannel;
    return c;
}

} // namespace

// Apply writes every control into the player's state, and gathering again shows exactly it.
TEST(ControlPanel, ApplyAndGatherRoundTrip) {
    Panel p;
    ASSERT_TRUE(p.panel);
    p.panel->show();
    const ControlPanelState before = p.panel->controls();
    ASSERT_FALSE(before.captureCards.isEmpty());
    ASSERT_FALSE(before.audioCards.isEmpty());
    ASSERT_FALSE(before.audioRenderers.isEmpty());
    EXPECT_EQ(before.videoRenderer, 0);
    EXPECT_EQ(before.resolution, 8); // 768x576 by default
    const ControlPanelState wanted = changedFrom(before);
    p.panel->showControls(wanted);
    EXPECT_TRUE(p.panel->Button3Click());

    const Settings &s = p.core().settings();
    EXPECT_EQ(p.core().statusPanel(3), u"VMR9"_s);
    EXPECT_TRUE(p.checked("Crop1"));
    EXPECT_FALSE(p.checked("LetterBox1"));
    EXPECT_TRUE(p.checked("Elapsed1"));
    EXPECT_FALSE(p.checked("Remaining1"));
    EXPECT_EQ(p.checked("CompactMode1"), wanted.compactMode);
    EXPECT_EQ(p.checked("SilentChannelChange1"), wanted.enhancedAudioMode);
    EXPECT_EQ(QSize(s.captureWidth, s.captureHeight), QSize(160, 120));
    EXPECT_EQ(QSize(s.broadcastInputWidth, s.broadcastInputHeight), QSize(640, 480));
    EXPECT_EQ(QSize(s.broadcastOutputWidth, s.broadcastOutputHeight), QSize(240, 180));
    EXPECT_EQ(s.deinterlaceMode, 2);
    EXPECT_EQ(s.broadcastCodec, 6);
    EXPECT_EQ(s.remoteChannelChange, !wanted.denyRemoteChannel);
    EXPECT_EQ(p.core().captureDevices().videoDeviceIndex(), wanted.captureCard);
    EXPECT_EQ(p.core().captureDevices().audioDeviceIndex(), wanted.audioCard);
    EXPECT_EQ(p.core().playback().renderers->chosenIndex(), wanted.audioRenderer);
    EXPECT_TRUE(p.form->ui.Devices->actions().at(wanted.captureCard)->isChecked());

    p.panel->GatherInfo();
    EXPECT_TRUE(p.panel->controls() == wanted);
}

// Apply stops silently at an empty device list: the steps before it stay applied, the later ones
// are skipped.
TEST(ControlPanel, ApplyStopsAtTheFirstEmptyDeviceList) {
    struct Case {
        const char *list;
        void (*empty)(ControlPanelState &);
        // The last step made and the first one skipped, as the player shows them.
        bool (*lastMade)(Panel &, const ControlPanelState &);
        bool (*firstSkipped)(Panel &, const ControlPanelState &);
    };
    const Case cases[] = {
        {"audio renderers",
         [](ControlPanelState &s) {
             s.audioRenderers.clear();
             s.audioRenderer = -1;
         },
         [](Panel &p, const ControlPanelState &s) {
             return p.checked("ApplyDeinterlace1") == s.applyDeinterlace;
         },
         [](Panel &p, const ControlPanelState &) {
             return p.core().settings().captureWidth == 768;
         }},
        {"video capture devices",
         [](ControlPanelState &s) {
             s.captureCards.clear();
             s.captureCard = -1;
         },
         [](Panel &p, const ControlPanelState &s) {
             return p.core().playback().renderers->chosenIndex() == s.audioRenderer;
         },
         [](Panel &p, const ControlPanelState &) {
             // Nothing from the capture card on: neither its size nor any broadcast setting.
             return p.core().settings().captureWidth == 768 &&
                    p.core().settings().broadcastCodec == 0;
         }},
        {"audio capture devices",
         [](ControlPanelState &s) {
             s.audioCards.clear();
             s.audioCard = -1;
         },
         [](Panel &p, const ControlPanelState &s) {
             return p.core().settings().webcamMode == s.compatibilityMode;
         },
         [](Panel &p, const ControlPanelState &s) {
             return p.checked("SilentChannelChange1") != s.enhancedAudioMode &&
                    p.core().settings().callvoteMode != s.callvoteMode;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        Panel p;
        ASSERT_TRUE(p.panel);
        p.panel->show();
        ControlPanelState wanted = changedFrom(p.panel->controls());
        c.empty(wanted);
        p.panel->showControls(wanted);
        EXPECT_FALSE(p.panel->Button3Click());
        EXPECT_TRUE(c.lastMade(p, wanted));
        EXPECT_TRUE(c.firstSkipped(p, wanted));
        EXPECT_TRUE(p.app.dialogs.messageTexts().isEmpty());
    }
}

// Only the broadcast input size decides: small sizes preview, large ones deinterlace.
TEST(ControlPanel, AvailabilityFollowsTheInputResolution) {
    Panel p;
    ASSERT_TRUE(p.panel);
    p.panel->show();
    TForm13 &f = *p.panel;
    const auto choose = [](QComboBox *list, int index) {
        list->setCurrentIndex(index);
        emit list->activated(index);
    };
    choose(f.InputResolution, 3); // 384x288
    f.PreviewWhileBroadcast->setChecked(true);
    choose(f.InputResolution, 4); // 480x360
    EXPECT_FALSE(f.PreviewWhileBroadcast->isChecked());
    EXPECT_FALSE(f.PreviewWhileBroadcast->isEnabled());
    EXPECT_TRUE(f.UseDeinterlaceFilter->isEnabled());
    f.UseDeinterlaceFilter->setChecked(true);
    choose(f.OutputResolution, 0); // the output size changes nothing
    EXPECT_TRUE(f.UseDeinterlaceFilter->isChecked());
    choose(f.InputResolution, 3);
    EXPECT_TRUE(f.PreviewWhileBroadcast->isEnabled());
    EXPECT_FALSE(f.PreviewWhileBroadcast->isChecked());
    EXPECT_FALSE(f.UseDeinterlaceFilter->isChecked());
    EXPECT_FALSE(f.UseDeinterlaceFilter->isEnabled());
}

// The Broadcasting Options' OK shows its values in an open Control Panel at once.
TEST(ControlPanel, BroadcastingOptionsOkRefreshesIt) {
    Panel p;
    ASSERT_TRUE(p.panel);
    p.panel->show();
    const bool before = p.panel->CallvoteMode->isChecked();
    p.core().commands().run(u"BroadcastingOptions1"_s);
    auto *options = p.form->findChild<TForm8 *>();
    ASSERT_NE(options, nullptr);
    options->CheckBox1->setChecked(!before);
    options->OkClick();
    EXPECT_EQ(p.core().settings().callvoteMode, !before);
    EXPECT_EQ(p.panel->CallvoteMode->isChecked(), !before);
}

// "Hide Help" narrows the panel and is remembered at the next start.
TEST(ControlPanel, HideHelpIsRemembered) {
    Panel p;
    ASSERT_TRUE(p.panel);
    p.form->commands().run(u"ControlPanel1"_s);
    EXPECT_TRUE(p.panel->isVisible());
    EXPECT_EQ(p.panel->width(), 843);
    EXPECT_EQ(p.panel->HelpButton->text(), u"Hide Help"_s);
    p.panel->HelpButton->click();
    EXPECT_EQ(p.panel->width(), 420);
    EXPECT_EQ(p.panel->HelpButton->text(), u"Show Help"_s);
    EXPECT_FALSE(p.panel->Memo1->isVisible());
    p.panel->hide();
    p.app.close();
    p.app.reopenRegistry();

    TForm1 *again = p.app.start(kSimulated);
    ASSERT_TRUE(again);
    TForm13 *panel = SecondaryWindows::create(again).Form13;
    p.app.showAndSettle();
    panel->show();
    EXPECT_EQ(panel->width(), 420);
    EXPECT_EQ(panel->HelpButton->text(), u"Show Help"_s);
    panel->HelpButton->click();
    EXPECT_EQ(panel->width(), 834);
    EXPECT_EQ(panel->HelpButton->text(), u"Hide Help"_s);
    EXPECT_TRUE(panel->Memo1->isVisible());
}

// The pane explains the control under the mouse: its title, an empty line, then the help, one
// "# " paragraph per entry where a list is explained.
TEST(ControlPanel, HelpPaneFollowsTheMouse) {
    const std::pair<const char *, const char *> titles[] = {
        {"Video Renderer", "Video Renderer"},
        {"Compatibilty Mode", "Compatibility Mode"},
        {"Deny Remote Channel", "Deny Remote Channel Change"},
        {"Broadcast Window", "Broadcast Window"},
    };
    for (const auto &[control, title] : titles)
        EXPECT_TRUE(controlPanelHelp(QString::fromLatin1(control))
                        .startsWith(QString::fromLatin1(title) + u"\n\n"_s))
            << control;
    EXPECT_EQ(controlPanelHelpControls().size(), 33);

    Panel p;
    ASSERT_TRUE(p.panel);
    p.panel->show();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(p.panel->Deinterlace, &enter);
    const QString deinterlace = p.panel->Memo1->toPlainText();
    EXPECT_TRUE(deinterlace.startsWith(u"Deinterlace\n\n"_s));
    EXPECT_EQ(deinterlace.count(u"\n# "_s), 3);
    QCoreApplication::sendEvent(p.panel->EnhancedAudioMode, &enter);
    EXPECT_TRUE(p.panel->Memo1->toPlainText().contains(u"second running copy"_s));
    QCoreApplication::sendEvent(p.panel->CallvoteMode, &enter);
    EXPECT_TRUE(p.panel->Memo1->toPlainText().contains(u"call vote"_s));
}

// Compact Mode applied only marks the item; the window keeps its shape until the next start.
TEST(ControlPanel, CompactModeTakesEffectAtTheNextStart) {
    Panel p;
    ASSERT_TRUE(p.panel);
    p.panel->show();
    const QSize size = p.form->size();
    p.panel->CompactMode->setChecked(true);
    p.panel->OkButton->click();
    EXPECT_FALSE(p.panel->isVisible());
    EXPECT_TRUE(p.form->ui.action(u"CompactMode1"_s)->isChecked());
    EXPECT_EQ(p.form->size(), size);
}
