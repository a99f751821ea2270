#pragma once

#include "model/modehandler.h"
#include "model/modeswitch.h"

#include <map>
#include <memory>

namespace zuv {

class CommandTable;
class DialogService;

// Leaves the current mode and prepares the graph for the next one through each mode's handler,
// hiding the left mode's menu items and showing the target's. SourceMode itself is left to the
// caller, which sets it after building its graph.
class ModeCleanup final : public ModeSwitch {
public:
    ModeCleanup(SourceState &state, FilterGraph &graph, const ModeFilters &filters, ModeHost &host,
                CommandTable &commands, DialogService &dialogs);
    ~ModeCleanup() override;

    // A mode without a handler is left and prepared by showing and hiding its items only.
    void setHandler(SourceMode mode, std::unique_ptr<SourceModeHandler> handler);
    SourceModeHandler *handler(SourceMode mode) const;

    bool FilterCleanup(SourceMode target) override;

private:
    ModeContext m_context;
    ModeHost &m_host;
    CommandTable &m_commands;
    DialogService &m_dialogs;
    std::map<SourceMode, std::unique_ptr<SourceModeHandler>> m_handlers;
};

} // namespace zuv
