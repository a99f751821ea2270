#include "playback/mpris.h"

#include "model/program.h"
#include "platform/localpath.h"
#include "playback/urlplayback.h"

#include <glib.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <QUrl>

Q_DECLARE_LOGGING_CATEGORY(lcPlayback)

namespace zuv {

namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

} // namespace

QString mprisStatusText(MediaPlayerControl::Status status) {
    switch (status) {
    case MediaPlayerControl::Status::Playing:
        return QStringLiteral("Playing");
    case MediaPlayerControl::Status::Paused:
        return QStringLiteral("Paused");
    case MediaPlayerControl::Status::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

MprisService::MprisService(MediaPlayerControl &control, QObject *parent)
    : QObject(parent), m_control(control), m_bus(QString()) {
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
}

MprisService::~MprisService() {
    if (m_bus.isConnected()) {
        m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
        if (!m_busName.isEmpty())
            m_bus.unregisterService(m_busName);
    }
}

bool MprisService::registerOn(QDBusConnection bus) {
    if (!bus.isConnected()) {
        qCInfo(lcPlayback) << "mpris: no session bus; media keys are not offered";
        return false;
    }
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), this,
                            QDBusConnection::ExportAdaptors)) {
        qCWarning(lcPlayback) << "mpris: the object path is taken";
        return false;
    }
    QString name = QString::fromLatin1(kBusName);
    if (!bus.registerService(name)) {
        name += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        if (!bus.registerService(name)) {
            qCWarning(lcPlayback) << "mpris: no bus name:" << bus.lastError().message();
            bus.unregisterObject(QString::fromLatin1(kObjectPath));
            return false;
        }
    }
    m_bus = bus;
    m_busName = name;
    return true;
}

QDBusObjectPath MprisService::trackId() const {
    return QDBusObjectPath(QStringLiteral("/org/zuvplayer/track/%1").arg(m_control.trackNumber()));
}

void MprisService::emitChanged(const QVariantMap &properties) {
    if (!m_bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    signal << kPlayerInterface << properties << QStringList();
    m_bus.send(signal);
}

void MprisService::notifyPlaybackChanged() {
    emitChanged({{QStringLiteral("PlaybackStatus"), mprisStatusText(m_control.status())},
                 {QStringLiteral("CanGoNext"), m_control.canGoNext()},
                 {QStringLiteral("CanGoPrevious"), m_control.canGoPrevious()}});
}

void MprisService::notifyTrackChanged() {
    auto *player = findChild<MprisPlayerAdaptor *>();
    if (player)
        emitChanged({{QStringLiteral("Metadata"), player->metadata()}});
}

void MprisService::notifyVolumeChanged() {
    emitChanged({{QStringLiteral("Volume"), m_control.volume()}});
}

void MprisService::notifyLoopChanged() {
    if (auto *player = findChild<MprisPlayerAdaptor *>())
        emitChanged({{QStringLiteral("LoopStatus"), player->loopStatus()}});
}

MprisRootAdaptor::MprisRootAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service), m_service(service) {}

QString MprisRootAdaptor::identity() const {
    return QStringLiteral("ZUV Player");
}

QString MprisRootAdaptor::desktopEntry() const {
    return QString::fromLatin1(kDesktopEntryId);
}

QStringList MprisRootAdaptor::supportedUriSchemes() const {
    return QStringList{QStringLiteral("file")} + streamUriSchemes();
}

QStringList MprisRootAdaptor::supportedMimeTypes() const {
    return {QStringLiteral("video/x-msvideo"),  QStringLiteral("video/mpeg"),
            QStringLiteral("video/x-ms-asf"),   QStringLiteral("video/x-ms-wmv"),
            QStringLiteral("video/x-matroska"), QStringLiteral("audio/mpeg"),
            QStringLiteral("audio/x-wav"),      QStringLiteral("audio/ogg")};
}

void MprisRootAdaptor::Raise() {
    m_service->control().raiseWindow();
}

void MprisRootAdaptor::Quit() {
    m_service->control().quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service), m_service(service) {
    setAutoRelaySignals(false);
}

QString MprisPlayerAdaptor::playbackStatus() const {
    return mprisStatusText(m_service->control().status());
}

QVariantMap MprisPlayerAdaptor::metadata() const {
    const MediaPlayerControl &c = m_service->control();
    QVariantMap data{{QStringLiteral("mpris:trackid"), QVariant::fromValue(m_service->trackId())}};
    if (!c.title().isEmpty())
        data.insert(QStringLiteral("xesam:title"), c.title());
    if (!c.url().isEmpty())
        data.insert(QStringLiteral("xesam:url"), c.url());
    if (c.length_us() > 0)
        data.insert(QStringLiteral("mpris:length"), qlonglong(c.length_us()));
    return data;
}

double MprisPlayerAdaptor::volume() const {
    return m_service->control().volume();
}

void MprisPlayerAdaptor::setVolume(double volume) {
    m_service->control().setVolume(qBound(0.0, volume, 1.0));
    m_service->notifyVolumeChanged();
}

QString MprisPlayerAdaptor::loopStatus() const {
    return m_service->control().repeat() ? QStringLiteral("Track") : QStringLiteral("None");
}

// "Playlist" is the nearest Repeat comes to it; anything else is not a loop status.
void MprisPlayerAdaptor::setLoopStatus(const QString &status) {
    if (status == QLatin1String("None"))
        m_service->control().setRepeat(false);
    else if (status == QLatin1String("Track") || status == QLatin1String("Playlist"))
        m_service->control().setRepeat(true);
    else
        qCInfo(lcPlayback) << "mpris: not a loop status:" << status;
}

qlonglong MprisPlayerAdaptor::position() const {
    return m_service->control().position_us();
}

bool MprisPlayerAdaptor::canGoNext() const {
    return m_service->control().canGoNext();
}

bool MprisPlayerAdaptor::canGoPrevious() const {
    return m_service->control().canGoPrevious();
}

void MprisPlayerAdaptor::Play() {
    if (m_service->control().status() != MediaPlayerControl::Status::Playing)
        m_service->control().play();
}

void MprisPlayerAdaptor::Pause() {
    if (m_service->control().status() == MediaPlayerControl::Status::Playing)
        m_service->control().pause();
}

void MprisPlayerAdaptor::PlayPause() {
    if (m_service->control().status() == MediaPlayerControl::Status::Playing)
        m_service->control().pause();
    else
        m_service->control().play();
}

void MprisPlayerAdaptor::Stop() {
    m_service->control().stop();
}

void MprisPlayerAdaptor::Next() {
    m_service->control().next();
}

void MprisPlayerAdaptor::Previous() {
    m_service->control().previous();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset) {
    MediaPlayerControl &c = m_service->control();
    const qint64 length = c.length_us();
    const qint64 target = qMax<qint64>(0, c.position_us() + Offset);
    if (length > 0 && target > length) {
        c.next();
        return;
    }
    c.seekTo(target);
    emit Seeked(target);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position) {
    MediaPlayerControl &c = m_service->control();
    // A position for another track, or outside this one, is ignored.
    if (TrackId != m_service->trackId() || Position < 0 ||
        (c.length_us() > 0 && Position > c.length_us()))
        return;
    c.seekTo(Position);
    emit Seeked(Position);
}

void MprisPlayerAdaptor::OpenUri(const QString &Uri) {
    const QUrl url(Uri);
    if (url.isLocalFile()) {
        // From the URI's bytes: a name that is not UTF-8 stays the name of the file.
        gchar *name = g_filename_from_uri(Uri.toUtf8().constData(), nullptr, nullptr);
        m_service->control().openUri(name ? decodeLocalPath(QByteArray(name)) : url.toLocalFile());
        g_free(name);
    } else if (isStreamAddress(Uri)) {
        m_service->control().openStream(Uri);
    } else {
        qCInfo(lcPlayback) << "mpris: not a file or a stream address:" << Uri;
    }
}

} // namespace zuv
