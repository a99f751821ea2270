#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace zuv {

// The active source. Its text form is what is stored (VALUE88) and compared.
enum class SourceMode {
    None,
    Normal,
    Custom,
    Tv,
    Fm,
    BcastPrev,
    BcastNoPrev,
    Url,
    Dvd,
    FromFile,
    FromDesktop,
};

enum class PlayState { None, Playing, Paused, Stopped };

QString sourceModeText(SourceMode mode);
// "null", empty and unknown names give None.
SourceMode sourceModeFromText(const QString &text);
QString playStateText(PlayState state);

// The four card modes.
bool isTvMode(SourceMode mode);

// SourceMode and PlayState with one setter each, signalling only real changes.
class SourceState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    SourceMode mode() const { return m_mode; }
    void setMode(SourceMode mode);
    PlayState playState() const { return m_playState; }
    void setPlayState(PlayState state);
    bool GetTV() const { return isTvMode(m_mode); }

signals:
    void modeChanged(zuv::SourceMode mode);
    void playStateChanged(zuv::PlayState state);

private:
    SourceMode m_mode = SourceMode::None;
    PlayState m_playState = PlayState::None;
};

} // namespace zuv
