#include "core/playerchat.h"

#include "core/playercore.h"

namespace zuv {

PlayerChat::PlayerChat(PlayerCore &core) : m_core(core), m_server(*this, m_channelStepGuard) {
    m_channelStepGuard.setObjectName(QStringLiteral("Timer2"));
    m_channelStepGuard.setSingleShot(true);
    m_channelStepGuard.setInterval(500);
    QObject::connect(&m_server, &ChatServer::logLine, &m_core,
                     [this](const QString &line) { m_core.log().add(line); });
}

PlayerChat::~PlayerChat() = default;

QString PlayerChat::start(int port) {
    QString error;
    if (port > 0 && port <= 65535 &&
        m_server.listen(QHostAddress::Any, static_cast<quint16>(port), &error))
        return {};
    return QStringLiteral("Port already in use by another ZUV Player broadcasting server...");
}

// The channel list and its channel change are the channel work's; until that is wired the
// list is empty, which every command handles.
QStringList PlayerChat::channelListNames() const {
    return {};
}

QStringList PlayerChat::tvChannelNames() const {
    return {};
}

bool PlayerChat::fmRadioRunning() const {
    return m_core.source().mode() == SourceMode::Fm;
}

int PlayerChat::selectedChannel() const {
    return m_core.selectedChannel();
}

void PlayerChat::ChangeChannel(int index) {
    m_core.setSelectedChannel(index);
}

bool PlayerChat::selectFmStation(const QString &name) {
    Q_UNUSED(name);
    return false;
}

QString PlayerChat::statusText() const {
    return m_core.statusPanel(0);
}

bool PlayerChat::remoteChannelChange() const {
    return m_core.settings().remoteChannelChange;
}

void PlayerChat::setRemoteChannelChange(bool allowed) {
    m_core.settings().remoteChannelChange = allowed;
}

bool PlayerChat::callvoteMode() const {
    return m_core.settings().callvoteMode;
}

QString PlayerChat::remoteControlPassword() const {
    return m_core.settings().remotePassword;
}

} // namespace zuv
