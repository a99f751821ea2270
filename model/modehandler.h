#pragma once

#include "model/modefilters.h"
#include "model/sourcemode.h"

namespace zuv {

class FilterGraph;

// What leaving and preparing a mode touches beyond the graph and its filters. The player core
// implements it; what a card mode touches besides belongs to its session.
class ModeHost {
public:
    virtual ~ModeHost() = default;
    // The TV volume slider and "Mute" in place of the file volume slider and "Repeat", or back.
    virtual void TVComponents(bool tv) = 0;
    virtual void noteFileVolume() = 0;
    virtual void restoreDefaultBassTreble() = 0;
    virtual void clearStatusPanel(int panel) = 0;
    virtual bool applyDeinterlaceChecked() const = 0;
    virtual void bindChosenAudioRenderer() = 0;
};

// Everything a mode's handler works on.
struct ModeContext {
    SourceState &state;
    FilterGraph &graph;
    const ModeFilters &filters;
    ModeHost &host;

    // Null filters are skipped: a component that does not exist has nothing to attach.
    void attach(FilterPlaceholder *filter) const;
    void detach(FilterPlaceholder *filter) const;
    // Stops the graph and records "stopped".
    void stopGraph() const;
    // Deactivates and activates the graph again, as preparing most modes does.
    void reactivate() const;
};

// One source mode: what leaving it and preparing the graph for it do. Its menu items are the
// command table's items of the mode; the clean-up shows and hides them.
class SourceModeHandler {
public:
    virtual ~SourceModeHandler() = default;
    virtual void leave(const ModeContext &context) = 0;
    virtual void prepare(const ModeContext &context) = 0;
};

} // namespace zuv
