#include "capture/cardmodes.h"

#include "platform/filtergraph.h"

namespace zuv {

namespace {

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
        // The card's sound comes from the audio capture device; a broadcast that ended unbound it.
        c.host.bindChosenAudioCaptureDevice();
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
        c.host.bindChosenAudioCaptureDevice();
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
