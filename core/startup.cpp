#include "core/startup.h"

#include "core/commands.h"
#include "core/playercore.h"
#include "platform/dialogs.h"
#include "platform/processes.h"
#include "playback/urlplayback.h"

#include "platform/inifile.h"
#include "platform/textfile.h"
#include "tools/updatecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace zuv {

StartCommand parseStartArguments(const QStringList &arguments) {
    StartCommand command;
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return command;
    const QString &first = arguments.first();
    if (first == QLatin1String("/?") || first == QLatin1String("/help")) {
        command.kind = StartCommand::Kind::Help;
    } else if (first == QLatin1String("/t") || first == QLatin1String("/b")) {
        command.kind =
            first == QLatin1String("/t") ? StartCommand::Kind::Tv : StartCommand::Kind::Broadcast;
        command.channelName = arguments.value(1);
        for (int i = 2; i <= 5; ++i)
            if (!arguments.value(i).isEmpty())
                command.channelName += QLatin1Char(' ') + arguments.value(i);
    } else {
        command.kind = StartCommand::Kind::File;
        command.fileName = first;
    }
    return command;
}

QString commandLineHelpText() {
    return QStringList{
        QStringLiteral("zuvplayer.exe /? or /help - shows this message"),
        QStringLiteral("zuvplayer.exe /t <channel name> - starts tv mode with the specefied "
                       "channel name (case sensitivie)"),
        QStringLiteral("zuvplayer.exe /b <channel name> - starts broadcast mode with the "
                       "specefied channel name (case sensitive)"),
        QStringLiteral("zuvplayer.exe <file name> - opens specefied file"),
    }
        .join(QStringLiteral("\n\r"));
}

QString takeControlSocketOption(QStringList &arguments, QString *error) {
    const QString option = QStringLiteral("--control-socket");
    QString path;
    for (qsizetype i = 0; i < arguments.size();) {
        const QString &argument = arguments.at(i);
        if (argument == option) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                *error = option + QStringLiteral(" needs the path of the socket");
                arguments.remove(i, std::min<qsizetype>(2, arguments.size() - i));
                continue;
            }
            path = arguments.at(i + 1);
            arguments.remove(i, 2);
        } else if (argument.startsWith(option + u'=')) {
            path = argument.mid(option.size() + 1);
            if (path.isEmpty())
                *error = option + QStringLiteral(" needs the path of the socket");
            arguments.removeAt(i);
        } else {
            ++i;
        }
    }
    return path;
}

AutorunOptions readAutorun(const QString &autorunPath) {
    const IniFile ini(autorunPath);
    AutorunOptions options;
    options.refusal = ini.refusal();
    options.file = ini.readString(QStringLiteral("PlayZUV"), QStringLiteral("file"));
    options.installFilters =
        ini.readBool(QStringLiteral("AutoInstallFilters"), QStringLiteral("usezuvcomp"), false);
    options.startFullScreen =
        ini.readBool(QStringLiteral("OtherOptions"), QStringLiteral("startfullscreen"), false);
    return options;
}

bool consumeUpdateInfo(const QString &updateInfoPath) {
    QFile info(updateInfoPath);
    if (!info.exists())
        return false;
    QByteArray line;
    // An unreadable hand-over file is still removed; start-up goes on without deleting anything.
    const TextFileRead read = readTextFile(updateInfoPath, kUpdateInfoLimits);
    if (read.ok())
        line = read.bytes.left(read.bytes.indexOf('\n')).trimmed();
    else
        qCWarning(lcApp) << "cannot read" << updateInfoPath << read.refusal;
    if (!QFile::remove(updateInfoPath))
        qCWarning(lcApp) << "cannot delete" << updateInfoPath << info.errorString();
    if (line.isEmpty())
        return true;
    // Whoever can write this one file must not be able to delete any other of the user's: only a
    // release that the update check downloaded into the program folder goes.
    const QString target = QFile::decodeName(line);
    const QFileInfo named(target);
    const QString folder = QFileInfo(updateInfoPath).absoluteDir().canonicalPath();
    if (!named.isAbsolute() || named.isSymLink() || !named.isFile() ||
        named.absoluteDir().canonicalPath() != folder || !isReleaseFileName(named.fileName())) {
        qCWarning(lcApp) << "update hand-over names" << target
                         << "which is not a downloaded release; nothing deleted";
        return true;
    }
    if (!QFile::remove(target))
        qCWarning(lcApp) << "cannot delete" << target;
    return true;
}

StartUp::StartUp(PlayerCore &core) : m_core(core) {}

void StartUp::StartStuff(std::function<void()> finished) {
    const auto done = [finished = std::move(finished)] {
        if (finished)
            finished();
    };
    const StartCommand command = parseStartArguments(m_core.arguments());
    switch (command.kind) {
    case StartCommand::Kind::Help:
        m_core.services().dialogs->showMessage(commandLineHelpText());
        break;
    case StartCommand::Kind::Tv:
    case StartCommand::Kind::Broadcast:
        // Every TV start of the run tunes the channel named here.
        StartupChannelName = command.channelName;
        runStartCommand(command.kind == StartCommand::Kind::Tv
                            ? QVariantList{QStringLiteral("mode"), QStringLiteral("tv")}
                            : QVariantList{QStringLiteral("broadcast"), QStringLiteral("tv")});
        break;
    case StartCommand::Kind::File:
        // A network address plays as the Open From URL dialog plays it; file playback would
        // take it for a file.
        runStartCommand(isStreamAddress(command.fileName)
                            ? QVariantList{QStringLiteral("loadfile"), command.fileName}
                            : QVariantList{QStringLiteral("loadfile"), m_core.arguments().value(0),
                                           QStringLiteral("append-play")});
        break;
    case StartCommand::Kind::None: {
        const AutorunOptions autorun =
            readAutorun(m_core.services().paths.programFile(QStringLiteral("autorun.inf")));
        if (!autorun.refusal.isEmpty())
            m_core.services().dialogs->showMessage(
                textFileRefusedMessage(QStringLiteral("autorun.inf"), autorun.refusal),
                DialogService::Icon::Warning);
        AutorunFile = autorun.file;
        if (autorun.startFullScreen)
            emit fullScreenRequested();
        const auto openAutorunFile = [this, done] {
            if (isStreamAddress(AutorunFile))
                runStartCommand({QStringLiteral("loadfile"), AutorunFile.trimmed()});
            else if (!AutorunFile.isEmpty())
                runStartCommand({QStringLiteral("loadfile"),
                                 m_core.services().paths.programFile(AutorunFile),
                                 QStringLiteral("append-play")});
            done();
        };
        if (autorun.installFilters) {
            // The components installer runs first; the file opens a moment after it ends.
            WinExecThen(
                m_core.services().paths.programFile(QStringLiteral("zuvcomp")), 10000, this,
                [this, openAutorunFile](int) { QTimer::singleShot(1000, this, openAutorunFile); });
            return;
        }
        openAutorunFile();
        return;
    }
    }
    done();
}

void StartUp::runStartCommand(const QVariantList &words) {
    const PlayerCommands::Result result =
        m_core.playerCommands().run(words, PlayerCommands::Origin::Program);
    if (!result.ok())
        m_core.log().add(QStringLiteral("start-up: ") + result.error);
}

} // namespace zuv
