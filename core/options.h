#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <array>

namespace zuv {

class CommandTable;

// The player's options: the check marks of the menus that hold a setting rather than a choice
// of picture or time display. Each has a typed value and one change signal; the command table's
// check marks (and through them the window's actions) only mirror these values, and a check
// mark that is set or a checkable entry that is triggered asks the option to change.
class PlayerOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool repeat READ repeat WRITE setRepeat NOTIFY repeatChanged)
    Q_PROPERTY(bool offerAutoResume READ offerAutoResume WRITE setOfferAutoResume NOTIFY
                   offerAutoResumeChanged)
    Q_PROPERTY(bool autoResume READ autoResume WRITE setAutoResume NOTIFY autoResumeChanged)
    Q_PROPERTY(
        bool enhancedAudio READ enhancedAudio WRITE setEnhancedAudio NOTIFY enhancedAudioChanged)
    Q_PROPERTY(bool autoShutdown READ autoShutdown WRITE setAutoShutdown NOTIFY autoShutdownChanged)
    Q_PROPERTY(bool osdChannelNames READ osdChannelNames WRITE setOsdChannelNames NOTIFY
                   osdChannelNamesChanged)
    Q_PROPERTY(bool applyDeinterlace READ applyDeinterlace WRITE setApplyDeinterlace NOTIFY
                   applyDeinterlaceChanged)
    Q_PROPERTY(bool showLogo READ showLogo WRITE setShowLogo NOTIFY showLogoChanged)
    Q_PROPERTY(bool fadeIn READ fadeIn WRITE setFadeIn NOTIFY fadeInChanged)
    Q_PROPERTY(bool rememberMode READ rememberMode WRITE setRememberMode NOTIFY rememberModeChanged)
    Q_PROPERTY(bool rememberWindowPosition READ rememberWindowPosition WRITE
                   setRememberWindowPosition NOTIFY rememberWindowPositionChanged)
    Q_PROPERTY(bool autoFullScreen READ autoFullScreen WRITE setAutoFullScreen NOTIFY
                   autoFullScreenChanged)
    Q_PROPERTY(bool compactMode READ compactMode WRITE setCompactMode NOTIFY compactModeChanged)
    Q_PROPERTY(bool stayOnTop READ stayOnTop WRITE setStayOnTop NOTIFY stayOnTopChanged)
    Q_PROPERTY(
        bool debuggingMode READ debuggingMode WRITE setDebuggingMode NOTIFY debuggingModeChanged)
    Q_PROPERTY(bool checkUpdatesAtStart READ checkUpdatesAtStart WRITE setCheckUpdatesAtStart NOTIFY
                   checkUpdatesAtStartChanged)
    Q_PROPERTY(bool autoDownloadUpdates READ autoDownloadUpdates WRITE setAutoDownloadUpdates NOTIFY
                   autoDownloadUpdatesChanged)
public:
    enum Id {
        Repeat,
        OfferAutoResume,
        AutoResume,
        EnhancedAudio,
        AutoShutdown,
        OsdChannelNames,
        ApplyDeinterlace,
        ShowLogo,
        FadeIn,
        RememberMode,
        RememberWindowPosition,
        AutoFullScreen,
        CompactMode,
        StayOnTop,
        DebuggingMode,
        CheckUpdatesAtStart,
        AutoDownloadUpdates,
        Count
    };
    Q_ENUM(Id)

    struct Info {
        Id id;
        const char *name;    // as commands and scripts name it: "repeat", "enhanced-audio"...
        const char *command; // the component id of its menu entry: "Repeat1"...
        bool initial;        // as the menu is designed
    };
    // In menu order.
    static const QList<Info> &all();
    // By name or component id; null when neither.
    static const Info *find(const QString &nameOrCommand);
    static const Info &info(Id id);

    explicit PlayerOptions(QObject *parent = nullptr);

    bool value(Id id) const { return m_values[id]; }
    void setValue(Id id, bool on);

    // The check marks of `table` take the values and, from now on, the changes; setting one of
    // them (a menu item, a button, the control panel) changes the option instead.
    void mirrorInto(CommandTable &table);

    // Options > "Repeat".
    bool repeat() const { return value(Repeat); }
    void setRepeat(bool on) { setValue(Repeat, on); }
    // Options > "Offer Auto Resume" and "Auto Resume".
    bool offerAutoResume() const { return value(OfferAutoResume); }
    void setOfferAutoResume(bool on) { setValue(OfferAutoResume, on); }
    bool autoResume() const { return value(AutoResume); }
    void setAutoResume(bool on) { setValue(AutoResume, on); }
    // Options > "Enhanced Audio Mode": the card's line is silenced around switches.
    bool enhancedAudio() const { return value(EnhancedAudio); }
    void setEnhancedAudio(bool on) { setValue(EnhancedAudio, on); }
    // Options > Auto Shutdown > "Enabled".
    bool autoShutdown() const { return value(AutoShutdown); }
    void setAutoShutdown(bool on) { setValue(AutoShutdown, on); }
    // View > "OSD Channel Names", "Apply Deinterlace", "Show Marlowen Logo", "Fade In When
    // Starting", "Remember Mode", "Remember Window Position", "Auto Full Screen Start",
    // "Compact Mode".
    bool osdChannelNames() const { return value(OsdChannelNames); }
    void setOsdChannelNames(bool on) { setValue(OsdChannelNames, on); }
    bool applyDeinterlace() const { return value(ApplyDeinterlace); }
    void setApplyDeinterlace(bool on) { setValue(ApplyDeinterlace, on); }
    bool showLogo() const { return value(ShowLogo); }
    void setShowLogo(bool on) { setValue(ShowLogo, on); }
    bool fadeIn() const { return value(FadeIn); }
    void setFadeIn(bool on) { setValue(FadeIn, on); }
    bool rememberMode() const { return value(RememberMode); }
    void setRememberMode(bool on) { setValue(RememberMode, on); }
    bool rememberWindowPosition() const { return value(RememberWindowPosition); }
    void setRememberWindowPosition(bool on) { setValue(RememberWindowPosition, on); }
    bool autoFullScreen() const { return value(AutoFullScreen); }
    void setAutoFullScreen(bool on) { setValue(AutoFullScreen, on); }
    bool compactMode() const { return value(CompactMode); }
    void setCompactMode(bool on) { setValue(CompactMode, on); }
    // The video pop-up's "Stay On Top".
    bool stayOnTop() const { return value(StayOnTop); }
    void setStayOnTop(bool on) { setValue(StayOnTop, on); }
    // Tools > "Debugging Mode": the log reaches dev.txt at the end of a session.
    bool debuggingMode() const { return value(DebuggingMode); }
    void setDebuggingMode(bool on) { setValue(DebuggingMode, on); }
    // Help > Auto Update > "Check For New Versions at StartUp", "Auto Download and Launch...".
    bool checkUpdatesAtStart() const { return value(CheckUpdatesAtStart); }
    void setCheckUpdatesAtStart(bool on) { setValue(CheckUpdatesAtStart, on); }
    bool autoDownloadUpdates() const { return value(AutoDownloadUpdates); }
    void setAutoDownloadUpdates(bool on) { setValue(AutoDownloadUpdates, on); }

signals:
    void repeatChanged(bool on);
    void offerAutoResumeChanged(bool on);
    void autoResumeChanged(bool on);
    void enhancedAudioChanged(bool on);
    void autoShutdownChanged(bool on);
    void osdChannelNamesChanged(bool on);
    void applyDeinterlaceChanged(bool on);
    void showLogoChanged(bool on);
    void fadeInChanged(bool on);
    void rememberModeChanged(bool on);
    void rememberWindowPositionChanged(bool on);
    void autoFullScreenChanged(bool on);
    void compactModeChanged(bool on);
    void stayOnTopChanged(bool on);
    void debuggingModeChanged(bool on);
    void checkUpdatesAtStartChanged(bool on);
    void autoDownloadUpdatesChanged(bool on);
    // Any of the above, after its own signal.
    void changed(zuv::PlayerOptions::Id id, bool on);

private:
    void announce(Id id, bool on);

    std::array<bool, Count> m_values{};
};

} // namespace zuv
