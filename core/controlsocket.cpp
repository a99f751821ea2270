#include "core/controlsocket.h"

#include "core/properties.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcControl, "zuv.control")

namespace zuv {

namespace {

// Lines read ahead of the one running; past this the socket is left unread until they ran.
constexpr int kQueuedLines = 16;
constexpr qint64 kReadChunk = 64 * 1024;

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// True when a program accepts connections on the socket at `path`.
bool socketAnswers(const QByteArray &path) {
    sockaddr_un address{};
    if (path.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // A Unix socket connects or refuses at once; EAGAIN is a server whose queue is full.
    const int connected =
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), socklen_t(sizeof(address)));
    const bool answers = connected == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return answers;
}

std::optional<qint64> wholeNumber(const QVariant &value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::Bool || !ok ||
        !std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9e15)
        return std::nullopt;
    return qint64(number);
}

} // namespace

struct ControlSocket::Client : QObject {
    QLocalSocket *socket = nullptr;
    QByteArray partial;
    // The rest of a line that was too long is dropped up to its end.
    bool discarding = false;
    // Lines to run; an empty one stands for a line that was too long.
    QList<QByteArray> lines;
    QHash<qint64, QString> observed;
    bool turnScheduled = false;
    bool busy = false;
    bool gone = false;
};

ControlSocket::ControlSocket(PlayerCommands &commands, QObject *parent)
    : ControlSocket(commands, Limits{}, parent) {}

ControlSocket::ControlSocket(PlayerCommands &commands, Limits limits, QObject *parent)
    : QObject(parent), m_commands(commands), m_limits(limits) {
    connect(&m_server, &QLocalServer::newConnection, this, &ControlSocket::onConnection);
    connect(&commands.properties(), &PlayerProperties::changed, this,
            &ControlSocket::onPropertyChanged);
}

ControlSocket::~ControlSocket() {
    close();
}

bool ControlSocket::listen(const QString &path, QString *error) {
    close();
    const QByteArray native = QFile::encodeName(path);
    if (path.isEmpty()) {
        *error = QStringLiteral("no path for the control socket");
        return false;
    }
    struct stat info {};
    if (::lstat(native.constData(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            *error = QStringLiteral("%1 exists and is not a socket; it is left as it is").arg(path);
            return false;
        }
        if (socketAnswers(native)) {
            *error = QStringLiteral("another program serves the socket %1").arg(path);
            return false;
        }
        // Left by a run that ended without closing it.
        if (::unlink(native.constData()) != 0) {
            *error = QStringLiteral("cannot remove the old socket %1: %2").arg(path, systemError());
            return false;
        }
    } else if (errno != ENOENT) {
        *error = QStringLiteral("cannot use %1: %2").arg(path, systemError());
        return false;
    }
    // Qt binds in a private folder and moves the socket into place: nobody else ever sees it
    // open. It gives the owner rwx; reading and writing are all a socket needs.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setMaxPendingConnections(m_limits.maxClients);
    if (!m_server.listen(path)) {
        *error = QStringLiteral("cannot listen on %1: %2").arg(path, m_server.errorString());
        return false;
    }
    if (::chmod(native.constData(), S_IRUSR | S_IWUSR) != 0) {
        *error = QStringLiteral("cannot restrict %1 to its owner: %2").arg(path, systemError());
        m_server.close();
        return false;
    }
    m_path = path;
    qCInfo(lcControl).noquote() << "control socket on" << path;
    return true;
}

void ControlSocket::close() {
    const QList<Client *> clients = m_clients;
    for (Client *client : clients) {
        client->socket->abort();
        forget(client);
    }
    if (m_server.isListening())
        m_server.close(); // removes the socket file
    m_path.clear();
}

void ControlSocket::onConnection() {
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        if (m_clients.size() >= m_limits.maxClients) {
            qCWarning(lcControl) << "control socket: client refused, already" << m_clients.size();
            socket->write(R"({"error":"too many clients"})"
                          "\n");
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
            if (socket->state() == QLocalSocket::UnconnectedState)
                socket->deleteLater();
            continue;
        }
        auto *client = new Client;
        client->setParent(this);
        client->socket = socket;
        socket->setParent(client);
        // Qt stops reading from the system once this much waits unread.
        socket->setReadBufferSize(m_limits.maxLineBytes + kReadChunk);
        m_clients << client;
        connect(socket, &QLocalSocket::readyRead, client, [this, client] { readFrom(client); });
        connect(socket, &QLocalSocket::disconnected, client, [this, client] { forget(client); });
        readFrom(client);
    }
}

void ControlSocket::readFrom(Client *client) {
    if (client->gone)
        return;
    QLocalSocket *socket = client->socket;
    while (client->lines.size() < kQueuedLines && socket->bytesAvailable() > 0) {
        const QByteArray chunk = socket->read(std::min(socket->bytesAvailable(), kReadChunk));
        if (chunk.isEmpty())
            break;
        qsizetype start = 0;
        while (start < chunk.size()) {
            const qsizetype newline = chunk.indexOf('\n', start);
            const qsizetype stop = newline < 0 ? chunk.size() : newline;
            if (client->discarding) {
                client->discarding = newline < 0;
            } else {
                client->partial.append(chunk.constData() + start, stop - start);
                if (client->partial.size() > m_limits.maxLineBytes) {
                    client->partial.clear();
                    client->lines << QByteArray();
                    client->discarding = newline < 0;
                } else if (newline >= 0) {
                    if (client->partial.endsWith('\r'))
                        client->partial.chop(1);
                    // Blank lines are no requests.
                    if (!client->partial.trimmed().isEmpty())
                        client->lines << client->partial;
                    client->partial.clear();
                }
            }
            start = stop + 1;
        }
    }
    scheduleTurn(client);
}

void ControlSocket::scheduleTurn(Client *client) {
    if (client->turnScheduled || client->busy || client->gone || client->lines.isEmpty())
        return;
    client->turnScheduled = true;
    // Every client's turn comes from the event loop: one that sends much waits behind the others.
    QTimer::singleShot(0, client, [this, client] {
        client->turnScheduled = false;
        runTurn(client);
    });
}

void ControlSocket::runTurn(Client *client) {
    if (client->busy || client->gone)
        return;
    // A command may open a message box whose loop lets this client go meanwhile: it is
    // deleted only after the turn.
    client->busy = true;
    for (int n = 0; n < m_limits.linesPerTurn && !client->lines.isEmpty() && !client->gone; ++n)
        handleLine(client, client->lines.takeFirst());
    client->busy = false;
    if (client->gone) {
        client->deleteLater();
        return;
    }
    readFrom(client);
}

void ControlSocket::handleLine(Client *client, const QByteArray &line) {
    const auto fail = [this, client](const QString &error) {
        send(client, QJsonDocument(QJsonObject{{QStringLiteral("error"), error}})
                         .toJson(QJsonDocument::Compact));
    };
    if (line.isEmpty())
        return fail(QStringLiteral("line too long: at most %1 bytes").arg(m_limits.maxLineBytes));
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parsed);
    if (parsed.error != QJsonParseError::NoError)
        return fail(QStringLiteral("invalid JSON: %1 at offset %2")
                        .arg(parsed.errorString())
                        .arg(parsed.offset));
    if (!document.isObject())
        return fail(QStringLiteral("a request is a JSON object"));
    const QJsonObject request = document.object();
    const QJsonValue id = request.value(QLatin1String("request_id"));
    const auto reply = [this, client, &id](const QString &error, const QVariant &data) {
        QJsonObject answer;
        if (!id.isUndefined())
            answer.insert(QStringLiteral("request_id"), id);
        answer.insert(QStringLiteral("error"), error.isEmpty() ? QStringLiteral("success") : error);
        if (error.isEmpty())
            answer.insert(QStringLiteral("data"), QJsonValue::fromVariant(data));
        send(client, QJsonDocument(answer).toJson(QJsonDocument::Compact));
    };
    const QJsonValue command = request.value(QLatin1String("command"));
    if (!command.isArray() || command.toArray().isEmpty())
        return reply(QStringLiteral("\"command\" must be a non-empty array"), {});
    const QVariantList words = command.toArray().toVariantList();
    const QString name = words.first().toString();
    PlayerProperties &properties = m_commands.properties();

    if (name == QLatin1String("get_property")) {
        if (words.size() != 2 || !PlayerProperties::contains(words.at(1).toString()))
            return reply(QStringLiteral("usage: get_property NAME, NAME one of ") +
                             PlayerProperties::namesText(),
                         {});
        return reply({}, properties.value(words.at(1).toString()));
    }
    if (name == QLatin1String("set_property")) {
        if (words.size() != 3)
            return reply(QStringLiteral("usage: set_property NAME VALUE"), {});
        const QString error = properties.setValue(words.at(1).toString(), words.at(2),
                                                  PlayerCommands::Origin::Socket);
        if (client->gone)
            return;
        return reply(error, {});
    }
    if (name == QLatin1String("observe_property")) {
        const std::optional<qint64> observer = wholeNumber(words.value(1));
        const QString property = words.value(2).toString();
        if (words.size() != 3 || !observer || !PlayerProperties::contains(property))
            return reply(QStringLiteral("usage: observe_property ID NAME, ID a whole number, NAME "
                                        "one of ") +
                             PlayerProperties::namesText(),
                         {});
        if (!client->observed.contains(*observer))
            properties.watch();
        client->observed.insert(*observer, property);
        reply({}, {});
        send(client,
             QJsonDocument(QJsonObject{{QStringLiteral("event"), QStringLiteral("property-change")},
                                       {QStringLiteral("id"), *observer},
                                       {QStringLiteral("name"), property},
                                       {QStringLiteral("data"),
                                        QJsonValue::fromVariant(properties.value(property))}})
                 .toJson(QJsonDocument::Compact));
        return;
    }
    if (name == QLatin1String("unobserve_property")) {
        const std::optional<qint64> observer = wholeNumber(words.value(1));
        if (words.size() != 2 || !observer || !client->observed.remove(*observer))
            return reply(QStringLiteral("usage: unobserve_property ID, ID one being observed"), {});
        properties.unwatch();
        return reply({}, {});
    }
    const PlayerCommands::Result result = m_commands.run(words, PlayerCommands::Origin::Socket);
    if (client->gone)
        return;
    reply(result.error, result.data);
}

void ControlSocket::send(Client *client, const QByteArray &json) {
    if (client->gone)
        return;
    QLocalSocket *socket = client->socket;
    if (socket->bytesToWrite() + json.size() + 1 > m_limits.maxPendingBytes)
        return drop(client, QStringLiteral("it does not read what it is sent"));
    socket->write(json + '\n');
}

void ControlSocket::drop(Client *client, const QString &why) {
    qCWarning(lcControl).noquote() << "control socket: client let go:" << why;
    client->socket->abort();
    forget(client);
}

void ControlSocket::forget(Client *client) {
    if (client->gone)
        return;
    client->gone = true;
    m_clients.removeOne(client);
    for (qsizetype i = 0; i < client->observed.size(); ++i)
        m_commands.properties().unwatch();
    client->observed.clear();
    client->lines.clear();
    if (!client->busy)
        client->deleteLater();
}

void ControlSocket::onPropertyChanged(const QString &name, const QVariant &value) {
    const QJsonValue data = QJsonValue::fromVariant(value);
    const QList<Client *> clients = m_clients;
    for (Client *client : clients) {
        // A send may let the client go.
        const QList<qint64> ids = client->observed.keys(name);
        for (qint64 id : ids) {
            if (client->gone)
                break;
            send(client, QJsonDocument(QJsonObject{{QStringLiteral("event"),
                                                    QStringLiteral("property-change")},
                                                   {QStringLiteral("id"), id},
                                                   {QStringLiteral("name"), name},
                                                   {QStringLiteral("data"), data}})
                             .toJson(QJsonDocument::Compact));
        }
    }
}

} // namespace zuv
