#include "broadcast/broadcastmodes.h"

#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"

namespace zuv {

namespace {

class TvBroadcastMode final : public SourceModeHandler {
public:
    explicit TvBroadcastMode(std::function<void()> stopNetwork)
        : m_stopNetwork(std::move(stopNetwork)) {}
    void leave(const ModeContext &c) override {
        const ModeFilters &f = c.filters;
        if (m_stopNetwork)
            m_stopNetwork();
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

private:
    std::function<void()> m_stopNetwork;
};

class FileBroadcastMode final : public SourceModeHandler {
public:
    explicit FileBroadcastMode(std::function<void()> stopNetwork)
        : m_stopNetwork(std::move(stopNetwork)) {}
    void leave(const ModeContext &c) override {
        if (m_stopNetwork)
            m_stopNetwork();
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

private:
    std::function<void()> m_stopNetwork;
};

class DesktopBroadcastMode final : public SourceModeHandler {
public:
    explicit DesktopBroadcastMode(std::function<void()> stopNetwork)
        : m_stopNetwork(std::move(stopNetwork)) {}
    void leave(const ModeContext &c) override {
        const ModeFilters &f = c.filters;
        if (m_stopNetwork)
            m_stopNetwork();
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

private:
    std::function<void()> m_stopNetwork;
};

} // namespace

std::unique_ptr<SourceModeHandler> makeTvBroadcastModeHandler(std::function<void()> stopNetwork) {
    return std::make_unique<TvBroadcastMode>(std::move(stopNetwork));
}

std::unique_ptr<SourceModeHandler> makeFileBroadcastModeHandler(std::function<void()> stopNetwork) {
    return std::make_unique<FileBroadcastMode>(std::move(stopNetwork));
}

std::unique_ptr<SourceModeHandler>
makeDesktopBroadcastModeHandler(std::function<void()> stopNetwork) {
    return std::make_unique<DesktopBroadcastMode>(std::move(stopNetwork));
}

} // namespace zuv
