#pragma once

#include "core/transport.h"
#include "playback/filesession.h"

namespace zuv {

class PlayerCore;

// What the transport and the file session reach in the core: its table, options, settings and
// the signals the window observes.
class PlaybackHost final : public TransportHost, public FileSessionHost {
public:
    explicit PlaybackHost(PlayerCore &core) : m_core(core) {}

    // Both hosts
    void setStatusText(const QString &text) override;
    void resetPositionBar() override;
    void runCommand(const QString &id) override;

    // TransportHost
    int playlistCount() const override;
    int currentIndex() const override;
    void setCurrentIndex(int index) override;
    QString selectedEntryPath() const override;
    int selectedEntryIndex() const override;
    void setTrackButtonsEnabled(bool previous, bool next) override;
    bool playLastFile() override;
    void openFileDialog() override;
    void openFile(const QString &path, bool custom, std::function<void(bool)> done) override;
    void replayUrl() override;
    void resumeDvd() override;
    void reenterMode(SourceMode mode) override;
    void showOnScreenText(const QString &text, bool makeVisible) override;
    void startOnScreenTimer() override;
    void refreshImageSettings() override;
    void setTransportItemsEnabled(bool enabled) override;
    void cancelStreamOpening() override;
    bool releaseChecked() const override;
    void seekRelativeAndPlay(double seconds) override;

    // FileSessionHost
    bool option(Option option) const override;
    QWidget *dialogOwner() const override;
    void fileLayout() override;
    void silenceCardLine() override;
    void enableTrackItem(bool next) override;
    void setTrackButtons(bool previous, bool next) override {
        setTrackButtonsEnabled(previous, next);
    }
    void toggleRelease(bool released) override;
    bool positionSaved() const override;
    void returnToSavedPosition(const QString &path) override;
    void stopPlayback() override;
    int resumeCount() const override;
    void setResumeCount(int count) override;
    void showFileControls() override;
    void applyFileVolume() override;
    void afterFileStarted(const QString &path) override;
    void showLogoForSingleStream() override;

private:
    PlayerCore &m_core;
};

} // namespace zuv
