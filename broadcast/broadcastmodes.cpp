#include "broadcast/broadcastmodes.h"

#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"

namespace zuv {

namespace {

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
    DesktopBroadcastMode(std::function<void()> stopNetwork, std::function<void()> bindAudioCapture)
        : m_stopNetwork(std::move(stopNetwork)), m_bindAudioCapture(std::move(bindAudioCapture)) {}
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
        if (m_bindAudioCapture)
            m_bindAudioCapture();
        c.graph.setActive(true);
        c.attach(f.ASFWriter1);
        c.attach(f.PushSource);
        c.attach(f.AudioFilter);
        c.host.TVComponents(false);
    }

private:
    std::function<void()> m_stopNetwork;
    std::function<void()> m_bindAudioCapture;
};

} // namespace

std::unique_ptr<SourceModeHandler> makeFileBroadcastModeHandler(std::function<void()> stopNetwork) {
    return std::make_unique<FileBroadcastMode>(std::move(stopNetwork));
}

std::unique_ptr<SourceModeHandler>
makeDesktopBroadcastModeHandler(std::function<void()> stopNetwork,
                                std::function<void()> bindAudioCapture) {
    return std::make_unique<DesktopBroadcastMode>(std::move(stopNetwork),
                                                  std::move(bindAudioCapture));
}

} // namespace zuv
