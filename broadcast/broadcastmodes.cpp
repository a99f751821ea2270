#include "broadcast/broadcastmodes.h"

#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"

namespace zuv {

namespace {

class TvBroadcastMode final : public SourceModeHandler {
public:
    void leave(const ModeContext &c) override {
        const ModeFilters &f = c.filters;
        c.graph.stop();
        c.graph.setActive(false);
        c.state.setPlayState(PlayState::Stopped);
        c.graph.clearGraph();
        if (f.AudioFilter)
            f.AudioFilter->unbind();
        c.detach(f.AudioFilter);
        c.detach(f.VideoFilter);
        c.detach(f.ASFWriter1);
        c.detach(f.Deinterlace);
        c.host.noteLastTvChannel();
        c.host.clearStatusPanel(2);
    }
    void prepare(const ModeContext &c) override {
        const ModeFilters &f = c.filters;
        c.graph.setMode(GraphMode::Capture);
        c.graph.setActive(false);
        c.attach(f.VideoFilter);
        c.attach(f.AudioFilter);
        if (c.host.broadcastDeinterlace())
            c.attach(f.Deinterlace);
        c.host.bindChosenAudioCaptureDevice();
        c.graph.setActive(true);
        c.attach(f.ASFWriter1);
        c.host.restoreTvBassTreble();
        c.host.TVComponents(true);
    }
};

class FileBroadcastMode final : public SourceModeHandler {
public:
    void leave(const ModeContext &c) override {
        c.stopGraph();
        c.graph.setActive(false);
        c.graph.clearGraph();
        c.detach(c.filters.FileSource);
        c.detach(c.filters.ASFWriter1);
    }
    void prepare(const ModeContext &c) override {
        c.graph.setActive(false);
        c.graph.setMode(GraphMode::Capture);
        c.graph.setActive(true);
        c.attach(c.filters.ASFWriter1);
        c.attach(c.filters.FileSource);
        c.host.TVComponents(false);
    }
};

class DesktopBroadcastMode final : public SourceModeHandler {
public:
    void leave(const ModeContext &c) override {
        const ModeFilters &f = c.filters;
        c.stopGraph();
        c.graph.setActive(false);
        c.graph.clearGraph();
        if (f.AudioFilter)
            f.AudioFilter->unbind();
        c.detach(f.AudioFilter);
        c.detach(f.PushSource);
        c.detach(f.ASFWriter1);
    }
    void prepare(const ModeContext &c) override {
        const ModeFilters &f = c.filters;
        c.graph.setActive(false);
        c.graph.setMode(GraphMode::Capture);
        c.host.bindChosenAudioCaptureDevice();
        c.graph.setActive(true);
        c.attach(f.ASFWriter1);
        c.attach(f.PushSource);
        c.attach(f.AudioFilter);
        c.host.TVComponents(false);
    }
};

} // namespace

std::unique_ptr<SourceModeHandler> makeTvBroadcastModeHandler() {
    return std::make_unique<TvBroadcastMode>();
}

std::unique_ptr<SourceModeHandler> makeFileBroadcastModeHandler() {
    return std::make_unique<FileBroadcastMode>();
}

std::unique_ptr<SourceModeHandler> makeDesktopBroadcastModeHandler() {
    return std::make_unique<DesktopBroadcastMode>();
}

} // namespace zuv
