#pragma once

#include "model/sourcemode.h"

#include "platform/gstptr.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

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
// the failure is reported) from the event loop. A live source (RTSP) shows its streams only once
// it runs, so its open runs it and waits, within the open's bound, for its first stream before
// it decides. A newer PlayUrl, cancel(), or another source taking the graph meanwhile drops the
// pending connection.
//
// The end of a stream (the server closed it, or it failed) leaves it stopped, and says so. A
// live one (a broadcast, RTSP: no known length) is connected again, a bounded number of times
// with a growing pause between tries, before the user is told that it cannot be reached.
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
    // The address of the last PlayUrl.
    const QString &address() const { return m_url; }
    // Lets go of a stream that is still opening, and of a reconnection that is waiting;
    // nothing is reported.
    void cancel();
    bool isConnecting() const;
    // A live stream ended and is being connected again (waiting for the next try, or opening).
    bool isReconnecting() const { return m_reconnectAttempt > 0; }

    // The graph reached the end of every stream (the server closed it).
    void streamEnded();

    // Bounds for the whole opening and for each wait on an MMSH server.
    void setOpenTimeout_ms(int timeout_ms) { m_openTimeout_ms = timeout_ms; }
    void setServerTimeout_ms(unsigned timeout_ms) { m_serverTimeout_ms = timeout_ms; }
    // Tries after a live stream ended, the pause before the first (doubled for each next), and
    // how long a stream that came back must play before its next end starts the count anew (a
    // server that ends every stream at once is not asked for ever).
    void setReconnects(int attempts, int firstDelay_ms, int steady_ms) {
        m_maxReconnects = attempts;
        m_reconnectDelay_ms = firstDelay_ms;
        m_steady_ms = steady_ms;
    }

    // The address the Open From URL dialog holds: Play in url mode plays it again, and a first
    // run stores it at exit.
    QString dialogAddress() const { return m_dialogAddress; }
    void setDialogAddress(const QString &address) {
        if (address == m_dialogAddress)
            return;
        m_dialogAddress = address;
        emit dialogAddressChanged(address);
    }

signals:
    void dialogAddressChanged(const QString &address);
    // The stream plays (again, after a reconnection).
    void started(const QString &url);
    // The stream could not be played or stopped with an error; the message was shown.
    void failed(const QString &url, const QString &message);
    // The stream ended and was not connected again: it is stopped.
    void ended(const QString &url);

private:
    void connectTo(const QString &url);
    GstObjectPtr<GstElement> buildPipeline(const QString &url, QString *error);
    void onOpened(quint64 token, const OpenResult &result);
    bool graphTaken() const;
    int streamCount() const;
    void checkStreams();
    void startPlaying(bool live);
    void openFailed(const QString &reason);
    void failConnecting();
    void onGraphError(const QString &text);
    void streamLost(const QString &why, bool failed);
    bool isLive() const;
    void scheduleReconnect();
    void reconnect();
    void stopReconnecting();
    void dropPending();
    void probeTls(const QString &url);

    SourceState &m_state;
    FilterGraph &m_graph;
    ModeSwitch &m_cleanup;
    DialogService &m_dialogs;
    Hooks m_hooks;
    QString m_dialogAddress;

    int m_openTimeout_ms = 30000;
    unsigned m_serverTimeout_ms = 10000;
    int m_maxReconnects = 3;
    int m_reconnectDelay_ms = 1000;
    int m_steady_ms = 10000;

    QString m_url;
    bool m_connecting = false;             // the graph is opening a stream this unit handed it
    bool m_awaitingStreams = false;        // ... and it opened live, and runs until it has some
    const GstElement *m_opening = nullptr; // that stream, for comparison only
    quint64 m_token = 0; // raised by every PlayUrl and cancel, to drop older outcomes
    SourceMode m_modeAtStart = SourceMode::None;
    QElapsedTimer m_openClock;
    QTimer m_streamPoll;
    bool m_playing = false; // the graph holds a stream this unit started
    bool m_openedLive = false;
    int m_reconnectAttempt = 0;   // tries made since the live stream ended; 0: none under way
    int m_triesBeforePlaying = 0; // the tries it took to bring the playing stream back
    QElapsedTimer m_playClock;    // since the stream started playing
    QTimer m_reconnectTimer;
};

} // namespace zuv
