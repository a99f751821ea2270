// ZUV Remote Chat: the viewers' client of the player's chat server.
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/unixsignals.h"
#include "remotechat/chatclient.h"
#include "remotechat/chatwindow.h"
#include "remotechat/clientsettings.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zuvremotechat"));
    QStringList arguments = QCoreApplication::arguments();
    const zuv::ProgramPaths paths = zuv::ProgramPaths::fromArguments(arguments);
    zuv::RegistryStore::OpenResult registry = zuv::RegistryStore::open(paths.registryDatabase());

    QString login = qEnvironmentVariable("USER");
    if (login.isEmpty())
        login = QStringLiteral("viewer");
    zuv::ChatWindow::Start start;
    start.nickname = login;
    if (registry.store)
        start = zuv::readClientSettings(*registry.store, login);

    zuv::ChatClient client;
    zuv::ChatWindow window(client, start);
    window.show();
    // SIGTERM and SIGINT close the window, which says goodbye to the server first.
    zuv::UnixSignals termination;
    QObject::connect(&termination, &zuv::UnixSignals::terminationRequested, &window,
                     &QWidget::close);
    const int result = QApplication::exec();
    if (registry.store && registry.persistent) {
        start.host = window.host();
        start.port = window.port();
        start.nickname = window.nickname();
        zuv::writeClientSettings(*registry.store, start);
    }
    return result;
}
