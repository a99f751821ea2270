#pragma once

#include "capture/channelunit.h"
#include "model/sourcemode.h"

#include <QString>

class QWidget;

namespace zuv {

// What the card modes (TV, FM) take from the player around them: its status panels, menu
// items, layout, volumes and options, and the mode switch.
class CaptureHost {
public:
    virtual ~CaptureHost() = default;
    // Where the card modes' messages are centred; null: the screen.
    virtual QWidget *dialogOwner() const = 0;
    virtual void setItemVisible(const QString &id, bool visible) = 0;
    virtual QString statusPanel(int panel) const = 0;
    virtual void setStatusPanel(int panel, const QString &text) = 0;
    // Leaves the current mode and prepares the graph for `target`; false when that failed.
    virtual bool filterCleanup(SourceMode target) = 0;
    // A playing file gives way to the card: paused, its place kept, its graph cleared.
    virtual void suspendFilePlayback() = 0;
    // The TV layout, unless the window is away in the tray; and back to the file layout.
    virtual void enterTvLayout() = 0;
    virtual void leaveTvLayout() = 0;
    virtual void showLogo() = 0;
    // The card line's volume (0..65535).
    virtual int tvVolume() const = 0;
    virtual void setTvVolume(int volume) = 0;
    virtual bool enhancedAudio() const = 0;
    virtual bool osdChannelNames() const = 0;
    virtual bool showLogoOption() const = 0;
    // The picture's stored levels, for channels without their own.
    virtual ImageLevels storedImageLevels() const = 0;
    virtual QString channelTablePath() const = 0;
    // The channel the command line named; empty when none.
    virtual QString startupChannelName() const = 0;
};

} // namespace zuv
