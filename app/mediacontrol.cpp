#include "app/mediacontrol.h"

#include "app/mainwindow.h"
#include "platform/filtergraph.h"

#include <QFileInfo>
#include <QSlider>
#include <QUrl>

namespace zuv {

void MainWindowMediaControl::raiseWindow() {
    m_form.showNormal();
    m_form.raise();
    m_form.activateWindow();
}

void MainWindowMediaControl::quit() {
    m_form.close();
}

void MainWindowMediaControl::play() {
    m_form.SpeedButton1Click();
}

void MainWindowMediaControl::pause() {
    m_form.SpeedButton2Click();
}

void MainWindowMediaControl::stop() {
    m_form.SpeedButton3Click();
}

void MainWindowMediaControl::next() {
    m_form.SpeedButton7Click();
}

void MainWindowMediaControl::previous() {
    m_form.SpeedButton6Click();
}

void MainWindowMediaControl::seekTo(qint64 position_us) {
    m_form.seekTo(position_us * 10);
}

void MainWindowMediaControl::openUri(const QString &uri) {
    m_form.openMediaPath(uri);
}

MediaPlayerControl::Status MainWindowMediaControl::status() const {
    switch (m_form.source().playState()) {
    case PlayState::Playing:
        return Status::Playing;
    case PlayState::Paused:
        return Status::Paused;
    default:
        return Status::Stopped;
    }
}

QString MainWindowMediaControl::title() const {
    return QFileInfo(m_form.currentFile()).fileName();
}

QString MainWindowMediaControl::url() const {
    const QString file = m_form.currentFile();
    return file.isEmpty() ? QString() : QUrl::fromLocalFile(file).toString();
}

qint64 MainWindowMediaControl::length_us() const {
    return m_form.graph().duration_100ns() / 10;
}

qint64 MainWindowMediaControl::position_us() const {
    return m_form.graph().currentPosition_100ns() / 10;
}

double MainWindowMediaControl::volume() const {
    return double(m_form.ui.SoundLevel->value()) / FilterGraph::MaxVolume;
}

void MainWindowMediaControl::setVolume(double volume) {
    m_form.ui.SoundLevel->setValue(int(volume * FilterGraph::MaxVolume + 0.5));
}

bool MainWindowMediaControl::canGoNext() const {
    return m_form.currentPlaylistIndex() < m_form.playlistBox().lastIndex();
}

bool MainWindowMediaControl::canGoPrevious() const {
    return m_form.currentPlaylistIndex() > 0;
}

int MainWindowMediaControl::trackNumber() const {
    if (m_form.currentFile() != m_lastFile) {
        m_lastFile = m_form.currentFile();
        ++m_track;
    }
    return m_track;
}

MediaKeys::MediaKeys(TForm1 &form, QDBusConnection bus)
    : m_control(form), m_service(std::make_unique<MprisService>(m_control)) {
    m_registered = m_service->registerOn(bus);
    MprisService *service = m_service.get();
    QObject::connect(&form.source(), &SourceState::playStateChanged, service, [service] {
        service->notifyPlaybackChanged();
        service->notifyTrackChanged();
    });
    QObject::connect(form.ui.SoundLevel, &QSlider::valueChanged, service,
                     [service] { service->notifyVolumeChanged(); });
}

MediaKeys::~MediaKeys() = default;

} // namespace zuv
