#pragma once

#include "model/sourcemode.h"

#include "platform/gstptr.h"

#include <QObject>
#include <QString>

#include <functional>

namespace zuv {

class DialogService;
class FilterGraph;
class ModeSwitch;
struct OpenResult;

// The schemes of the network addresses PlayUrl plays (file:// not among them).
QStringList streamUriSchemes();
// True for text that names a network stream (a scheme of streamUriSchemes() and "://"), as
// opposed to a path or a file:// URI.
bool isStreamAddress(const QString &text);

// Plays a network stream by address (the "url" source mode). http, https, rtsp and file
// addresses go through automatic rendering; mms:// and mmsh:// through our own MMSH source.
//
// Opening waits on the network, so it never blocks the window: PlayUrl hands the stream to the
// graph, which opens it in the background, and returns; the stream runs when it has opened (or
// the failure is reported) from the event loop. A newer PlayUrl, cancel(), or another source
// taking the graph meanwhile drops the pending connection.
class UrlPlayback : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString &)> setStatusText;
        std::function<void()> fileLayout;            // the main window's file layout
        std::function<void()> applyRememberedVolume; // the volume slider to the file volume
        std::function<void()> rememberUrl;           // LastUrl := the dialog's address text
    };

    static const QString kConnectError;
    static const QString kPlayError;

    UrlPlayback(SourceState &state, FilterGraph &graph, ModeSwitch &cleanup, DialogService &dialogs,
                Hooks hooks, QObject *parent = nullptr);
    ~UrlPlayback() override;

    void PlayUrl(const QString &url);
    // Lets go of a stream that is still opening; nothing is reported.
    void cancel();
    bool isConnecting() const;

    // Bounds for the whole opening and for each wait on an MMSH server.
    void setOpenTimeout_ms(int timeout_ms) { m_openTimeout_ms = timeout_ms; }
    void setServerTimeout_ms(unsigned timeout_ms) { m_serverTimeout_ms = timeout_ms; }

signals:
    // The stream plays.
    void started(const QString &url);
    // The stream could not be played or stopped with an error; the message was shown.
    void failed(const QString &url, const QString &message);

private:
    GstObjectPtr<GstElement> buildPipeline(const QString &url, QString *error);
    void onOpened(quint64 token, const OpenResult &result);
    void finishOpening();
    void failConnecting(const QString &reason);
    void onGraphError(const QString &text);
    void dropPending();

    SourceState &m_state;
    FilterGraph &m_graph;
    ModeSwitch &m_cleanup;
    DialogService &m_dialogs;
    Hooks m_hooks;

    int m_openTimeout_ms = 30000;
    unsigned m_serverTimeout_ms = 10000;

    QString m_url;
    bool m_connecting = false;             // the graph is opening a stream this unit handed it
    const GstElement *m_opening = nullptr; // that stream, for comparison only
    quint64 m_token = 0; // raised by every PlayUrl and cancel, to drop older outcomes
    SourceMode m_modeAtStart = SourceMode::None;
    bool m_playing = false; // the graph holds a stream this unit started
};

} // namespace zuv
