#include "playback/playbackmodes.h"

#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"

namespace zuv {

namespace {

class FileMode final : public SourceModeHandler {
public:
    explicit FileMode(bool custom) : m_custom(custom) {}

    void leave(const ModeContext &c) override {
        const ModeFilters &f = c.filters;
        c.host.noteFileVolume();
        c.stopGraph();
        c.graph.clearGraph();
        c.detach(f.vobsubfilter);
        if (m_custom) {
            c.detach(f.AudioRender);
            c.detach(f.FileSource);
            c.detach(f.Deinterlace);
        }
    }

    void prepare(const ModeContext &c) override {
        if (!m_custom) {
            c.graph.setMode(GraphMode::Normal);
            c.reactivate();
            c.host.TVComponents(false);
            return;
        }
        const ModeFilters &f = c.filters;
        c.host.bindChosenAudioRenderer();
        c.graph.setMode(GraphMode::Capture);
        c.reactivate();
        c.host.bindChosenAudioRenderer();
        c.attach(f.AudioRender);
        c.attach(f.FileSource);
        if (c.host.applyDeinterlaceChecked())
            c.attach(f.Deinterlace);
        c.attach(f.vobsubfilter);
        c.host.TVComponents(false);
    }

private:
    bool m_custom;
};

class UrlMode final : public SourceModeHandler {
public:
    void leave(const ModeContext &c) override {
        c.host.noteFileVolume();
        c.graph.stop();
        c.graph.setActive(false);
        c.state.setPlayState(PlayState::Stopped);
        c.graph.clearGraph();
    }
    void prepare(const ModeContext &c) override {
        c.graph.setMode(GraphMode::Capture);
        c.graph.clearGraph();
        c.reactivate();
        c.host.TVComponents(false);
    }
};

class DvdMode final : public SourceModeHandler {
public:
    void leave(const ModeContext &c) override {
        c.stopGraph();
        c.graph.clearGraph();
    }
    void prepare(const ModeContext &c) override {
        c.graph.clearGraph();
        c.graph.setMode(GraphMode::Dvd);
        c.reactivate();
    }
};

} // namespace

std::unique_ptr<SourceModeHandler> makeFileModeHandler(bool custom) {
    return std::make_unique<FileMode>(custom);
}

std::unique_ptr<SourceModeHandler> makeUrlModeHandler() {
    return std::make_unique<UrlMode>();
}

std::unique_ptr<SourceModeHandler> makeDvdModeHandler() {
    return std::make_unique<DvdMode>();
}

} // namespace zuv
