#pragma once

#include "playback/fileplayback.h"
#include "playback/playlist.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace zuv {

class AudioRenderers;
class DebugLog;
class DialogService;
class FilterGraph;
class ModeSwitch;
class RegistryStore;
class SourceState;
class UrlPlayback;
struct ModeFilters;

// The media open dialog's filter, shared by Browse, Add, the playlist editor and Broadcast From
// File.
QString mediaFileFilter();

// What the file session reaches beyond its graph and playlist: the options, the window's
// layout and items, the transport and the card's line. The player core implements it.
class FileSessionHost {
public:
    enum class Option {
        EnhancedAudio,
        AutoShutdown,
        Repeat,
        OfferAutoResume,
        ShowLogo,
        ApplyDeinterlace,
        OverlayRenderer
    };

    virtual ~FileSessionHost() = default;
    virtual bool option(Option option) const = 0;
    // Where the session's dialogs are centred; null: the screen.
    virtual QWidget *dialogOwner() const = 0;
    virtual void fileLayout() = 0;
    // The card's line silenced for a switch away from it.
    virtual void silenceCardLine() = 0;
    // Enables "previous" or "next" alone; setTrackButtons sets both.
    virtual void enableTrackItem(bool next) = 0;
    virtual void setTrackButtons(bool previous, bool next) = 0;
    // A command of the table, as its menu item runs it (the DVD chapter steps).
    virtual void runCommand(const QString &id) = 0;
    // "Toggle Release" checked or cleared, and what that does to the graph.
    virtual void toggleRelease(bool released) = 0;
    virtual bool positionSaved() const = 0;
    virtual void returnToSavedPosition(const QString &path) = 0;
    virtual void stopPlayback() = 0;
    virtual void resetPositionBar() = 0;
    virtual int resumeCount() const = 0;
    virtual void setResumeCount(int count) = 0;
    // As FilePlaybackHost says.
    virtual void showFileControls() = 0;
    virtual void setStatusText(const QString &text) = 0;
    virtual void applyFileVolume() = 0;
    virtual void afterFileStarted(const QString &path) = 0;
    virtual void showLogoForSingleStream() = 0;
};

// The "normal" and "custom" source modes: the playlist, the file playing, moving through the
// list, its end, subtitles and the resume list.
class FileSession : public QObject, private FilePlaybackHost {
    Q_OBJECT
public:
    struct Parts {
        SourceState &state;
        FilterGraph &graph;
        ModeSwitch &cleanup;
        const ModeFilters &filters;
        DialogService &dialogs;
        RegistryStore &registry;
        UrlPlayback &url;
        const AudioRenderers &renderers;
        DebugLog &log;
        QString programFolder;
    };

    FileSession(Parts parts, FileSessionHost &host, QObject *parent = nullptr);
    ~FileSession() override;

    Playlist &playlist() { return m_playlist; }
    FilePlayback &filePlayback() { return *m_playback; }
    QString currentFile() const { return m_playback->CurrentFile(); }
    // The playlist entry that plays (CurrentIndex).
    int currentIndex() const { return CurrentIndex; }
    void setCurrentIndex(int index) { CurrentIndex = index; }
    // The last file of the resume list, which Play starts when nothing else is there.
    QString lastFile() const { return LastFile; }
    void setLastFile(const QString &path) { LastFile = path; }
    // Folder and name of the selected entry joined; empty when none is selected.
    QString selectedEntryPath() const;

    // Browse; custom: the hand-built graph.
    void Open1Click(bool custom = false);
    void Expert1Click();
    void PlayFile(const QString &path, FilePlayback::Completion done = {});
    void PlayFile2(const QString &path, FilePlayback::Completion done = {});
    void openFile(const QString &path, bool custom, FilePlayback::Completion done);
    // One existing file as the only playlist entry, played at once (recent files).
    void OnSelectFilm(const QString &path);
    // One file as the whole playlist, played at once (MPRIS OpenUri).
    void openMediaPath(const QString &path);
    // One file appended to the playlist and played at once in the file layout, as the command
    // line, autorun.inf and a scheduled task open theirs; file playback reports a name it
    // cannot open.
    void appendAndPlay(const QString &path);
    // True when it started the last file of the resume list.
    bool playLastFile();
    void Add1Click();
    void Clear1Click();
    void acceptEditedPlaylist(const QStringList &lines);
    void ListBox1DblClick();
    void SpeedButton6Click();
    void SpeedButton7Click();
    // The graph reached the end of every stream.
    void FilterGraph1GraphComplete();

    void ShowSubtitle1Click();
    void HideSubtitle1Click();
    void BrowseforSubtitle1Click();

    // Pauses a playing file and records its place in the resume list (at exit).
    void recordResumePosition();

    // Asks the Auto Resume question and answers later; without one the stored position is
    // taken.
    using ResumeQuestion =
        std::function<void(std::function<void(FilePlaybackHost::ResumeAnswer)> answered)>;
    void setResumeQuestion(ResumeQuestion question) { m_resumeQuestion = std::move(question); }
    // Shows the 30-second shutdown warning and runs `closed` once it has gone; without one the
    // end of the playlist goes on at once.
    using ShutdownWarning = std::function<void(std::function<void()> closed)>;
    void setShutdownWarning(ShutdownWarning warning) { m_shutdownWarning = std::move(warning); }

signals:
    // A file started playing: the file properties forget the last one and may look it up.
    void fileStarted(const QString &path);

private:
    void afterSilence(bool silence, const std::function<void()> &next);
    void applyFirstFile(const QString &path, bool custom);
    void stepTrack(int step);
    void setTrackButtonsForCurrent();
    void rewindLastEntry();

    // FilePlaybackHost
    void showFileControls() override { m_host.showFileControls(); }
    void setStatusText(const QString &text) override { m_host.setStatusText(text); }
    void applyFileVolume() override { m_host.applyFileVolume(); }
    void afterFileStarted(const QString &path) override;
    void showLogoForSingleStream() override { m_host.showLogoForSingleStream(); }
    bool offerAutoResume() const override;
    bool positionSaved() const override { return m_host.positionSaved(); }
    int resumeCount() const override { return m_host.resumeCount(); }
    void askResume(std::function<void(ResumeAnswer)> answered) override;
    void stopPlayback() override { m_host.stopPlayback(); }
    bool applyDeinterlaceChecked() const override;
    bool overlayRendererChosen() const override;
    void bindChosenAudioRenderer() override;
    void loadSubtitleWithRetry(const QString &path, std::function<void()> done) override;

    Parts m_parts;
    FileSessionHost &m_host;
    Playlist m_playlist;
    std::unique_ptr<FilePlayback> m_playback;
    int CurrentIndex = 0;
    QString LastFile;
    bool m_subtitleRetryRunning = false;
    ResumeQuestion m_resumeQuestion;
    ShutdownWarning m_shutdownWarning;
};

} // namespace zuv
