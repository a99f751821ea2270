#pragma once

#include "playback/mpris.h"

#include <QDBusConnection>

#include <functional>
#include <memory>

namespace zuv {

class PlayerCore;

// The player's commands as desktop media controls reach them: Play, Pause and Stop of the
// transport, the next and previous track, seeking and opening a file, all through the command
// table.
class CoreMediaControl : public MediaPlayerControl {
public:
    struct WindowHooks {
        std::function<void()> raise;
        std::function<void()> quit;
    };
    CoreMediaControl(PlayerCore &core, WindowHooks window)
        : m_core(core), m_window(std::move(window)) {}

    void raiseWindow() override;
    void quit() override;
    void play() override;
    void pause() override;
    void stop() override;
    void next() override;
    void previous() override;
    void seekTo(qint64 position_us) override;
    void openUri(const QString &uri) override;
    void openStream(const QString &address) override;

    Status status() const override;
    QString title() const override;
    QString url() const override;
    qint64 length_us() const override;
    qint64 position_us() const override;
    double volume() const override;
    void setVolume(double volume) override;
    bool canGoNext() const override;
    bool canGoPrevious() const override;
    int trackNumber() const override;
    bool repeat() const override;
    void setRepeat(bool on) override;

private:
    PlayerCore &m_core;
    WindowHooks m_window;
    mutable QString m_lastFile;
    mutable int m_track = 0;
};

// The MPRIS service for the player, registered on the bus given; it keeps working (and offers
// nothing) when the bus is not there.
class MediaKeys {
public:
    MediaKeys(PlayerCore &core, CoreMediaControl::WindowHooks window, QDBusConnection bus);
    ~MediaKeys();
    bool registered() const { return m_registered; }
    MprisService &service() { return *m_service; }

private:
    CoreMediaControl m_control;
    std::unique_ptr<MprisService> m_service;
    bool m_registered = false;
};

} // namespace zuv
