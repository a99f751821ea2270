#include "model/sourcemode.h"

#include <array>
#include <utility>

namespace zuv {

namespace {

constexpr std::array<std::pair<SourceMode, const char *>, 10> kModeNames{{
    {SourceMode::Normal, "normal"},
    {SourceMode::Custom, "custom"},
    {SourceMode::Tv, "tv"},
    {SourceMode::Fm, "fm"},
    {SourceMode::BcastPrev, "bcast/prev"},
    {SourceMode::BcastNoPrev, "bcast/noprev"},
    {SourceMode::Url, "url"},
    {SourceMode::Dvd, "dvd"},
    {SourceMode::FromFile, "fromfile"},
    {SourceMode::FromDesktop, "fromdesktop"},
}};

} // namespace

QString sourceModeText(SourceMode mode) {
    for (const auto &[m, name] : kModeNames)
        if (m == mode)
            return QString::fromLatin1(name);
    return {};
}

SourceMode sourceModeFromText(const QString &text) {
    for (const auto &[m, name] : kModeNames)
        if (text == QLatin1String(name))
            return m;
    return SourceMode::None;
}

QString playStateText(PlayState state) {
    switch (state) {
    case PlayState::Playing:
        return QStringLiteral("playing");
    case PlayState::Paused:
        return QStringLiteral("paused");
    case PlayState::Stopped:
        return QStringLiteral("stopped");
    case PlayState::None:
        break;
    }
    return {};
}

bool isTvMode(SourceMode mode) {
    return mode == SourceMode::Tv || mode == SourceMode::Fm || mode == SourceMode::BcastPrev ||
           mode == SourceMode::BcastNoPrev;
}

void SourceState::setMode(SourceMode mode) {
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit modeChanged(mode);
}

void SourceState::setPlayState(PlayState state) {
    if (state == m_playState)
        return;
    m_playState = state;
    emit playStateChanged(state);
}

} // namespace zuv
