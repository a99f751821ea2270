#pragma once

#include "playback/customgraph.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace zuv {

class DialogService;
class FilterGraph;
class ModeSwitch;
class RegistryStore;
class SourceState;
struct ModeFilters;

// What opening a file touches beyond the graph: the window's controls, the options it reads, the
// Auto Resume question and the subtitle loader. The file session implements it.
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
    // Colour control support, first-run image defaults, the file properties' ClearAll, the file
    // name in the status bar, the movie lookup and a brightness chosen this run.
    virtual void afterFileStarted(const QString &path) = 0;
    // The logo in place of the video when the file has a single stream and the logo is wanted.
    virtual void showLogoForSingleStream() = 0;
    virtual bool offerAutoResume() const = 0;
    virtual bool positionSaved() const = 0;
    virtual int resumeCount() const = 0;
    // Asks unless "Auto Resume" is checked, and returns at once; `answered` follows once (at
    // once when nothing is asked), Abandoned when the question was closed unanswered.
    virtual void askResume(std::function<void(ResumeAnswer)> answered) = 0;
    virtual void stopPlayback() = 0;
    virtual bool applyDeinterlaceChecked() const = 0;
    virtual bool overlayRendererChosen() const = 0;
    virtual void bindChosenAudioRenderer() = 0;
    // Loads one subtitle file into the graph, retrying once after rebuilding it, and returns at
    // once; `done` follows when the attempt is over (whatever its outcome).
    virtual void loadSubtitleWithRetry(const QString &path, std::function<void()> done) = 0;
};

// Opens and plays files: in normal mode through automatic rendering (PlayFile), in custom mode
// through the hand-built graph (PlayFile2), each with the resume check.
//
// Nothing here waits: an open starts and returns, and each later step (the pauses the behaviour
// asks for, the question, the subtitle loads) runs from the event loop in the same order. A newer
// open drops the steps of an older one.
class FilePlayback {
public:
    // Called once at the end of an open's steps: true when the file plays, false after a failure
    // that was reported. Not called when a newer open took over.
    using Completion = std::function<void(bool playing)>;

    FilePlayback(SourceState &state, FilterGraph &graph, ModeSwitch &cleanup,
                 const ModeFilters &filters, DialogService &dialogs, RegistryStore &registry,
                 FilePlaybackHost &host);
    ~FilePlayback();

    static constexpr int kRunAttempts = 10;
    // The pauses after loading, after starting, and before the resume question.
    static constexpr int kSettle_ms = 250;

    const QString &CurrentFile() const { return m_currentFile; }
    void PlayFile(const QString &path, Completion done = {});
    void PlayFile2(const QString &path, Completion done = {});

    // The newest open's steps have not all run yet.
    bool isOpening() const { return m_latestAlive; }
    // Raised by every open.
    quint64 openGeneration() const { return m_generation; }
    // Runs `then` from the event loop once the opens started after `generation` have ended
    // (finished, failed or dropped); soon when none was started or it has ended already.
    void afterOpensSince(quint64 generation, std::function<void()> then);

    // Subtitle operations over every subtitle element of the current graph. Visibility answers
    // at once, true when at least one element took the call; loading answers through `done`
    // (not called when a newer open came first).
    bool setSubtitlesVisible(bool visible);
    void loadSubtitle(const QString &path, std::function<void(bool loaded)> done);

private:
    // Held by every pending step of one open; when the last goes (the open ended or was
    // dropped), the unit hears of it.
    struct Chain {
        FilePlayback *unit = nullptr;
        QPointer<QObject> context;
        quint64 generation = 0;
        bool custom = false;
        ~Chain();
    };
    using ChainPtr = std::shared_ptr<Chain>;

    ChainPtr startChain(bool custom, Completion done);
    // Wraps a step: it runs only while its open is the newest, and a step that throws ends the
    // open with the message of its kind.
    template <typename Step> auto step(const ChainPtr &chain, Step body);
    void later(const ChainPtr &chain, int milliseconds, std::function<void()> body);
    void finish(const ChainPtr &chain, bool playing);
    void fail(const ChainPtr &chain, const std::exception &e);
    void latestChainEnded(quint64 generation);
    void soon(std::function<void()> body);

    void afterFileOpened(const ChainPtr &chain, const QString &path, const OpenResult &result);
    void afterCustomOpened(const ChainPtr &chain, const QString &path, const OpenResult &result);
    bool runWithAttempts();
    void letGoOfRefusedRun();
    void runRefused();
    void resumeCheck(const ChainPtr &chain, std::function<void()> then);
    void resumeEntry(const ChainPtr &chain, int entry, std::function<void()> then);
    void loadOwnSubtitles(const ChainPtr &chain, QStringList names, std::function<void()> then);
    bool stale(quint64 generation) const { return generation != m_generation; }
    bool customGraphCurrent() const;
    void rebuildCustomGraph(std::function<void(bool rebuilt)> done);

    SourceState &m_state;
    FilterGraph &m_graph;
    ModeSwitch &m_cleanup;
    const ModeFilters &m_filters;
    DialogService &m_dialogs;
    RegistryStore &m_registry;
    FilePlaybackHost &m_host;
    QString m_currentFile;
    // Raised by every open, so that a step of an older open can tell that another took over.
    quint64 m_generation = 0;
    bool m_latestAlive = false; // the newest open has steps pending
    Completion m_done;          // the newest open's completion
    QList<std::function<void()>> m_afterLatest;
    CustomGraphPlan m_plan;
    // Timers and continuations are bound to it, so none outlives the unit.
    QObject m_context;
};

// Raised by a step of opening a file that cannot go on; carries the error's own text.
class PlaybackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace zuv
