#include "core/playerchat.h"

#include "capture/channelunit.h"
#include "capture/fmradio.h"
#include "core/commands.h"
#include "core/playercore.h"

namespace zuv {

// The steps share Timer2 with the mouse wheel and the keys.
PlayerChat::PlayerChat(PlayerCore &core)
    : m_core(core), m_server(*this, core.channelStepGuard().timer()) {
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

// While FM runs the list holds the stations as listed; otherwise the TV channels.
QStringList PlayerChat::channelListNames() const {
    if (fmRadioRunning())
        return m_core.fmRadio().stations();
    return m_core.channels().names();
}

// While FM runs the list holds stations: a TV channel left in the unit (the tray kept the
// layout) is not the viewers' to tune over the radio.
QStringList PlayerChat::tvChannelNames() const {
    if (fmRadioRunning())
        return {};
    return m_core.channels().names();
}

bool PlayerChat::fmRadioRunning() const {
    return m_core.fmRadio().running();
}

int PlayerChat::selectedChannel() const {
    return m_core.channels().selectedIndex();
}

// A viewer's change runs as a typed command of its own origin, as every front end's does.
void PlayerChat::ChangeChannel(int index) {
    m_core.playerCommands().run({QStringLiteral("channel"), QStringLiteral("index"), index},
                                PlayerCommands::Origin::Chat);
}

// Choosing a station of the list tunes it, as a click on it does.
bool PlayerChat::selectFmStation(const QString &name) {
    return m_core.playerCommands()
        .run({QStringLiteral("channel"), QStringLiteral("set"), name}, PlayerCommands::Origin::Chat)
        .ok();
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
