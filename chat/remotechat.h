#pragma once

#include <QString>

namespace zuv {

class RegistryStore;
class Shell;

// The companion chat client, "ZUV Remote Chat": a separate program beside ours that is told
// which server to join through its own settings key.
class RemoteChatLauncher {
public:
    static constexpr const char *kProgramName = "zuvremotechat";
    static constexpr const char *kClientKey = "Software\\Marlowen\\ZUVRemote";

    // An installed client sits beside the executable rather than in the program folder; the
    // executable's folder is looked in second.
    RemoteChatLauncher(RegistryStore &registry, Shell &shell, QString programFolder,
                       QString executableFolder = {});

    // The server's host as the client is told it: the address without its first six
    // characters (the length of "mms://"), cut at the first colon.
    static QString hostFromAddress(const QString &address);

    // When the client program is in the program folder: writes the host (VALUE2) and the start
    // flag (VALUE4) into the client's key and starts the client, also when writing failed.
    // False when the program is missing or could not be started.
    bool launch(const QString &address);

    QString programPath() const;

private:
    RegistryStore &m_registry;
    Shell &m_shell;
    QString m_programFolder;
    QString m_executableFolder;
};

} // namespace zuv
