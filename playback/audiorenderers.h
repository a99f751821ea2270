#pragma once

#include <QList>
#include <QString>

#include <functional>

#include <glib.h>

namespace zuv {

class FilterPlaceholder;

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

// Settings > "Audio Renderer": the outputs found and the one chosen, bound to the AudioRender
// component that file playback and custom graphs play through.
class AudioRenderers {
public:
    // `chosen` follows a new choice once it is bound (the settings note it; a custom graph in
    // use is rebuilt on it).
    AudioRenderers(FilterPlaceholder *audioRender, std::function<void(int index)> chosen);

    const QList<AudioRendererDevice> &devices() const { return m_devices; }
    void setDevices(QList<AudioRendererDevice> devices) { m_devices = std::move(devices); }
    // -1 while none is chosen.
    int chosenIndex() const { return m_chosen; }
    void enumerate(bool simulated) { m_devices = enumerateAudioRenderers(simulated); }
    // An index outside the list is ignored.
    void OnSelectDevice3(int index);
    void bindChosen() const;

private:
    FilterPlaceholder *m_audioRender;
    std::function<void(int)> m_onChosen;
    QList<AudioRendererDevice> m_devices;
    int m_chosen = -1;
};

} // namespace zuv
