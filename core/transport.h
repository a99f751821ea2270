#pragma once

#include "model/sourcemode.h"

#include <QObject>
#include <QString>

#include <functional>

namespace zuv {

class FilterGraph;

// The transport's reach beyond the graph: the playlist, file opening, the on-screen panel, and
// the modes that other parts of the program enter. The core's playback host implements it.
class TransportHost {
public:
    virtual ~TransportHost() = default;

    virtual int playlistCount() const = 0;
    virtual int currentIndex() const = 0;
    virtual void setCurrentIndex(int index) = 0;
    // Folder and name of the selected playlist entry joined; empty when none is selected.
    virtual QString selectedEntryPath() const = 0;
    virtual int selectedEntryIndex() const = 0;
    virtual void setTrackButtonsEnabled(bool previous, bool next) = 0;

    // True when it started the last file of the resume list.
    virtual bool playLastFile() = 0;
    virtual void openFileDialog() = 0;
    // Opens (and plays) a file in the current file mode; custom: the hand-built graph. `done`
    // runs once the file plays (true) or failed (false); not at all when another open took over.
    virtual void openFile(const QString &path, bool custom, std::function<void(bool)> done) = 0;
    virtual void replayUrl() = 0;
    virtual void resumeDvd() = 0;
    virtual void reenterMode(SourceMode mode) = 0;

    virtual void showOnScreenText(const QString &text, bool makeVisible) = 0;
    virtual void startOnScreenTimer() = 0;
    virtual void refreshImageSettings() = 0;
    virtual void setStatusText(const QString &text) = 0;
    virtual void resetPositionBar() = 0;
    // The pop-up items Play, Pause, Stop and Color Control.
    virtual void setTransportItemsEnabled(bool enabled) = 0;
    // Lets go of a stream that is still connecting.
    virtual void cancelStreamOpening() = 0;
    // The check mark of "Toggle Release".
    virtual bool releaseChecked() const = 0;
    // A command of the table, as its menu item runs it (the DVD's own rate steps).
    virtual void runCommand(const QString &id) = 0;
    // The typed seek that every front end runs: seconds from here, and playing afterwards.
    virtual void seekRelativeAndPlay(double seconds) = 0;
};

// Where the five-second seek of the arrow keys sends the graph (before the start included).
qint64 fiveSecondSeekTarget(qint64 current_100ns, bool forward);

// Play, Pause, Stop, "Toggle Release", the rate buttons and seeking on whatever graph is
// current, whichever mode made it.
class Transport {
public:
    Transport(SourceState &state, FilterGraph &graph, TransportHost &host);

    // The buttons and menu items; a DVD takes the rate buttons as its own scan commands.
    void SpeedButton1Click() { play(); }
    void SpeedButton2Click() { pause(); }
    void SpeedButton3Click();
    void ToggleCaptureClick() { toggleRelease(m_host.releaseChecked()); }
    void SpeedButton11Click();
    void SpeedButton14Click();
    void SpeedButton12Click();
    void SeekFiveSeconds(bool forward);
    void seekTo(qint64 position_100ns);

    void play();
    void pause();
    void stop();
    // released: the new check mark of "Toggle Release".
    void toggleRelease(bool released);

    bool positionSaved() const { return m_positionSaved; }
    qint64 savedPosition_100ns() const { return m_savedPosition; }
    // A card mode replaces the playing file: where to return to afterwards.
    void savePosition(qint64 position_100ns) {
        m_savedPosition = position_100ns;
        m_positionSaved = true;
    }
    // Back to the file left for a card mode at the position saved then: it opens, pauses, and
    // after a settling pause seeks there and runs.
    void returnToSavedPosition(const QString &path);

private:
    void setPlaybackRate(double rate);
    void release();
    void takeBack();
    // Opens the file, pauses, and after the settling pause seeks to the saved position; runs
    // when `run` says so. Dropped when another take-back or return starts meanwhile.
    void reopenAtSavedPosition(const QString &path, bool custom, std::function<bool()> run);

    SourceState &m_state;
    FilterGraph &m_graph;
    TransportHost &m_host;
    PlayState m_stateBeforeRelease = PlayState::None;
    qint64 m_savedPosition = 0;
    bool m_positionSaved = false;
    quint64 m_reopenGeneration = 0;
    QObject m_timerContext; // owns the settling pause; going away cancels it
};

} // namespace zuv
