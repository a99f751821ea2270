#include "core/startup.h"

#include "platform/inifile.h"
#include "platform/textfile.h"
#include "tools/updatecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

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

} // namespace zuv
