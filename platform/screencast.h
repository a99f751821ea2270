#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace zuv {

// What the portal shares: a connection to PipeWire that reaches only the shared node.
struct ScreenCastStream {
    int fd = -1; // owned by the ScreenCast; valid until its next grant or its end
    quint32 node = 0;
};

// One monitor of a Wayland session, shared through the desktop portal's ScreenCast interface
// (CreateSession, SelectSources, Start, OpenPipeWireRemote). The portal shows its own dialog, so
// the answer comes whenever the user gives it; nothing here waits for it.
class ScreenCast : public QObject {
    Q_OBJECT
public:
    using Granted = std::function<void(const ScreenCastStream &stream)>;
    using Failed = std::function<void(const QString &why)>;

    explicit ScreenCast(const QDBusConnection &bus, QObject *parent = nullptr);
    ~ScreenCast() override;

    // Asks for one monitor with the pointer drawn into the picture, ending any earlier session.
    // Exactly one of the two runs later (never inside this call), unless close() comes first;
    // after a grant, `failed` still runs if the desktop ends the session.
    void start(Granted granted, Failed failed);
    // Ends the session; an answer still on its way is dropped.
    void close();

private slots:
    void sessionClosed();

private:
    void createSession(quint64 attempt, uint cursorModes);
    void selectSources(quint64 attempt, uint cursorModes);
    void startSession(quint64 attempt);
    void openRemote(quint64 attempt, quint32 node);
    void fail(quint64 attempt, const QString &why);
    // Stops listening to the session and, unless it is closed already, closes it.
    void endSession(bool closeIt);
    // The request's answer for this attempt, or nothing once the attempt is over.
    bool current(quint64 attempt) const { return attempt == m_attempt && m_pending; }

    QDBusConnection m_bus;
    quint64 m_attempt = 0;
    QPointer<QObject> m_pending; // parent of this attempt's outstanding calls
    QString m_session;
    Granted m_granted;
    Failed m_failed;
    // pipewiresrc shares its PipeWire connections by fd number: the previous number stays taken
    // until the next grant, so that a pipeline still being torn down never lends its connection
    // to the next one.
    QDBusUnixFileDescriptor m_remote;
};

// The screen cast of the session's own portal where the desktop is not an X11 display that can
// be read directly (a Wayland session, or no display at all); null on X11.
std::unique_ptr<ScreenCast> createSessionScreenCast();

} // namespace zuv
