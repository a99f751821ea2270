#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <optional>

namespace zuv {

class PlayerCore;
class PlayerProperties;

// A command with its arguments checked and typed: texts and choices as QString, numbers as
// double, whole numbers and channel steps as int, switches as "on", "off" or "toggle".
struct ParsedCommand {
    QString name;
    QString verb; // "set" of "channel set NAME"; empty for a command without verbs
    QVariantList arguments;
};

// Checks `words` (the name first, then texts, numbers and booleans) against the table of typed
// commands. Left-out optional arguments take their defaults. nullopt with *error (the problem
// and the command's usage) when the words do not make a command.
std::optional<ParsedCommand> parseCommand(const QVariantList &words, QString *error);

// One line per command and verb, as "seek SECONDS [relative|absolute] [keep|play]".
QStringList commandUsages();

// The player's commands with typed arguments, run the same way from every front end that takes
// them (the keys' volume, step and mute, desktop media controls' seek, open and volume, the
// control socket); they run the component-name entries of the command table or the core's own
// steps.
class PlayerCommands : public QObject {
    Q_OBJECT
public:
    // The control socket is a stranger's route: it is kept from entries that hand something to
    // the desktop's shell or start another program. Program is the program's own steps (the
    // command line, autorun.inf, the scheduler's tasks), which call a command as if without a
    // sender: its entry runs whatever mode is current and whether or not it is enabled, and a
    // file it names goes to the unit that opens it, which reports what it cannot open. Chat is
    // a viewer of the TV broadcast through the chat server, which goes on listening after the
    // broadcast: its channel changes are taken in every mode, and outside the card modes they
    // only note the channel (see ChannelUnit::noteChannel).
    enum class Origin { Local, Socket, Program, Chat };

    struct Result {
        QString error; // empty on success
        QVariant data;
        bool ok() const { return error.isEmpty(); }
    };

    explicit PlayerCommands(PlayerCore &core, QObject *parent = nullptr);
    ~PlayerCommands() override;

    Result run(const QVariantList &words, Origin origin = Origin::Local);
    Result runParsed(const ParsedCommand &command, Origin origin = Origin::Local);

    // The values a script reads and watches.
    PlayerProperties &properties() { return *m_properties; }

    // The mute of Ctrl+\ on the graph's own volume: the volume before it, given back at unmute.
    bool muted() const { return HotKeyMuted; }

signals:
    void mutedChanged(bool muted);

private:
    Result loadFile(const QString &target, const QString &how, Origin origin);
    Result seek(double seconds, const QString &how, const QString &then);
    Result volume(const QString &how, double percent, const QString &line);
    Result mute(const QString &how);
    Result transport(const char *id);
    Result channel(const QString &verb, const QVariant &argument, Origin origin);
    Result mode(const QString &name, Origin origin);
    Result broadcast(const QString &verb, const QVariantList &arguments, Origin origin);
    Result zoom(const QString &how, double percent);
    Result option(const QString &name, const QString &how);
    Result menu(const QString &id, Origin origin);
    Result trigger(const QString &id, Origin origin = Origin::Local);
    // A path a command is to open: absolute, existing and a regular file.
    static QString localFileProblem(const QString &path);

    PlayerCore &m_core;
    bool HotKeyMuted = false;
    int VolumeBeforeMute = 0;
    // Last: the properties read the state above as they are made.
    std::unique_ptr<PlayerProperties> m_properties;
};

} // namespace zuv
