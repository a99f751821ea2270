#pragma once

#include "capture/capturehost.h"
#include "capture/capturesettings.h"
#include "model/modefilters.h"
#include "model/modehandler.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace zuv {

class Broadcaster;
class CaptureDeviceChoice;
class ChatServer;
class DebugLog;
class DialogService;
class FilterGraph;
class SoundMixer;
class SourceState;
class TvSession;
struct BroadcastSettings;
struct OpenResult;

// What the TV broadcast asks of the chat server and the channel list, which live in their own
// units. A hook left empty is skipped (its unit is not there).
struct TvBroadcastPorts {
    // Stops the chat server if it listens, then listens on `port`; the reason when it cannot,
    // empty on success.
    std::function<QString(int port)> restartChatServer;
    // Empties the list of connected chat users (the playlist panel during a TV broadcast).
    std::function<void()> clearChatUsers;
    // A stored channel table exists.
    std::function<bool()> channelTableStored;
    // Reads the stored channel table into the tuner's auto-tune values.
    std::function<void()> CanaleREG;
    // Fills the channel list from the table.
    std::function<void()> DataFill;
    // Loads the mixer's TV input settings.
    std::function<void()> AudioLoad;
};

// What the TV broadcast takes from the player beyond what the card modes do.
class TvBroadcastHost : public CaptureHost {
public:
    // The broadcast options as the broadcasts read them.
    virtual BroadcastSettings broadcastSettings() const = 0;
    virtual QString chatPort() const = 0;
    // "Use the Deinterlace Filter" of the broadcast options.
    virtual bool broadcastDeinterlace() const = 0;
    // The mixer's stored TV input; empty when none was chosen.
    virtual QString tvAudioInputName() const = 0;
};

// Broadcasting live TV: the card's picture and the audio capture device's sound to the network
// writer, the picture also to the video window; the chat server runs beside it.
class TvBroadcastSession : public QObject {
    Q_OBJECT
public:
    struct Parts {
        TvBroadcastHost &host;
        SourceState &source;
        FilterGraph &graph;
        const ModeFilters &filters;
        CaptureCardSettings &settings;
        DebugLog &log;
        DialogService &dialogs;
        CaptureDeviceChoice &devices;
        SoundMixer &mixer;
        TvSession &tv;
        Broadcaster &broadcaster;
    };
    explicit TvBroadcastSession(Parts parts, QObject *parent = nullptr);

    // What leaving "bcast/prev" and "bcast/noprev" and preparing the graph for them do.
    std::unique_ptr<SourceModeHandler> makeModeHandler();

    // The chat server and channel list the TV broadcast uses.
    void setPorts(TvBroadcastPorts ports) { m_ports = std::move(ports); }
    // Broadcasts live TV from the chosen devices; like TV mode, the graph opens asynchronously
    // and the procedure ends in the open's continuation.
    void Broadcast1Click();
    // A failure of the running broadcast's graph: an orderly stop.
    void graphError(const QString &text);
    // The chat server the broadcast runs beside, for the window's user list.
    void setChatServer(ChatServer &server) { m_chatServer = &server; }
    ChatServer &chatServer() { return *m_chatServer; }
    // The chat server on the chat port: empty when it listens, else the message.
    QString startChatServer(int port);

private:
    class ModeHandler;

    void tvBroadcastOpened(const OpenResult &result);
    void tvBroadcastFailed(const QString &message, const QString &logLine = {});
    void tvBroadcastFailedAbruptly(const QString &what);
    void endOfBroadcastingModule();

    TvBroadcastHost &m_host;
    SourceState &m_source;
    FilterGraph &m_graph;
    const ModeFilters &m_filters;
    CaptureCardSettings &m_settings;
    DebugLog &m_log;
    DialogService &m_dialogs;
    CaptureDeviceChoice &m_devices;
    SoundMixer &m_mixer;
    TvSession &m_tv;
    Broadcaster &m_broadcaster;
    TvBroadcastPorts m_ports;
    ChatServer *m_chatServer = nullptr;
    // The TV broadcast being started runs with preview.
    bool m_preview = false;
};

} // namespace zuv
