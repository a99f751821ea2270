#pragma once

#include "core/commands.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalSocket;

namespace zuv {

// The typed commands and the properties on a Unix socket that only its owner may use, one JSON
// object a line each way:
//   {"command": ["seek", 30, "absolute"], "request_id": 7}
//   {"request_id": 7, "error": "success", "data": null}
// besides the commands, get_property NAME, set_property NAME VALUE, observe_property ID NAME and
// unobserve_property ID; an observed property sends
//   {"event": "property-change", "id": ID, "name": NAME, "data": VALUE}
// at once and on every change. Lines, clients and what waits to be sent are bounded; a client
// that exceeds the sending bound is let go, and none can hold up another.
class ControlSocket : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qsizetype maxLineBytes = 64 * 1024;
        int maxClients = 16;
        // Replies and events waiting for a client that does not read.
        qint64 maxPendingBytes = 1024 * 1024;
        // Lines of one client run before the others get their turn.
        int linesPerTurn = 16;
    };

    explicit ControlSocket(PlayerCommands &commands, QObject *parent = nullptr);
    ControlSocket(PlayerCommands &commands, Limits limits, QObject *parent = nullptr);
    ~ControlSocket() override;

    // Listens on `path`. A socket left there by an earlier run is replaced; anything else there
    // (a file, a folder, a link, a socket another program still serves) is left alone and
    // refused. False with *error.
    bool listen(const QString &path, QString *error);
    void close();
    QString path() const { return m_path; }
    int clientCount() const { return int(m_clients.size()); }

private:
    struct Client;

    void onConnection();
    void readFrom(Client *client);
    void scheduleTurn(Client *client);
    void runTurn(Client *client);
    void handleLine(Client *client, const QByteArray &line);
    void send(Client *client, const QByteArray &json);
    void drop(Client *client, const QString &why);
    void onPropertyChanged(const QString &name, const QVariant &value);
    void forget(Client *client);

    PlayerCommands &m_commands;
    Limits m_limits;
    QLocalServer m_server;
    QString m_path;
    QList<Client *> m_clients;
};

} // namespace zuv
