#pragma once

#include "capture/capturesettings.h"
#include "model/modefilters.h"
#include "model/modehandler.h"

#include <QObject>

#include <memory>

namespace zuv {

class CaptureDeviceChoice;
class CaptureHost;
class DebugLog;
class DialogService;
class FilterGraph;
class FmRadio;
class RegistryStore;
class SoundMixer;
class SourceState;
class TvSession;
struct OpenResult;

// FM radio from the chosen card's tuner: its start, the sound branch it plays, its leave and
// prepare, and the station list and tuning bar it owns.
class FmSession : public QObject {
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
        RegistryStore &registry;
        CaptureDeviceChoice &devices;
        SoundMixer &mixer;
        // The card's sound branch and the channel start it shares with TV.
        TvSession &tv;
    };
    explicit FmSession(Parts parts, QObject *parent = nullptr);
    ~FmSession() override;

    std::unique_ptr<SourceModeHandler> makeModeHandler();
    FmRadio &radio() { return *m_radio; }
    void Radio1Click();

private:
    void renderFmSound();
    void fmSoundOpened(const OpenResult &result);
    void fmModeFailed(const QString &what);

    CaptureHost &m_host;
    SourceState &m_source;
    FilterGraph &m_graph;
    const ModeFilters &m_filters;
    CaptureCardSettings &m_settings;
    DebugLog &m_log;
    DialogService &m_dialogs;
    CaptureDeviceChoice &m_devices;
    SoundMixer &m_mixer;
    TvSession &m_tv;
    std::unique_ptr<FmRadio> m_radio;
};

} // namespace zuv
