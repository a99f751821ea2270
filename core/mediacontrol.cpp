#include "core/mediacontrol.h"

#include "core/commands.h"
#include "core/commandtable.h"
#include "core/playercore.h"
#include "platform/filtergraph.h"

#include <QFileInfo>
#include <QUrl>

namespace zuv {

void CoreMediaControl::raiseWindow() {
    if (m_window.raise)
        m_window.raise();
}

void CoreMediaControl::quit() {
    if (m_window.quit)
        m_window.quit();
}

void CoreMediaControl::play() {
    m_core.commands().run(QStringLiteral("Play1"));
}

void CoreMediaControl::pause() {
    m_core.commands().run(QStringLiteral("Pause1"));
}

void CoreMediaControl::stop() {
    m_core.commands().run(QStringLiteral("Stop1"));
}

void CoreMediaControl::next() {
    m_core.commands().run(QStringLiteral("SpeedButton7"));
}

void CoreMediaControl::previous() {
    m_core.commands().run(QStringLiteral("SpeedButton6"));
}

void CoreMediaControl::seekTo(qint64 position_us) {
    m_core.playerCommands().run(
        {QStringLiteral("seek"), double(position_us) / 1e6, QStringLiteral("absolute")});
}

void CoreMediaControl::openUri(const QString &uri) {
    m_core.playerCommands().run({QStringLiteral("loadfile"), uri});
}

void CoreMediaControl::openStream(const QString &address) {
    m_core.playerCommands().run({QStringLiteral("loadfile"), address});
}

MediaPlayerControl::Status CoreMediaControl::status() const {
    switch (m_core.source().playState()) {
    case PlayState::Playing:
        return Status::Playing;
    case PlayState::Paused:
        return Status::Paused;
    default:
        return Status::Stopped;
    }
}

QString CoreMediaControl::title() const {
    return QFileInfo(m_core.playback().file->currentFile()).fileName();
}

QString CoreMediaControl::url() const {
    const QString file = m_core.playback().file->currentFile();
    return file.isEmpty() ? QString() : QUrl::fromLocalFile(file).toString();
}

qint64 CoreMediaControl::length_us() const {
    return m_core.graph().duration_100ns() / 10;
}

qint64 CoreMediaControl::position_us() const {
    return m_core.graph().currentPosition_100ns() / 10;
}

double CoreMediaControl::volume() const {
    return double(m_core.fileVolume()) / FilterGraph::MaxVolume;
}

void CoreMediaControl::setVolume(double volume) {
    m_core.playerCommands().run(
        {QStringLiteral("volume"), QStringLiteral("set"), volume * 100.0, QStringLiteral("file")});
}

bool CoreMediaControl::canGoNext() const {
    return m_core.playback().file->currentIndex() < m_core.playback().file->playlist().lastIndex();
}

bool CoreMediaControl::canGoPrevious() const {
    return m_core.playback().file->currentIndex() > 0;
}

int CoreMediaControl::trackNumber() const {
    if (m_core.playback().file->currentFile() != m_lastFile) {
        m_lastFile = m_core.playback().file->currentFile();
        ++m_track;
    }
    return m_track;
}

bool CoreMediaControl::repeat() const {
    return m_core.options().repeat();
}

void CoreMediaControl::setRepeat(bool on) {
    m_core.playerCommands().run({QStringLiteral("option"), QStringLiteral("repeat"), on});
}

MediaKeys::MediaKeys(PlayerCore &core, CoreMediaControl::WindowHooks window, QDBusConnection bus)
    : m_control(core, std::move(window)), m_service(std::make_unique<MprisService>(m_control)) {
    m_registered = m_service->registerOn(bus);
    MprisService *service = m_service.get();
    QObject::connect(&core.source(), &SourceState::playStateChanged, service, [service] {
        service->notifyPlaybackChanged();
        service->notifyTrackChanged();
    });
    QObject::connect(&core, &PlayerCore::fileVolumeChanged, service,
                     [service] { service->notifyVolumeChanged(); });
    QObject::connect(&core.options(), &PlayerOptions::repeatChanged, service,
                     [service] { service->notifyLoopChanged(); });
}

MediaKeys::~MediaKeys() = default;

} // namespace zuv
