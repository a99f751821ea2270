#pragma once

#include "broadcast/asfstream.h"
#include "broadcast/broadcastgraph.h"
#include "broadcast/mmshserver.h"
#include "broadcast/streamprofile.h"
#include "broadcast/streamrelay.h"
#include "platform/gstptr.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zuv {

class AsfRelay;
class DebugLog;
class DialogService;
class FilterGraph;
class ModeSwitch;
class ScreenCast;
class SourceState;
struct ModeFilters;
struct OpenResult;

// The broadcast settings as the options hold them; the numbers typed as text stay text until a
// broadcast converts them.
struct BroadcastSettings {
    int codec = 0;
    qint32 audioKbps = 150;
    qint32 videoKbps = 650;
    int inputWidth = 384;
    int inputHeight = 288;
    int outputWidth = 384;
    int outputHeight = 288;
    int fps = 25;
    bool preview = true;
    bool saveCopy = false;
    QString copyFile;
    QString port = QStringLiteral("2032");
    QString maxUsers = QStringLiteral("32");
    RelaySettings relay;
};

// The file and desktop broadcasts: the mode change, the stream profile, the encoding graph, the
// server the viewers connect to and the copy file.
class Broadcaster : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<BroadcastSettings()> settings;
        std::function<void(const QString &)> setStatus; // status panel 0
        std::function<void()> leaveTvLayout;
        // Without preview and with the logo option: the logo in place of the video windows.
        std::function<void()> showLogoWithoutPreview;
        std::function<QWidget *()> dialogOwner;
        // Opens the media open dialog; `chosen` follows with the file, empty when cancelled.
        std::function<void(std::function<void(const QString &)> chosen)> askMediaFile;
        // The audio capture device's element; null when none is chosen.
        std::function<GstObjectPtr<GstElement>()> audioCaptureElement;
        // The screen cast portal the desktop is shared through; null (or unset) where the X
        // server's screen is read directly. Asked once, at the first desktop broadcast.
        std::function<std::unique_ptr<ScreenCast>()> screenCast;
    };

    Broadcaster(SourceState &state, FilterGraph &graph, ModeSwitch &modes, DialogService &dialogs,
                DebugLog &log, QString programFolder, Hooks hooks, QObject *parent = nullptr);
    ~Broadcaster() override;

    // Broadcast > "From File": asks for the file, or takes the scheduled one when set.
    void VideoOnDemandClick();
    // The file broadcast of a chosen file; an empty name does nothing.
    void broadcastFile(const QString &file);
    void setScheduledBroadcastFile(const QString &path) { ScheduledBroadcastFile = path; }
    // Broadcast > "From Desktop".
    void FromDesktop1Click();

    // The TV broadcast builds its own graph from the card; these are its steps here.
    // The stream profile of the settings; nullopt with *why after a disk problem was shown.
    std::optional<EncoderConfig> streamProfile(const BroadcastSettings &settings, QString *why);
    // The copy file and the listening server; false with *why. `options` receives what the
    // graph needs to reach them.
    bool openNetwork(const BroadcastSettings &settings, const EncoderConfig &config,
                     BroadcastGraphOptions *options, QString *why);

    // The relay of a graph built with the options openNetwork gave; nothing when they asked for
    // none. A relay that cannot be set up is logged and shown, and the broadcast goes on.
    void attachRelay(GstElement *pipeline);
    // Shows `status` on status panel 0, with the relay's state after it while there is one, and
    // starts the relay.
    void broadcastStarted(const QString &status);
    const StreamRelay *streamRelay() const { return m_streamRelay.get(); }

    // Ends the network side and completes the copy file (leaving a broadcast mode).
    void stop();
    // Viewers receiving the stream, as decimal text.
    QString ConnectedClientCount() const;
    MmshServer &server() { return m_server; }
    // Where the server listens; every interface unless a test narrows it.
    void setListenAddress(const QHostAddress &address) { m_listenAddress = address; }

private:
    enum class Kind { File, Desktop };
    struct Prepared {
        EncoderConfig config;
        QString copyPath;
        std::optional<RelaySettings> streamRelay;
        RelayEncoders relayEncoders;
    };
    // The port, the maximum users, the copy file and the profile; false after reporting.
    bool prepare(Kind kind, const BroadcastSettings &settings, Prepared *prepared);
    // Builds and opens the desktop graph on the given screen source.
    void renderDesktop(const QByteArray &screen, GstObjectPtr<GstElement> audio,
                       BroadcastGraphOptions options);
    void opened(Kind kind, const QString &name, const OpenResult &result);
    void onBytes(quint64 generation, const QByteArray &bytes);
    void onEnd(quint64 generation);
    void failFile(const QString &why);
    void failDesktop(const QString &why, bool render);
    void finishCopy();
    void discardCopy();
    void prepareRelay(const RelaySettings &relay, BroadcastGraphOptions *options);
    void showStatus();

    SourceState &m_state;
    FilterGraph &m_graph;
    ModeSwitch &m_modes;
    DialogService &m_dialogs;
    DebugLog &m_log;
    QString m_programFolder;
    Hooks m_hooks;
    MmshServer m_server;
    std::shared_ptr<AsfRelay> m_relay;
    quint64 m_generation = 0;
    asf::StreamSplitter m_splitter;
    bool m_streamBroken = false;
    QString m_copyTemp;
    QString m_copyFinal;
    QString ScheduledBroadcastFile;
    QHostAddress m_listenAddress = QHostAddress::Any;
    bool m_screenCastAsked = false;
    std::unique_ptr<ScreenCast> m_screenCast;
    // What the desktop graph is built with once the portal has shared the screen.
    GstObjectPtr<GstElement> m_pendingAudio;
    BroadcastGraphOptions m_pendingDesktop;
    enum class Running { None, File, Desktop } m_running = Running::None;
    std::optional<RelayTarget> m_relayTarget;
    QString m_relayProblem;
    std::unique_ptr<StreamRelay> m_streamRelay;
    QString m_status;
};

} // namespace zuv
