#pragma once

#include "capture/captureresult.h"
#include "capture/capturesettings.h"
#include "capture/channelunit.h"
#include "model/modefilters.h"
#include "model/modehandler.h"
#include "platform/gstptr.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zuv {

class CaptureDeviceChoice;
class CaptureHost;
class DebugLog;
class DialogService;
class FilterGraph;
class SoundMixer;
class SourceState;
struct CaptureDeviceInterfaces;
struct OpenResult;

// The message of a failure nothing else names.
QString unexpectedFailureMessage();

// Live TV from the chosen capture card: its start (routing, standard, format, tuner), its graph
// with the card's sound, its leave and prepare, the channels it tunes, and the card's standard
// and format as the property pages set them.
class TvSession : public QObject, private ChannelHost {
    Q_OBJECT
public:
    struct Parts {
        CaptureHost &host;
        SourceState &source;
        FilterGraph &graph;
        const ModeFilters &filters;
        CaptureCardSettings &settings;
        DebugLog &log;
        DialogService &dialogs;
        RegistryStore *registry;
        CaptureDeviceChoice &devices;
        SoundMixer &mixer;
    };
    explicit TvSession(Parts parts, QObject *parent = nullptr);
    ~TvSession() override;

    // What leaving TV mode and preparing the graph for it do.
    std::unique_ptr<SourceModeHandler> makeModeHandler();

    // Builds and runs live TV from the chosen video device; the graph opens asynchronously and
    // the procedure ends in the open's continuation.
    void Capture1Click();
    // Set by a channel selection that starts a card mode: that start keeps the window layout.
    void setChannelStartPending(bool pending) { m_channelStartPending = pending; }
    // Takes the pending flag: true once after a channel selection asked for the start.
    bool takeChannelStartPending();
    // A failure of the running graph: lost sound is logged, a lost picture ends TV mode.
    void graphError(const QString &text, const QString &source);
    // The TV layout goes, and with `tearDown` the graph and the card.
    void abortTvStart(bool tearDown);
    // The command line's channel, or the last one, tuned again after a card mode started.
    void restoreChannelAfterStart();
    // Shows Settings > "Video Capture Hw" and "Audio Capture Hw" for a message that sends the
    // user there.
    void showDeviceMenus();

    // --- The card's sound branch (TV and FM) ---
    // The audio capture device to the sound output, added to `pipeline`; picture only when it
    // cannot be made or linked.
    void addSound(GstElement *pipeline);
    bool isSoundElement(const QString &name) const;
    void clearSound() { m_soundElements.clear(); }
    bool playsSound() const { return !m_soundElements.isEmpty(); }
    // The card line's volume reaches the graph's sound branch.
    void applyVolume(int volume);

    // --- Capture format, TV standard and property pages ---
    // Records the card's routing and standard, sets the chosen format and starts TV mode again
    // (the Capture View Options OK); only in the card modes, or always with WebcamMode.
    void ReapplyCaptureSettings();
    // The decoder's standard (0 without a decoder), and setting one (nothing without a decoder).
    qint32 GetFormatTv();
    void PutFormatTv(qint32 standard);
    qint32 lastResult() const { return m_lastResult; }
    void setLastResult(ResultCode result) override { m_lastResult = result; }
    // A live capture graph is up: the property pages have something to act on.
    bool liveCaptureEngaged() const;

    // --- Channels ---
    ChannelUnit &channels() { return *m_channels; }
    // A channel chosen in the menu or the list: a file graph gives way to TV first.
    void OnSelectCanale(int tag);
    void ListBox2Click();
    // What the channels take from the window: the picture's levels, which the image settings
    // pop-up shows.
    struct ChannelViewHooks {
        std::function<ImageLevels()> imageLevels;
        std::function<void(const ImageLevels &)> setImageLevels;
    };
    void setChannelViewHooks(ChannelViewHooks hooks) { m_channelView = std::move(hooks); }
    // The channel list's selection, noted as the last TV channel when a card mode is left.
    int selectedChannel() const { return m_selectedChannel; }
    int lastTvChannel() const { return m_lastTvChannel; }
    void setLastTvChannel(int index) { m_lastTvChannel = index; }
    void noteLastTvChannel();

private:
    class ModeHandler;

    void renderTvGraph(bool webcam);
    // source [-> format] -> tee -> queue [-> deinterlacer] -> convert -> video sink, and with
    // sound the audio capture device to the sound output; null with *error when an element
    // cannot be made. *linked: every link was made.
    GstObjectPtr<GstElement> buildTvPipeline(bool webcam, bool withSound, bool *linked,
                                             QString *error);
    void tvGraphOpened(const OpenResult &result);
    void tvModeFailedAbruptly(const QString &what);
    void message(const QString &text);

    // ChannelHost
    RegistryStore *registry() override { return m_registry; }
    ChannelTuner *findTuner() override;
    bool enhancedAudioMode() const override;
    void muteForSwitch(bool silence) override;
    bool osdChannelNames() const override;
    QString statusText() const override;
    void setStatusText(const QString &text) override;
    bool muteBoxChecked() const override;
    int mixerVolume() const override;
    void setMixerVolume(int volume) override;
    ImageLevels imageLevels() const override;
    void setImageLevels(const ImageLevels &levels) override;
    qint32 getFormatTv() override { return GetFormatTv(); }
    void putFormatTv(qint32 standard) override { PutFormatTv(standard); }
    void showMessage(const QString &text) override { message(text); }
    QString channelTablePath() const override;
    void setLastChannel(int index) override { m_lastTvChannel = index; }
    int lastChannel() const override { return m_lastTvChannel; }

    CaptureHost &m_host;
    SourceState &m_source;
    FilterGraph &m_graph;
    const ModeFilters &m_filters;
    CaptureCardSettings &m_settings;
    DebugLog &m_log;
    DialogService &m_dialogs;
    RegistryStore *m_registry;
    CaptureDeviceChoice &m_devices;
    SoundMixer &m_mixer;
    std::unique_ptr<ChannelUnit> m_channels;
    ChannelViewHooks m_channelView;
    bool m_channelStartPending = false;
    bool m_webcam = false;
    // Names of the graph's sound elements; empty when it plays no sound.
    QStringList m_soundElements;
    qint32 m_lastResult = 0;
    int m_selectedChannel = -1;
    int m_lastTvChannel = 0;
};

} // namespace zuv
