#include "remotechat/clientsettings.h"

#include "platform/registry.h"

namespace zuv {

namespace {

const QString kKey = QStringLiteral("Software\\Marlowen\\ZUVRemote");

QString valuePath(const QString &name) {
    return kKey + QLatin1Char('\\') + name;
}

} // namespace

ChatWindow::Start readClientSettings(const RegistryStore &registry,
                                     const QString &defaultNickname) {
    ChatWindow::Start start;
    start.host = ReadRegText(registry, Hive::CurrentUser, valuePath(QStringLiteral("VALUE2")))
                     .value_or(QString());
    if (const auto flag = ReadRegValue(registry, Hive::CurrentUser,
                                       valuePath(QStringLiteral("VALUE4")), RegType::Dword))
        start.connectNow = decodeRegDword(*flag).value_or(0) != 0;
    if (const auto port = ReadRegValue(registry, Hive::CurrentUser,
                                       valuePath(QStringLiteral("Port")), RegType::Dword)) {
        const quint32 number = decodeRegDword(*port).value_or(0);
        if (number > 0 && number <= 65535)
            start.port = static_cast<quint16>(number);
    }
    start.nickname = ReadRegText(registry, Hive::CurrentUser, valuePath(QStringLiteral("Nickname")))
                         .value_or(defaultNickname);
    return start;
}

bool writeClientSettings(RegistryStore &registry, const ChatWindow::Start &used) {
    RegistryStore::Batch batch(registry);
    const bool written =
        registry.createKey(Hive::CurrentUser, kKey) &&
        WriteRegText(registry, Hive::CurrentUser, valuePath(QStringLiteral("VALUE2")), used.host) &&
        WriteRegNumber(registry, Hive::CurrentUser, valuePath(QStringLiteral("Port")), used.port) &&
        WriteRegText(registry, Hive::CurrentUser, valuePath(QStringLiteral("Nickname")),
                     used.nickname);
    return written && batch.commit();
}

} // namespace zuv
