#include "capture/cardmodes.h"

#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"

namespace zuv {

namespace {

// The card's sound comes from the audio capture device, which an ended broadcast let go of.
void takeBackAudioCapture(const ModeContext &c) {
    if (c.filters.AudioFilter && !c.filters.AudioFilter->isBound())
        c.host.bindChosenAudioCaptureDevice();
}

class TvMode final : public SourceModeHandler {
public:
    void leave(const ModeContext &c) override {
        const ModeFilters &f = c.filters;
        c.stopGraph();
        c.graph.clearGraph();
        c.detach(f.VideoFilter);
        c.detach(f.Deinterlace);
        c.detach(f.Deinterlace2);
        c.host.noteLastTvChannel();
    }
    void prepare(const ModeContext &c) override {
        const ModeFilters &f = c.filters;
        c.graph.setMode(GraphMode::Capture);
        c.graph.setActive(false);
        c.attach(f.VideoFilter);
        if (c.host.deinterlaceMode() == 1)
            c.attach(f.Deinterlace);
        else if (c.host.deinterlaceMode() == 2)
            c.attach(f.Deinterlace2);
        takeBackAudioCapture(c);
        c.graph.setActive(true);
        c.host.restoreTvBassTreble();
        c.host.TVComponents(true);
    }
};

class FmMode final : public SourceModeHandler {
public:
    void leave(const ModeContext &c) override {
        c.stopGraph();
        c.graph.clearGraph();
        c.detach(c.filters.VideoFilter);
    }
    void prepare(const ModeContext &c) override {
        c.graph.setMode(GraphMode::Capture);
        c.graph.clearGraph();
        c.graph.setActive(false);
        c.attach(c.filters.VideoFilter);
        takeBackAudioCapture(c);
        c.graph.setActive(true);
        c.host.TVComponents(true);
    }
};

} // namespace

std::unique_ptr<SourceModeHandler> makeTvModeHandler() {
    return std::make_unique<TvMode>();
}

std::unique_ptr<SourceModeHandler> makeFmModeHandler() {
    return std::make_unique<FmMode>();
}

} // namespace zuv
