#include "core/commands.h"

#include "broadcast/broadcaster.h"
#include "capture/channelunit.h"
#include "capture/fmradio.h"
#include "core/channelports.h"
#include "core/keyboard.h"
#include "core/playercore.h"
#include "core/properties.h"
#include "platform/filtergraph.h"
#include "playback/urlplayback.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcTypedCommands, "zuv.commands.typed")

namespace zuv {

namespace {

constexpr int kTvVolumeMaximum = 65535;
constexpr double k100nsPerSecond = 1e7;

enum class ArgType {
    Text,       // a non-empty text
    Number,     // a finite number, or a text that reads as one
    Integer,    // a whole number, or a text that reads as one
    Choice,     // one of the choices
    Step,       // +1 or -1
    Switch,     // on, off or toggle (booleans too)
    OptionName, // a name or component id of an option
};

struct Arg {
    QString name; // as the usage shows it
    ArgType type = ArgType::Text;
    QStringList choices;
    bool optional = false;
    QVariant fallback;
};

struct Signature {
    QString name;
    QString verb;
    QList<Arg> args;
};

Arg text(const char *name) {
    return {QString::fromLatin1(name), ArgType::Text, {}, false, {}};
}

Arg typed(const char *name, ArgType type) {
    return {QString::fromLatin1(name), type, {}, false, {}};
}

Arg choice(const QStringList &choices, const char *fallback = nullptr) {
    Arg arg{choices.join(u'|'), ArgType::Choice, choices, fallback != nullptr, {}};
    if (fallback)
        arg.fallback = QString::fromLatin1(fallback);
    return arg;
}

QStringList split(const char *list) {
    return QString::fromLatin1(list).split(u' ');
}

const QList<Signature> &signatures() {
    static const QList<Signature> table = [] {
        const auto entry = [](const char *name, const char *verb, QList<Arg> args) {
            return Signature{QString::fromLatin1(name),
                             verb ? QString::fromLatin1(verb) : QString(), std::move(args)};
        };
        // Empty: the line the current mode plays at.
        Arg line = choice(split("file tv"));
        line.optional = true;
        line.fallback = QString();
        Arg mute = typed("on|off|toggle", ArgType::Switch);
        mute.optional = true;
        mute.fallback = QStringLiteral("toggle");
        QStringList modes;
        for (SourceMode m : {SourceMode::Normal, SourceMode::Custom, SourceMode::Tv, SourceMode::Fm,
                             SourceMode::BcastPrev, SourceMode::BcastNoPrev, SourceMode::Url,
                             SourceMode::Dvd, SourceMode::FromFile, SourceMode::FromDesktop})
            modes << sourceModeText(m);
        return QList<Signature>{
            entry("loadfile", nullptr,
                  {text("PATH|URL"), choice(split("replace append append-play"), "replace")}),
            entry("seek", nullptr,
                  {typed("SECONDS", ArgType::Number),
                   choice(split("relative absolute"), "relative"),
                   choice(split("keep play"), "keep")}),
            entry("volume", "set", {typed("N", ArgType::Number), line}),
            entry("volume", "add", {typed("N", ArgType::Number), line}),
            entry("mute", nullptr, {mute}),
            entry("play", nullptr, {}),
            entry("pause", nullptr, {}),
            entry("stop", nullptr, {}),
            entry("channel", "set", {text("NAME")}),
            entry("channel", "step", {typed("+1|-1", ArgType::Step)}),
            entry("channel", "number", {typed("N", ArgType::Integer)}),
            entry("channel", "index", {typed("N", ArgType::Integer)}),
            entry("mode", nullptr, {choice(modes)}),
            entry("broadcast", "tv", {}),
            entry("broadcast", "file", {text("PATH")}),
            entry("broadcast", "desktop", {}),
            entry("zoom", "set", {typed("N", ArgType::Number)}),
            entry("zoom", "add", {typed("N", ArgType::Number)}),
            entry("option", nullptr,
                  {typed("NAME", ArgType::OptionName), typed("on|off|toggle", ArgType::Switch)}),
            entry("menu", nullptr, {text("ID")}),
        };
    }();
    return table;
}

QString usage(const Signature &signature) {
    QStringList parts{signature.name};
    if (!signature.verb.isEmpty())
        parts << signature.verb;
    for (const Arg &arg : signature.args)
        parts << (arg.optional ? u'[' + arg.name + u']' : arg.name);
    return parts.join(u' ');
}

bool isNumeric(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant &value) {
    return value.typeId() == QMetaType::QString;
}

// How a value shows in an error: texts quoted, anything else as JSON would write it.
QString shown(const QVariant &value) {
    if (isText(value))
        return u'"' + value.toString() + u'"';
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (isNumeric(value))
        return QString::number(value.toDouble(), 'g', 15);
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    return QStringLiteral("a list or an object");
}

std::optional<double> toNumber(const QVariant &value) {
    double number = 0;
    if (isNumeric(value)) {
        number = value.toDouble();
    } else if (isText(value)) {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<int> toInteger(const QVariant &value) {
    if (isText(value)) {
        bool ok = false;
        const int number = value.toString().trimmed().toInt(&ok);
        return ok ? std::optional<int>(number) : std::nullopt;
    }
    const std::optional<double> number = isNumeric(value) ? toNumber(value) : std::nullopt;
    if (!number || std::trunc(*number) != *number ||
        *number < double(std::numeric_limits<int>::min()) ||
        *number > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(*number);
}

std::optional<QString> toSwitch(const QVariant &value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("on") : QStringLiteral("off");
    if (!isText(value))
        return std::nullopt;
    const QString word = value.toString().trimmed().toLower();
    if (word == QLatin1String("on") || word == QLatin1String("yes") ||
        word == QLatin1String("true") || word == QLatin1String("1"))
        return QStringLiteral("on");
    if (word == QLatin1String("off") || word == QLatin1String("no") ||
        word == QLatin1String("false") || word == QLatin1String("0"))
        return QStringLiteral("off");
    if (word == QLatin1String("toggle"))
        return word;
    return std::nullopt;
}

// The argument typed, or nullopt with *problem.
std::optional<QVariant> typedArgument(const Arg &arg, const QVariant &value, QString *problem) {
    switch (arg.type) {
    case ArgType::Text:
        if (isText(value) && !value.toString().isEmpty())
            return value;
        *problem = arg.name + QStringLiteral(" must be a non-empty text, not ") + shown(value);
        return std::nullopt;
    case ArgType::Number:
        if (const std::optional<double> number = toNumber(value))
            return QVariant(*number);
        *problem = arg.name + QStringLiteral(" must be a number, not ") + shown(value);
        return std::nullopt;
    case ArgType::Integer:
        if (const std::optional<int> number = toInteger(value))
            return QVariant(*number);
        *problem = arg.name + QStringLiteral(" must be a whole number, not ") + shown(value);
        return std::nullopt;
    case ArgType::Choice:
        if (isText(value) && arg.choices.contains(value.toString()))
            return value;
        *problem = QStringLiteral("expected ") + arg.choices.join(QStringLiteral(", ")) +
                   QStringLiteral("; not ") + shown(value);
        return std::nullopt;
    case ArgType::Step:
        if (const std::optional<int> step = toInteger(value); step && (*step == 1 || *step == -1))
            return QVariant(*step);
        *problem = QStringLiteral("the step must be +1 or -1, not ") + shown(value);
        return std::nullopt;
    case ArgType::Switch:
        if (const std::optional<QString> state = toSwitch(value))
            return QVariant(*state);
        *problem = QStringLiteral("expected on, off or toggle; not ") + shown(value);
        return std::nullopt;
    case ArgType::OptionName:
        if (const PlayerOptions::Info *option =
                isText(value) ? PlayerOptions::find(value.toString()) : nullptr)
            return QVariant(QString::fromLatin1(option->name));
        *problem = QStringLiteral("no option ") + shown(value) + QStringLiteral(" (options: ");
        for (const PlayerOptions::Info &option : PlayerOptions::all())
            *problem += QString::fromLatin1(option.name) +
                        (&option == &PlayerOptions::all().last() ? u')' : u' ');
        return std::nullopt;
    }
    return std::nullopt;
}

// Component ids that hand a document or an address to the desktop's shell, or may start a
// downloaded program: not for the control socket.
const char *const kShellEntries[] = {"FAQ1", "HowTos1", "Changes1", "Donate1", "CheckNow1", "arun"};

} // namespace

std::optional<ParsedCommand> parseCommand(const QVariantList &words, QString *error) {
    const auto fail = [error](const QString &text) {
        *error = text;
        return std::nullopt;
    };
    if (words.isEmpty())
        return fail(QStringLiteral("empty command"));
    if (!isText(words.first()))
        return fail(QStringLiteral("the command name must be a text, not ") + shown(words.first()));
    const QString name = words.first().toString();
    QList<const Signature *> family;
    for (const Signature &signature : signatures())
        if (signature.name == name)
            family << &signature;
    if (family.isEmpty())
        return fail(QStringLiteral("unknown command \"%1\"").arg(name));

    const Signature *signature = family.first();
    qsizetype first = 1;
    if (!signature->verb.isEmpty()) {
        QStringList verbs;
        for (const Signature *member : family)
            verbs << member->verb;
        const QVariant verb = words.value(1);
        signature = nullptr;
        for (const Signature *member : family)
            if (isText(verb) && member->verb == verb.toString())
                signature = member;
        if (!signature) {
            QStringList usages;
            for (const Signature *member : family)
                usages << usage(*member);
            return fail(QStringLiteral("%1: expected %2; not %3 (usage: %4)")
                            .arg(name, verbs.join(QStringLiteral(", ")),
                                 words.size() > 1 ? shown(verb) : QStringLiteral("nothing"),
                                 usages.join(QStringLiteral("; "))));
        }
        first = 2;
    }
    const QString prefix = signature->verb.isEmpty() ? name : name + u' ' + signature->verb;
    const auto argumentError = [&](const QString &problem) {
        return fail(QStringLiteral("%1: %2 (usage: %3)").arg(prefix, problem, usage(*signature)));
    };
    if (words.size() - first > signature->args.size())
        return argumentError(QStringLiteral("too many arguments"));

    ParsedCommand command{name, signature->verb, {}};
    for (qsizetype i = 0; i < signature->args.size(); ++i) {
        const Arg &arg = signature->args.at(i);
        const qsizetype at = first + i;
        if (at >= words.size()) {
            if (!arg.optional)
                return argumentError(QStringLiteral("missing ") + arg.name);
            command.arguments << arg.fallback;
            continue;
        }
        QString problem;
        const std::optional<QVariant> value = typedArgument(arg, words.at(at), &problem);
        if (!value)
            return argumentError(problem);
        command.arguments << *value;
    }
    return command;
}

QStringList commandUsages() {
    QStringList lines;
    for (const Signature &signature : signatures())
        lines << usage(signature);
    return lines;
}

PlayerCommands::PlayerCommands(PlayerCore &core, QObject *parent)
    : QObject(parent), m_core(core), m_properties(std::make_unique<PlayerProperties>(core, *this)) {
}

PlayerCommands::~PlayerCommands() = default;

PlayerCommands::Result PlayerCommands::run(const QVariantList &words, Origin origin) {
    QString error;
    const std::optional<ParsedCommand> command = parseCommand(words, &error);
    if (!command)
        return {error, {}};
    return runParsed(*command, origin);
}

PlayerCommands::Result PlayerCommands::runParsed(const ParsedCommand &command, Origin origin) {
    const QString &name = command.name;
    const QVariantList &a = command.arguments;
    const auto arg = [&a](qsizetype i) { return a.value(i).toString(); };
    Result result;
    if (name == QLatin1String("loadfile"))
        result = loadFile(arg(0), arg(1), origin);
    else if (name == QLatin1String("seek"))
        result = seek(a.value(0).toDouble(), arg(1), arg(2));
    else if (name == QLatin1String("volume"))
        result = volume(command.verb, a.value(0).toDouble(), arg(1));
    else if (name == QLatin1String("mute"))
        result = mute(arg(0));
    else if (name == QLatin1String("play"))
        result = transport("Play1");
    else if (name == QLatin1String("pause"))
        result = transport("Pause1");
    else if (name == QLatin1String("stop"))
        result = transport("Stop1");
    else if (name == QLatin1String("channel"))
        result = channel(command.verb, a.value(0), origin);
    else if (name == QLatin1String("mode"))
        result = mode(arg(0), origin);
    else if (name == QLatin1String("broadcast"))
        result = broadcast(command.verb, a, origin);
    else if (name == QLatin1String("zoom"))
        result = zoom(command.verb, a.value(0).toDouble());
    else if (name == QLatin1String("option"))
        result = option(arg(0), arg(1));
    else if (name == QLatin1String("menu"))
        result = menu(arg(0), origin);
    else
        result.error = QStringLiteral("unknown command \"%1\"").arg(name);
    // The chat server answers its viewers itself and keeps its own log within bounds.
    if (!result.ok() && origin != Origin::Chat)
        qCInfo(lcTypedCommands).noquote() << name << command.verb << "refused:" << result.error;
    m_properties->refresh();
    return result;
}

QString PlayerCommands::localFileProblem(const QString &path) {
    const QFileInfo file(path);
    if (!file.isAbsolute())
        return QStringLiteral("%1 is not an absolute path").arg(path);
    if (!file.exists())
        return QStringLiteral("no such file: %1").arg(path);
    if (!file.isFile())
        return QStringLiteral("not a regular file: %1").arg(path);
    return {};
}

PlayerCommands::Result PlayerCommands::loadFile(const QString &target, const QString &how,
                                                Origin origin) {
    QString path = target;
    if (target.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        path = QUrl(target).toLocalFile();
    } else if (isStreamAddress(target)) {
        if (how != QLatin1String("replace"))
            return {QStringLiteral("a stream address cannot join the playlist"), {}};
        m_core.playback().url->PlayUrl(target.trimmed());
        return {};
    }
    if (origin != Origin::Program)
        if (const QString problem = localFileProblem(path); !problem.isEmpty())
            return {problem, {}};
    if (how == QLatin1String("append-play")) {
        m_core.playback().file->appendAndPlay(path);
        return {};
    }
    Playlist &playlist = m_core.playback().file->playlist();
    if (how == QLatin1String("append") && !playlist.isEmpty()) {
        playlist.append(path);
        if (m_core.playback().file->currentIndex() < playlist.lastIndex())
            m_core.commands().setEnabled(QStringLiteral("SpeedButton7"), true);
        return {};
    }
    // Into an empty playlist an appended file plays at once, as one that replaces the list.
    m_core.playback().file->openMediaPath(path);
    return {};
}

PlayerCommands::Result PlayerCommands::seek(double seconds, const QString &how,
                                            const QString &then) {
    FilterGraph &graph = m_core.graph();
    if (!graph.isActive())
        return {QStringLiteral("nothing is playing"), {}};
    const bool absolute = how == QLatin1String("absolute");
    if (absolute && seconds < 0)
        return {QStringLiteral("an absolute position cannot be negative"), {}};
    // Beyond any length a graph has; the graph clamps what is before the start.
    const double limited = std::clamp(seconds, -1e9, 1e9);
    const qint64 offset = std::llround(limited * k100nsPerSecond);
    const qint64 target = absolute ? offset : graph.currentPosition_100ns() + offset;
    if (then == QLatin1String("play")) {
        // As the arrow keys step: the picture goes on from the new place.
        graph.pause();
        m_core.source().setPlayState(PlayState::Paused);
        graph.seek(target);
        graph.run();
        m_core.source().setPlayState(PlayState::Playing);
        return {};
    }
    if (!graph.seek(target))
        return {QStringLiteral("the graph refused the seek"), {}};
    return {};
}

PlayerCommands::Result PlayerCommands::volume(const QString &how, double percent,
                                              const QString &line) {
    const bool tv = (line.isEmpty() ? currentVolumeLine(m_core) : line) == QLatin1String("tv");
    const int maximum = tv ? kTvVolumeMaximum : int(FilterGraph::MaxVolume);
    const int current = tv ? m_core.tvVolume() : m_core.fileVolume();
    const double clamped = std::clamp(percent, -100.0, 100.0);
    const int step = int(std::lround(clamped * maximum / 100.0));
    const int wanted = std::clamp(how == QLatin1String("set") ? step : current + step, 0, maximum);
    // A step that changes nothing leaves the graph alone; a set always reaches it.
    if (how == QLatin1String("set") || wanted != current) {
        if (tv)
            m_core.setTvVolume(wanted);
        else
            m_core.setFileVolume(wanted);
    }
    return {{}, double(wanted) * 100.0 / maximum};
}

PlayerCommands::Result PlayerCommands::mute(const QString &how) {
    const bool wanted = how == QLatin1String("toggle") ? !HotKeyMuted : how == QLatin1String("on");
    if (wanted != HotKeyMuted) {
        FilterGraph &graph = m_core.graph();
        if (wanted) {
            VolumeBeforeMute = graph.volume();
            graph.setVolume(0);
        } else {
            graph.setVolume(VolumeBeforeMute);
        }
        HotKeyMuted = wanted;
        emit mutedChanged(wanted);
    }
    return {{}, HotKeyMuted};
}

PlayerCommands::Result PlayerCommands::trigger(const QString &id, Origin origin) {
    CommandTable &table = m_core.commands();
    const CommandTable::Entry *entry = table.entry(id);
    if (!entry)
        return {QStringLiteral("no menu entry %1").arg(id), {}};
    if (!entry->enabled && origin != Origin::Program)
        return {QStringLiteral("%1 is disabled now").arg(id), {}};
    if (!entry->handler)
        return {QStringLiteral("%1 does nothing here").arg(id), {}};
    if (origin == Origin::Program)
        table.run(id);
    else
        table.trigger(id);
    return {};
}

PlayerCommands::Result PlayerCommands::transport(const char *id) {
    return trigger(QString::fromLatin1(id));
}

PlayerCommands::Result PlayerCommands::channel(const QString &verb, const QVariant &argument,
                                               Origin origin) {
    const SourceMode mode = m_core.source().mode();
    const bool cardMode = mode == SourceMode::Tv || mode == SourceMode::Fm ||
                          mode == SourceMode::BcastPrev || mode == SourceMode::BcastNoPrev;
    // The chat server listens on after its broadcast; outside the card modes the list only
    // notes a viewer's channel.
    if (!cardMode && origin != Origin::Chat)
        return {QStringLiteral("there are channels only in TV, FM and a TV broadcast"), {}};
    ChannelUnit &channels = m_core.channels();
    // The list as the arrow keys, the wheel and the chat server see it: FM stations while the
    // radio runs, else the TV channels.
    CoreChannelList list(m_core);
    const bool stations = list.fm();
    if (verb == QLatin1String("step")) {
        // With wrap, from the selected entry.
        const int count = list.channelCount();
        if (count <= 0)
            return {QStringLiteral("the channel list is empty"), {}};
        list.changeChannel(steppedChannel(list.selectedChannel(), count, argument.toInt() > 0));
        return {};
    }
    if (verb == QLatin1String("index")) {
        const int index = argument.toInt();
        if (index < 0 || index >= list.channelCount())
            return {QStringLiteral("no channel at index %1").arg(index), {}};
        list.changeChannel(index);
        return {};
    }
    if (verb == QLatin1String("number")) {
        const int number = argument.toInt();
        if (stations)
            return {QStringLiteral("FM stations have no numbers"), {}};
        // As typed digits pick a channel: by the number its table record carries.
        const std::optional<int> index = number >= 0 && number < channels.channels().size()
                                             ? channels.hotkeyChannelIndex(number)
                                             : std::nullopt;
        if (!index)
            return {QStringLiteral("no channel has the number %1").arg(number), {}};
        list.changeChannel(*index);
        return {};
    }
    const QString name = argument.toString();
    if (stations) {
        const int index = int(m_core.fmRadio().stations().indexOf(name));
        if (index < 0)
            return {QStringLiteral("no station named %1").arg(name), {}};
        list.changeChannel(index);
        return {};
    }
    // Every entry of that name, as the command line's channel and a viewer's choice take it.
    QList<int> matches;
    for (int i = 0; i < channels.channels().size(); ++i)
        if (channels.channels().at(i).name == name)
            matches << i;
    if (matches.isEmpty())
        return {QStringLiteral("no channel named %1").arg(name), {}};
    for (int index : std::as_const(matches))
        list.changeChannel(index);
    return {};
}

PlayerCommands::Result PlayerCommands::mode(const QString &name, Origin origin) {
    const SourceMode target = sourceModeFromText(name);
    if (target == m_core.source().mode() && origin != Origin::Program)
        return {};
    switch (target) {
    case SourceMode::Tv:
        return trigger(QStringLiteral("Capture1"), origin);
    case SourceMode::Fm:
        return trigger(QStringLiteral("Radio1"), origin);
    case SourceMode::Normal: {
        // Back to the playlist's entry, as a double click on it goes back.
        Playlist &playlist = m_core.playback().file->playlist();
        if (playlist.isEmpty())
            return {QStringLiteral("the playlist is empty: loadfile a file"), {}};
        if (playlist.selectedIndex() < 0 || playlist.selectedIndex() > playlist.lastIndex())
            playlist.select(
                std::clamp(m_core.playback().file->currentIndex(), 0, playlist.lastIndex()));
        m_core.playback().file->ListBox1DblClick();
        return {};
    }
    case SourceMode::Url: {
        const QString address = m_core.settings().lastUrl;
        if (address.isEmpty())
            return {QStringLiteral("no stream has played yet: loadfile an address"), {}};
        m_core.playback().url->PlayUrl(address);
        return {};
    }
    case SourceMode::BcastPrev:
    case SourceMode::BcastNoPrev:
    case SourceMode::FromFile:
    case SourceMode::FromDesktop:
        return {QStringLiteral("broadcasts start with: broadcast tv|file PATH|desktop"), {}};
    default:
        return {QStringLiteral("%1 starts from its menu entry (menu DVD1, menu Expert1)").arg(name),
                {}};
    }
}

PlayerCommands::Result PlayerCommands::broadcast(const QString &verb, const QVariantList &arguments,
                                                 Origin origin) {
    const SourceMode mode = m_core.source().mode();
    const bool again = origin == Origin::Program;
    if (verb == QLatin1String("tv")) {
        if ((mode == SourceMode::BcastPrev || mode == SourceMode::BcastNoPrev) && !again)
            return {};
        return trigger(QStringLiteral("Broadcast1"), origin);
    }
    if (verb == QLatin1String("desktop")) {
        if (mode == SourceMode::FromDesktop && !again)
            return {};
        return trigger(QStringLiteral("FromDesktop1"), origin);
    }
    const QString path = arguments.value(0).toString();
    if (origin != Origin::Program)
        if (const QString problem = localFileProblem(path); !problem.isEmpty())
            return {problem, {}};
    // The file broadcast takes a file handed to it instead of asking for one.
    Broadcaster &broadcaster = m_core.broadcaster();
    broadcaster.setScheduledBroadcastFile(path);
    const Result started = trigger(QStringLiteral("VideoOnDemand"), origin);
    if (!started.ok())
        broadcaster.setScheduledBroadcastFile(QString());
    return started;
}

PlayerCommands::Result PlayerCommands::zoom(const QString &how, double percent) {
    PanelState &panel = m_core.panel();
    const int step = int(std::lround(std::clamp(percent, -1000.0, 1000.0)));
    panel.setZoom(how == QLatin1String("set") ? step : panel.zoom() + step);
    return {{}, panel.zoom()};
}

PlayerCommands::Result PlayerCommands::option(const QString &name, const QString &how) {
    const PlayerOptions::Info *option = PlayerOptions::find(name);
    if (!option)
        return {QStringLiteral("no option %1").arg(name), {}};
    PlayerOptions &options = m_core.options();
    const bool current = options.value(option->id);
    const bool wanted = how == QLatin1String("toggle") ? !current : how == QLatin1String("on");
    if (wanted == current)
        return {{}, current};
    const QString id = QString::fromLatin1(option->command);
    CommandTable &table = m_core.commands();
    const CommandTable::Entry *entry = table.entry(id);
    if (!entry || !entry->enabled)
        return {QStringLiteral("%1 cannot be changed now").arg(name), {}};
    // An entry that acts on its option runs as its menu item is chosen; the others only hold it.
    if (entry->handler)
        table.trigger(id);
    else
        options.setValue(option->id, wanted);
    return {{}, options.value(option->id)};
}

PlayerCommands::Result PlayerCommands::menu(const QString &id, Origin origin) {
    if (origin == Origin::Socket)
        for (const char *entry : kShellEntries)
            if (id == QLatin1String(entry))
                return {QStringLiteral("%1 is not offered through the control socket").arg(id), {}};
    return trigger(id, origin);
}

} // namespace zuv
