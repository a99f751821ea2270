#pragma once

#include "playback/customgraph.h"

#include <QString>

namespace zuv {

class DialogService;
class FilterGraph;
class ModeSwitch;
class RegistryStore;
class SourceState;
struct ModeFilters;

// What opening a file touches beyond the graph: the window's controls, the options it reads, the
// Auto Resume question and the subtitle loader. The main window implements it.
class FilePlaybackHost {
public:
    enum class ResumeAnswer { Resume, FromStart, Abandoned };

    virtual ~FilePlaybackHost() = default;
    // Shows the position bar in place of the DVD and FM bars, clears StartWithFile, hides the
    // on-screen panel.
    virtual void showFileControls() = 0;
    virtual void setStatusText(const QString &text) = 0;
    // The volume slider takes the remembered file volume, which sets the graph's volume.
    virtual void applyFileVolume() = 0;
    virtual void delay(int milliseconds) = 0;
    // Colour control support, first-run image defaults, the file properties' ClearAll, the file
    // name in the status bar, the movie lookup and a brightness chosen this run.
    virtual void afterFileStarted(const QString &path) = 0;
    // The logo in place of the video when the file has a single stream and the logo is wanted.
    virtual void showLogoForSingleStream() = 0;
    virtual bool offerAutoResume() const = 0;
    virtual bool positionSaved() const = 0;
    virtual int resumeCount() const = 0;
    // Asks unless "Auto Resume" is checked; Abandoned when the wait was cut short.
    virtual ResumeAnswer askResume() = 0;
    virtual void stopPlayback() = 0;
    virtual bool applyDeinterlaceChecked() const = 0;
    virtual bool overlayRendererChosen() const = 0;
    virtual void bindChosenAudioRenderer() = 0;
    // Loads one subtitle file into the graph, retrying once after rebuilding it.
    virtual void loadSubtitleWithRetry(const QString &path) = 0;
};

// Opens and plays files: in normal mode through automatic rendering (PlayFile), in custom mode
// through the hand-built graph (PlayFile2), each with the resume check.
class FilePlayback {
public:
    FilePlayback(SourceState &state, FilterGraph &graph, ModeSwitch &cleanup,
                 const ModeFilters &filters, DialogService &dialogs, RegistryStore &registry,
                 FilePlaybackHost &host);

    static constexpr int kRunAttempts = 10;

    const QString &CurrentFile() const { return m_currentFile; }
    // False after a failure, which it has reported.
    bool PlayFile(const QString &path);
    bool PlayFile2(const QString &path);

    // Subtitle operations over every subtitle element of the current graph; each answers true
    // when at least one element took the call.
    bool setSubtitlesVisible(bool visible);
    bool loadSubtitle(const QString &path);

private:
    bool runWithAttempts();
    // False when the check could not complete (the message was shown or a newer open took over).
    void resumeCheck(quint64 generation);
    bool stale(quint64 generation) const { return generation != m_generation; }
    bool customGraphCurrent() const;
    bool rebuildCustomGraph();

    SourceState &m_state;
    FilterGraph &m_graph;
    ModeSwitch &m_cleanup;
    const ModeFilters &m_filters;
    DialogService &m_dialogs;
    RegistryStore &m_registry;
    FilePlaybackHost &m_host;
    QString m_currentFile;
    // Raised by every open, so that a wait inside one open can tell that another took over.
    quint64 m_generation = 0;
    CustomGraphPlan m_plan;
};

// Raised by a step of opening a file that cannot go on; carries the error's own text.
class PlaybackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace zuv
