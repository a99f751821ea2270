#include "core/properties.h"

#include "broadcast/broadcaster.h"
#include "broadcast/mmshserver.h"
#include "capture/channelunit.h"
#include "capture/fmradio.h"
#include "core/playercore.h"
#include "platform/filtergraph.h"

#include <cmath>

namespace zuv {

namespace {

constexpr double k100nsPerSecond = 1e7;
constexpr int kTvVolumeMaximum = 65535;

const QString kSourceMode = QStringLiteral("source-mode");
const QString kPlayState = QStringLiteral("play-state");
const QString kPosition = QStringLiteral("position");
const QString kDuration = QStringLiteral("duration");
const QString kVolume = QStringLiteral("volume");
const QString kMute = QStringLiteral("mute");
const QString kChannel = QStringLiteral("channel");
const QString kViewers = QStringLiteral("broadcast-viewers");
const QString kZoom = QStringLiteral("zoom");
const QString kOptionPrefix = QStringLiteral("option/");

// The sources with a place and a length; live pictures have neither.
bool timedSource(SourceMode mode) {
    return mode == SourceMode::Normal || mode == SourceMode::Custom || mode == SourceMode::Url ||
           mode == SourceMode::Dvd || mode == SourceMode::FromFile;
}

bool tvChannels(SourceMode mode) {
    return mode == SourceMode::Tv || mode == SourceMode::BcastPrev ||
           mode == SourceMode::BcastNoPrev;
}

} // namespace

QString currentVolumeLine(PlayerCore &core) {
    return core.source().GetTV() ? QStringLiteral("tv") : QStringLiteral("file");
}

double currentVolumePercent(PlayerCore &core) {
    const double percent = core.source().GetTV()
                               ? core.tvVolume() * 100.0 / kTvVolumeMaximum
                               : core.fileVolume() * 100.0 / FilterGraph::MaxVolume;
    return std::round(percent * 100.0) / 100.0;
}

PlayerProperties::PlayerProperties(PlayerCore &core, PlayerCommands &commands, QObject *parent)
    : QObject(parent), m_core(core), m_commands(commands) {
    for (const QString &name : names())
        m_announced.insert(name, compute(name));
    m_sampler.setInterval(kSampleInterval_ms);
    connect(&m_sampler, &QTimer::timeout, this, &PlayerProperties::refresh);
    const auto follow = [this] { refresh(); };
    connect(&core.source(), &SourceState::modeChanged, this, follow);
    connect(&core.source(), &SourceState::playStateChanged, this, follow);
    connect(&core, &PlayerCore::fileVolumeChanged, this, follow);
    connect(&core, &PlayerCore::tvVolumeChanged, this, follow);
    connect(&core.channels(), &ChannelUnit::selectionChanged, this, follow);
    connect(&core.channels(), &ChannelUnit::listChanged, this, follow);
    connect(&core.broadcaster().server(), &MmshServer::clientCountChanged, this, follow);
    connect(&commands, &PlayerCommands::mutedChanged, this, follow);
    connect(&core.options(), &PlayerOptions::changed, this, follow);
    connect(&core.panel(), &PanelState::zoomChanged, this, follow);
}

const QStringList &PlayerProperties::names() {
    static const QStringList list = [] {
        QStringList names{kSourceMode, kPlayState, kPosition, kDuration, kVolume,
                          kMute,       kChannel,   kViewers,  kZoom};
        for (const PlayerOptions::Info &option : PlayerOptions::all())
            names << kOptionPrefix + QString::fromLatin1(option.name);
        return names;
    }();
    return list;
}

QString PlayerProperties::namesText() {
    QStringList plain;
    for (const QString &name : names())
        if (!name.startsWith(kOptionPrefix))
            plain << name;
    QStringList options;
    for (const PlayerOptions::Info &option : PlayerOptions::all())
        options << QString::fromLatin1(option.name);
    return plain.join(QStringLiteral(", ")) + QStringLiteral(", ") + kOptionPrefix +
           QStringLiteral("NAME (NAME: ") + options.join(QStringLiteral(", ")) + u')';
}

QVariant PlayerProperties::value(const QString &name) const {
    return contains(name) ? compute(name) : QVariant();
}

QVariant PlayerProperties::compute(const QString &name) const {
    const SourceMode mode = m_core.source().mode();
    FilterGraph &graph = m_core.graph();
    if (name == kSourceMode)
        return sourceModeText(mode);
    if (name == kPlayState)
        return playStateText(m_core.source().playState());
    if (name == kPosition || name == kDuration) {
        if (!timedSource(mode) || !graph.isActive() || !graph.pipeline())
            return QVariant();
        const qint64 units =
            name == kPosition ? graph.currentPosition_100ns() : graph.duration_100ns();
        if (name == kDuration && units <= 0)
            return QVariant();
        return double(std::max<qint64>(units, 0)) / k100nsPerSecond;
    }
    if (name == kVolume)
        return currentVolumePercent(m_core);
    if (name == kMute)
        return m_commands.muted();
    if (name == kChannel) {
        if (mode == SourceMode::Fm)
            return m_core.fmRadio().stations().value(m_core.fmRadio().selected());
        if (!tvChannels(mode))
            return QString();
        const QList<TChannel> &channels = m_core.channels().channels();
        const int selected = m_core.channels().selectedIndex();
        return selected >= 0 && selected < channels.size() ? channels.at(selected).name : QString();
    }
    if (name == kViewers)
        return m_core.broadcaster().server().ConnectedClientCount();
    if (name == kZoom)
        return m_core.panel().zoom();
    if (name.startsWith(kOptionPrefix))
        if (const PlayerOptions::Info *option = PlayerOptions::find(name.mid(kOptionPrefix.size())))
            return m_core.options().value(option->id);
    return {};
}

void PlayerProperties::refresh() {
    for (const QString &name : names()) {
        const QVariant now = compute(name);
        QVariant &last = m_announced[name];
        if (now == last)
            continue;
        last = now;
        if (name == kSourceMode)
            emit sourceModeChanged(now.toString());
        else if (name == kPlayState)
            emit playStateChanged(now.toString());
        else if (name == kPosition)
            emit positionChanged(now);
        else if (name == kDuration)
            emit durationChanged(now);
        else if (name == kVolume)
            emit volumeChanged(now.toDouble());
        else if (name == kMute)
            emit muteChanged(now.toBool());
        else if (name == kChannel)
            emit channelChanged(now.toString());
        else if (name == kViewers)
            emit broadcastViewersChanged(now.toInt());
        else if (name == kZoom)
            emit zoomChanged(now.toInt());
        else
            emit optionChanged(name.mid(kOptionPrefix.size()), now.toBool());
        emit changed(name, now);
    }
}

QString PlayerProperties::setValue(const QString &name, const QVariant &value,
                                   PlayerCommands::Origin origin) {
    QVariantList words;
    if (name == kVolume) {
        words = {QStringLiteral("volume"), QStringLiteral("set"), value};
    } else if (name == kMute) {
        words = {QStringLiteral("mute"), value};
    } else if (name == kPosition) {
        words = {QStringLiteral("seek"), value, QStringLiteral("absolute")};
    } else if (name == kChannel) {
        words = {QStringLiteral("channel"), QStringLiteral("set"), value};
    } else if (name == kZoom) {
        words = {QStringLiteral("zoom"), QStringLiteral("set"), value};
    } else if (name == kSourceMode) {
        words = {QStringLiteral("mode"), value};
    } else if (name == kPlayState) {
        const QString state = value.toString();
        if (state == QLatin1String("playing"))
            words = {QStringLiteral("play")};
        else if (state == QLatin1String("paused"))
            words = {QStringLiteral("pause")};
        else if (state == QLatin1String("stopped"))
            words = {QStringLiteral("stop")};
        else
            return QStringLiteral("play-state is playing, paused or stopped");
    } else if (name.startsWith(kOptionPrefix) && contains(name)) {
        words = {QStringLiteral("option"), name.mid(kOptionPrefix.size()), value};
    } else if (contains(name)) {
        return name + QStringLiteral(" cannot be set");
    } else {
        return QStringLiteral("unknown property \"%1\"").arg(name);
    }
    return m_commands.run(words, origin).error;
}

void PlayerProperties::watch() {
    if (m_watchers++ == 0)
        m_sampler.start();
}

void PlayerProperties::unwatch() {
    if (m_watchers > 0 && --m_watchers == 0)
        m_sampler.stop();
}

} // namespace zuv
