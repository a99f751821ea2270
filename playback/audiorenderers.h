#pragma once

#include <QList>
#include <QString>

#include <glib.h>

namespace zuv {

// One entry of Settings > "Audio Renderer": what the menu shows and the sink element that plays
// to it, as a gst-launch description bound to the AudioRender component.
struct AudioRendererDevice {
    QString name;
    QString description;
};

// The system's sound outputs in enumeration order (GstDeviceMonitor, Audio/Sink). With simulated
// devices one silent renderer that keeps the clock's pace stands in for the sound card.
QList<AudioRendererDevice> enumerateAudioRenderers(bool simulated);

// The same from devices a monitor listed (of any class: the sinks are taken), and the simulated
// stand-in alone.
inline constexpr const char *kAudioRendererClasses = "Audio/Sink";
QList<AudioRendererDevice> audioRenderersFrom(GList *devices);
QList<AudioRendererDevice> simulatedAudioRenderers();

// True when the program runs on its simulated devices (--simulated-devices or
// ZUVPLAYER_SIMULATED_DEVICES=1).
bool simulatedDevicesRequested(const QStringList &arguments);

} // namespace zuv
