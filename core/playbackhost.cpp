#include "core/playbackhost.h"

#include "capture/soundmixer.h"
#include "core/commands.h"
#include "core/playercore.h"
#include "platform/filtergraph.h"
#include "platform/gstfiltergraph.h"
#include "platform/worker.h"
#include "playback/dvdplayback.h"
#include "playback/urlplayback.h"
#include "tools/mediadescription.h"

#include <QFileInfo>

namespace zuv {

void PlaybackHost::setStatusText(const QString &text) {
    m_core.setStatusPanel(0, text);
}

void PlaybackHost::resetPositionBar() {
    emit m_core.positionBarReset();
}

void PlaybackHost::runCommand(const QString &id) {
    m_core.commands().trigger(id);
}

int PlaybackHost::playlistCount() const {
    return m_core.playback().file->playlist().count();
}

int PlaybackHost::currentIndex() const {
    return m_core.playback().file->currentIndex();
}

void PlaybackHost::setCurrentIndex(int index) {
    m_core.playback().file->setCurrentIndex(index);
}

QString PlaybackHost::selectedEntryPath() const {
    return m_core.playback().file->selectedEntryPath();
}

int PlaybackHost::selectedEntryIndex() const {
    return m_core.playback().file->playlist().selectedIndex();
}

void PlaybackHost::setTrackButtonsEnabled(bool previous, bool next) {
    m_core.commands().setEnabled(QStringLiteral("SpeedButton6"), previous);
    m_core.commands().setEnabled(QStringLiteral("SpeedButton7"), next);
}

bool PlaybackHost::playLastFile() {
    return m_core.playback().file->playLastFile();
}

void PlaybackHost::openFileDialog() {
    m_core.playback().file->Open1Click();
}

void PlaybackHost::openFile(const QString &path, bool custom, std::function<void(bool)> done) {
    m_core.playback().file->openFile(path, custom, std::move(done));
}

void PlaybackHost::replayUrl() {
    emit m_core.urlReplayRequested();
}

void PlaybackHost::resumeDvd() {
    m_core.playback().dvd->PlayDVD(QString());
}

void PlaybackHost::reenterMode(SourceMode mode) {
    m_core.reenterMode(mode);
}

void PlaybackHost::showOnScreenText(const QString &text, bool makeVisible) {
    emit m_core.onScreenText(text, makeVisible);
}

void PlaybackHost::startOnScreenTimer() {
    emit m_core.onScreenTimerRequested();
}

void PlaybackHost::refreshImageSettings() {
    emit m_core.imageSettingsRefreshRequested();
}

void PlaybackHost::setTransportItemsEnabled(bool enabled) {
    for (const char *id : {"Play1", "Pause1", "Stop1", "ColorControl1"})
        m_core.commands().setEnabled(QString::fromLatin1(id), enabled);
}

void PlaybackHost::cancelStreamOpening() {
    m_core.playback().url->cancel();
}

bool PlaybackHost::releaseChecked() const {
    return m_core.commands().isChecked(QStringLiteral("togglecapture"));
}

void PlaybackHost::seekRelativeAndPlay(double seconds) {
    m_core.playerCommands().run(
        {QStringLiteral("seek"), seconds, QStringLiteral("relative"), QStringLiteral("play")});
}

bool PlaybackHost::option(Option option) const {
    const PlayerOptions &options = m_core.options();
    switch (option) {
    case Option::EnhancedAudio:
        return options.enhancedAudio();
    case Option::AutoShutdown:
        return options.autoShutdown();
    case Option::Repeat:
        return options.repeat();
    case Option::OfferAutoResume:
        return options.offerAutoResume();
    case Option::ShowLogo:
        return options.showLogo();
    case Option::ApplyDeinterlace:
        return options.applyDeinterlace();
    case Option::OverlayRenderer:
        return m_core.commands().isChecked(QStringLiteral("Overlay1"));
    }
    return false;
}

QWidget *PlaybackHost::dialogOwner() const {
    return m_core.dialogOwner();
}

void PlaybackHost::fileLayout() {
    emit m_core.layoutRequested(false);
}

void PlaybackHost::silenceCardLine() {
    m_core.mixer().MuteForSwitch(true);
}

void PlaybackHost::enableTrackItem(bool next) {
    m_core.commands().setEnabled(
        next ? QStringLiteral("SpeedButton7") : QStringLiteral("SpeedButton6"), true);
}

void PlaybackHost::toggleRelease(bool released) {
    m_core.commands().setChecked(QStringLiteral("togglecapture"), released);
    m_core.transport().ToggleCaptureClick();
}

bool PlaybackHost::positionSaved() const {
    return m_core.transport().positionSaved();
}

void PlaybackHost::returnToSavedPosition(const QString &path) {
    m_core.transport().returnToSavedPosition(path);
}

void PlaybackHost::stopPlayback() {
    m_core.transport().SpeedButton3Click();
}

int PlaybackHost::resumeCount() const {
    return m_core.settings().resumeCount;
}

void PlaybackHost::setResumeCount(int count) {
    m_core.settings().resumeCount = count;
}

void PlaybackHost::showFileControls() {
    m_core.commands().setVisible(QStringLiteral("DVDControls1"), false);
    emit m_core.fileControlsRequested();
}

void PlaybackHost::applyFileVolume() {
    // On a first run nothing was remembered: full volume.
    if (m_core.firstRun())
        m_core.settings().fileVolume = FilterGraph::MaxVolume;
    m_core.setFileVolume(m_core.settings().fileVolume);
}

void PlaybackHost::afterFileStarted(const QString &path) {
    refreshImageSettings();
    setStatusText(QFileInfo(path).fileName());
}

void PlaybackHost::showLogoForSingleStream() {
    if (!m_core.options().showLogo())
        return;
    FileSession &session = *m_core.playback().file;
    const QString file = session.currentFile();
    const quint64 open = session.filePlayback().openGeneration();
    PlayerCore *core = &m_core;
    // The playing playbin has counted the file's streams already; a second look at the file
    // is needed only for a graph built by hand.
    const int played = playedStreamCount(m_core.graph().pipeline());
    if (played >= 0) {
        if (played == 1)
            emit core->logoRequested();
        return;
    }
    // Asking GStreamer about the file may take seconds: off the UI thread, and the answer only
    // counts while the same open still plays.
    runOnWorker(
        core, [file] { return HasSingleStream(file); },
        [core, file, open](bool single) {
            FileSession &now = *core->playback().file;
            const SourceMode mode = core->source().mode();
            if (single && open == now.filePlayback().openGeneration() &&
                file == now.currentFile() &&
                (mode == SourceMode::Normal || mode == SourceMode::Custom) &&
                core->options().showLogo())
                emit core->logoRequested();
        });
}

} // namespace zuv
