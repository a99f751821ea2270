#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace zuv {

// The player's commands and state as desktop media controls see them. Positions are in
// microseconds, volume 0.0 to 1.0.
class MediaPlayerControl {
public:
    enum class Status { Playing, Paused, Stopped };

    virtual ~MediaPlayerControl() = default;
    virtual void raiseWindow() = 0;
    virtual void quit() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    virtual void seekTo(qint64 position_us) = 0;
    // A local file, as its path.
    virtual void openUri(const QString &uri) = 0;
    // A network address, played as a stream.
    virtual void openStream(const QString &address) = 0;

    virtual Status status() const = 0;
    virtual QString title() const = 0;
    virtual QString url() const = 0;
    // 0 when unknown.
    virtual qint64 length_us() const = 0;
    virtual qint64 position_us() const = 0;
    virtual double volume() const = 0;
    virtual void setVolume(double volume) = 0;
    virtual bool canGoNext() const = 0;
    virtual bool canGoPrevious() const = 0;
    // Changes with every newly opened file, so that a stale SetPosition is ignored.
    virtual int trackNumber() const = 0;
    // The playlist's Repeat: the last entry plays again at its end.
    virtual bool repeat() const = 0;
    virtual void setRepeat(bool on) = 0;
};

// The MPRIS 2 object (/org/mpris/MediaPlayer2) with its two interfaces, on the session bus as
// org.mpris.MediaPlayer2.zuvplayer (a second copy adds ".instance" and its process id).
class MprisService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kBusName = "org.mpris.MediaPlayer2.zuvplayer";
    static constexpr const char *kObjectPath = "/org/mpris/MediaPlayer2";

    explicit MprisService(MediaPlayerControl &control, QObject *parent = nullptr);
    ~MprisService() override;

    // False (and the player runs on without it) when the bus is not there or refuses.
    bool registerOn(QDBusConnection bus);
    QString busName() const { return m_busName; }

    MediaPlayerControl &control() { return m_control; }
    QDBusObjectPath trackId() const;

    // Tells listeners what changed (PropertiesChanged on the Player interface).
    void notifyPlaybackChanged();
    void notifyTrackChanged();
    void notifyVolumeChanged();
    void notifyLoopChanged();

private:
    void emitChanged(const QVariantMap &properties);

    MediaPlayerControl &m_control;
    QDBusConnection m_bus;
    QString m_busName;
};

class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(MprisService *service);
    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const;

public slots:
    void Raise();
    void Quit();

private:
    MprisService *m_service;
};

class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    // Repeat plays the last entry again ("Track"); the playlist never starts over, and there is
    // no shuffle, so Shuffle is left out as the interface allows.
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canControl)
    Q_PROPERTY(bool CanPause READ canControl)
    Q_PROPERTY(bool CanSeek READ canControl)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MprisPlayerAdaptor(MprisService *service);
    QString playbackStatus() const;
    double rate() const { return 1.0; }
    double minimumRate() const { return 1.0; }
    double maximumRate() const { return 1.0; }
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    QString loopStatus() const;
    void setLoopStatus(const QString &status);
    qlonglong position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canControl() const { return true; }

public slots:
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath &TrackId, qlonglong Position);
    void OpenUri(const QString &Uri);

signals:
    void Seeked(qlonglong Position);

private:
    MprisService *m_service;
};

QString mprisStatusText(MediaPlayerControl::Status status);

} // namespace zuv
