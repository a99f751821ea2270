#pragma once

#include "core/commands.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

namespace zuv {

class PlayerCore;

// The player's state as scripts see it, each value under its name with one change signal:
//   source-mode        text: "normal", "tv", "bcast/prev"... (empty before any mode)
//   play-state         text: "playing", "paused", "stopped" (empty before anything played)
//   position, duration seconds as numbers; null while no graph is active (duration: unknown)
//   volume             percent 0..100 of the volume the mode plays at (the card's line in the
//                      card modes, the file volume otherwise)
//   mute               the Ctrl+\ mute
//   channel            the TV channel selected (the FM station in FM); empty in other modes
//   broadcast-viewers  the viewers connected to the broadcast stream
//   zoom               the digital zoom, 0..99 percent of each side cut away
//   option/NAME        each option of the option command as true or false ("option/repeat")
// Values that follow a signal change with it; position, duration and the viewers are also
// sampled twice a second while anything watches.
class PlayerProperties : public QObject {
    Q_OBJECT
public:
    static constexpr int kSampleInterval_ms = 500;

    PlayerProperties(PlayerCore &core, PlayerCommands &commands, QObject *parent = nullptr);

    static const QStringList &names();
    // The names for a usage text, the options as one pattern: "..., zoom, option/NAME (NAME:
    // repeat, ...)".
    static QString namesText();
    static bool contains(const QString &name) { return names().contains(name); }
    // A null QVariant for an unknown name.
    QVariant value(const QString &name) const;
    // Through the command that changes it ("volume set", "seek absolute", "channel set", "mode",
    // play/pause/stop); empty on success, else the error.
    QString setValue(const QString &name, const QVariant &value,
                     PlayerCommands::Origin origin = PlayerCommands::Origin::Local);

    // Counted: sampling runs while at least one watcher is there.
    void watch();
    void unwatch();

    // Emits the signals of every value that differs from what was last announced.
    void refresh();

signals:
    void sourceModeChanged(const QString &mode);
    void playStateChanged(const QString &state);
    void positionChanged(const QVariant &seconds);
    void durationChanged(const QVariant &seconds);
    void volumeChanged(double percent);
    void muteChanged(bool muted);
    void channelChanged(const QString &name);
    void broadcastViewersChanged(int viewers);
    void zoomChanged(int zoom);
    void optionChanged(const QString &name, bool on);
    // Any of the above, by its name.
    void changed(const QString &name, const QVariant &value);

private:
    QVariant compute(const QString &name) const;

    PlayerCore &m_core;
    PlayerCommands &m_commands;
    QHash<QString, QVariant> m_announced;
    QTimer m_sampler;
    int m_watchers = 0;
};

// Percent of the volume the current mode plays at, and the volume target it names ("tv" in the
// card modes, "file" otherwise).
double currentVolumePercent(PlayerCore &core);
QString currentVolumeLine(PlayerCore &core);

} // namespace zuv
