#pragma once

#include "model/modefilters.h"
#include "model/modeswitch.h"

#include <QStringList>

namespace zuv {

class DialogService;
class FilterGraph;
class FilterPlaceholder;

// What leaving and entering a mode touches outside the graph. The main window implements it.
class ModeHost {
public:
    virtual ~ModeHost() = default;
    // Menu items and submenus by component name.
    virtual void setItemsVisible(const QStringList &names, bool visible) = 0;
    virtual void TVComponents(bool tv) = 0;
    virtual void noteFileVolume() = 0;
    virtual void noteLastTvChannel() = 0;
    virtual void restoreDefaultBassTreble() = 0;
    virtual void restoreTvBassTreble() = 0;
    virtual void clearStatusPanel(int panel) = 0;
    virtual bool applyDeinterlaceChecked() const = 0;
    virtual int deinterlaceMode() const = 0;       // 0 none, 1 normal, 2 DScaler
    virtual bool broadcastDeinterlace() const = 0; // "Use the Deinterlace Filter"
    virtual void bindChosenAudioRenderer() = 0;
    virtual void bindChosenAudioCaptureDevice() = 0;
};

// The menu items each mode shows while it is current.
QStringList fileModeItems();
QStringList customModeItems(); // beyond the file items
QStringList tvModeItems();
QStringList fmModeItems();

// Leaves the current mode and prepares the graph for the next one. SourceMode itself is left to
// the caller, which sets it after building its graph.
class ModeCleanup final : public ModeSwitch {
public:
    ModeCleanup(SourceState &state, FilterGraph &graph, const ModeFilters &filters, ModeHost &host,
                DialogService &dialogs);

    // False when a step failed; the message was shown and the steps done so far stay done.
    bool FilterCleanup(SourceMode target) override;

private:
    void leave(SourceMode mode);
    void prepare(SourceMode mode);
    void stopGraph();
    void attach(FilterPlaceholder *filter);
    void detach(FilterPlaceholder *filter);

    SourceState &m_state;
    FilterGraph &m_graph;
    ModeFilters m_filters;
    ModeHost &m_host;
    DialogService &m_dialogs;
};

} // namespace zuv
