#include "chat/remotechat.h"

#include "platform/registry.h"
#include "platform/shell.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRemoteChat, "zuv.playback.remotechat")

namespace zuv {

namespace {

constexpr int kSchemeLength = 6; // "mms://"

} // namespace

RemoteChatLauncher::RemoteChatLauncher(RegistryStore &registry, Shell &shell, QString programFolder,
                                       QString executableFolder)
    : m_registry(registry), m_shell(shell), m_programFolder(std::move(programFolder)),
      m_executableFolder(std::move(executableFolder)) {}

QString RemoteChatLauncher::hostFromAddress(const QString &address) {
    const QString rest = address.mid(kSchemeLength);
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    return colon < 0 ? rest : rest.left(colon);
}

QString RemoteChatLauncher::programPath() const {
    const QString name = QString::fromLatin1(kProgramName);
    const QString inProgramFolder = QDir(m_programFolder).filePath(name);
    if (m_executableFolder.isEmpty() || QFileInfo(inProgramFolder).isFile())
        return inProgramFolder;
    const QString besideExecutable = QDir(m_executableFolder).filePath(name);
    return QFileInfo(besideExecutable).isFile() ? besideExecutable : inProgramFolder;
}

bool RemoteChatLauncher::launch(const QString &address) {
    const QString program = programPath();
    const QFileInfo info(program);
    if (!info.exists() || !info.isFile())
        return false;
    const QString key = QString::fromLatin1(kClientKey);
    const bool written =
        m_registry.createKey(Hive::CurrentUser, key) &&
        WriteRegText(m_registry, Hive::CurrentUser, key + QStringLiteral("\\VALUE2"),
                     hostFromAddress(address)) &&
        WriteRegNumber(m_registry, Hive::CurrentUser, key + QStringLiteral("\\VALUE4"), 1);
    if (!written)
        qCWarning(lcRemoteChat) << "the chat client's settings could not be written";
    if (!m_shell.startProcess(program, {}, m_programFolder)) {
        qCWarning(lcRemoteChat) << "cannot start" << program;
        return false;
    }
    return true;
}

} // namespace zuv
