#include "support/app_fixture.h"

#include "capture/capturedevicechoice.h"
#include "capture/capturehost.h"
#include "capture/simulatedmixer.h"
#include "capture/soundmixer.h"
#include "capture/tvsession.h"
#include "model/debuglog.h"
#include "model/sourcemode.h"
#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"

#include <gtest/gtest.h>

#include <gst/gst.h>

using namespace zuv;
using namespace zuv::test;

namespace {

// The player around the session, as small as the session lets it be: it records what the
// session asks and switches modes through the session's own handler.
class RecordingHost final : public CaptureHost, public ModeHost {
public:
    SourceModeHandler *handler = nullptr;
    ModeContext *context = nullptr;
    QStringList statusTexts;
    int tvLayoutEntries = 0;
    int layoutLeaves = 0;
    int volume = 0;
    QString channelTable;

    QWidget *dialogOwner() const override { return nullptr; }
    void setItemVisible(const QString &, bool) override {}
    QString statusPanel(int panel) const override {
        return panel == 3 ? QStringLiteral("Overlay") : m_status;
    }
    void setStatusPanel(int panel, const QString &text) override {
        if (panel != 0)
            return;
        m_status = text;
        statusTexts << text;
    }
    bool filterCleanup(SourceMode target) override {
        if (target == SourceMode::Tv)
            handler->prepare(*context);
        else
            handler->leave(*context);
        return true;
    }
    void suspendFilePlayback() override {}
    void enterTvLayout() override { ++tvLayoutEntries; }
    void leaveTvLayout() override { ++layoutLeaves; }
    void showLogo() override {}
    int tvVolume() const override { return volume; }
    void setTvVolume(int level) override { volume = level; }
    bool enhancedAudio() const override { return false; }
    bool osdChannelNames() const override { return false; }
    bool showLogoOption() const override { return false; }
    ImageLevels storedImageLevels() const override { return {}; }
    QString channelTablePath() const override { return channelTable; }
    QString startupChannelName() const override { return {}; }

    // ModeHost
    void TVComponents(bool) override {}
    void noteFileVolume() override {}
    void restoreDefaultBassTreble() override {}
    void clearStatusPanel(int) override {}
    bool applyDeinterlaceChecked() const override { return false; }
    void bindChosenAudioRenderer() override {}

private:
    QString m_status;
};

} // namespace

// The session runs live TV from the simulated card with no player core around it, and ends it
// in order when the card fails while it runs.
TEST(TvSession, RunsTheCardForAHostOfItsOwn) {
    AppFixture app;
    QObject owner;
    SourceState source;
    const std::unique_ptr<FilterGraph> graph = app.services.makeGraph();
    ModeFilters filters;
    filters.VideoFilter = FilterPlaceholder::createStandard(QStringLiteral("VideoFilter"), &owner);
    filters.AudioFilter = FilterPlaceholder::createStandard(QStringLiteral("AudioFilter"), &owner);
    CaptureCardSettings settings;
    settings.tvVolume = 30000;
    DebugLog log;
    CaptureDeviceChoice devices(settings, *filters.VideoFilter, *filters.AudioFilter,
                                app.services.registry, true);
    devices.enumerateCaptureDevices();
    devices.OnSelectDevice(0);
    devices.OnSelectDevice2(0);
    RecordingHost host;
    host.channelTable = app.programFile(QStringLiteral("channels.xml"));
    SoundMixer mixer(std::make_unique<SimulatedMixer>(), &settings.tvVolume, false, {});
    TvSession tv({host, source, *graph, filters, settings, log, app.dialogs, app.services.registry,
                  devices, mixer});
    const std::unique_ptr<SourceModeHandler> handler = tv.makeModeHandler();
    ModeContext context{source, *graph, filters, host};
    host.handler = handler.get();
    host.context = &context;

    tv.Capture1Click();
    ASSERT_TRUE(waitFor([&] { return source.playState() == PlayState::Playing; }, 15000))
        << app.dialogs.messageTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(source.mode(), SourceMode::Tv);
    EXPECT_EQ(host.tvLayoutEntries, 1);
    EXPECT_EQ(host.statusTexts.value(0), QStringLiteral("Initializing TV Mode..."));
    EXPECT_EQ(host.statusTexts.last(), QString());
    EXPECT_EQ(host.volume, 30000); // the stored card volume, through the host
    EXPECT_TRUE(tv.playsSound());
    EXPECT_TRUE(tv.liveCaptureEngaged());
    ASSERT_NE(devices.card(), nullptr);
    EXPECT_TRUE(app.dialogs.messageTexts().isEmpty());

    // Lost sound leaves the picture; a lost picture ends the mode and lets go of the card.
    tv.graphError(QStringLiteral("busy"), QStringLiteral("tvsoundsource"));
    EXPECT_EQ(source.playState(), PlayState::Playing);
    EXPECT_EQ(host.layoutLeaves, 0);
    tv.graphError(QStringLiteral("gone"), QStringLiteral("videosource"));
    EXPECT_EQ(app.dialogs.messageTexts(),
              QStringList{QStringLiteral("Error playing content from capture card...")});
    EXPECT_EQ(host.layoutLeaves, 1);
    EXPECT_EQ(source.playState(), PlayState::Stopped);
    EXPECT_EQ(devices.card(), nullptr);
    EXPECT_FALSE(tv.playsSound());
}
