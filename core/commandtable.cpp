#include "core/commandtable.h"

#include "tools/languagepack.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCommands, "zuv.commands")

namespace zuv {

namespace {

using M = SourceMode;

const QList<SourceMode> kFileModes{M::Normal, M::Custom};
const QList<SourceMode> kCustomMode{M::Custom};
const QList<SourceMode> kTvModes{M::Tv, M::BcastPrev, M::BcastNoPrev};
const QList<SourceMode> kCardModes{M::Tv, M::BcastPrev, M::BcastNoPrev, M::Fm};
const QList<SourceMode> kBroadcastOptionModes{M::Tv, M::BcastPrev, M::BcastNoPrev, M::FromFile,
                                              M::FromDesktop};
const QList<SourceMode> kAudioDeviceModes{M::Tv, M::BcastPrev, M::BcastNoPrev, M::Fm,
                                          M::FromDesktop};

enum Flags : unsigned {
    Plain = 0,
    Checkable = 1,
    Checked = 2 | Checkable,
    Disabled = 4,
    Hidden = 8,
};

struct Row {
    const char *id;
    unsigned flags = Plain;
    const QList<SourceMode> *modes = nullptr;
};

// In menu order. Submenus that a mode shows or hides are commands too (their own action).
const Row kRows[] = {
    // Sources
    {"Open1"},
    {"Expert1"},
    {"DVD1"},
    {"Url1"},
    // Disabled until a capture device is found.
    {"Capture1", Disabled},
    {"Radio1", Disabled},
    {"Broadcast1", Disabled},
    {"VideoOnDemand"},
    {"FromDesktop1"},
    {"Exit1"},
    {"erminate1"},
    // Settings
    {"ControlPanel1"},
    {"Devices", Hidden, &kCardModes},
    {"Devices2", Hidden, &kAudioDeviceModes},
    {"Devices3", Hidden, &kCustomMode},
    {"Overlay1", Checked},
    {"VMR1", Checkable},
    {"CaptureView1", Hidden, &kCardModes},
    {"AudioOptions1", Hidden, &kCardModes},
    {"BroadcastingOptions1", Hidden, &kBroadcastOptionModes},
    {"ChannelSetup1", Hidden, &kTvModes},
    // Options
    {"Repeat1", Checkable | Hidden, &kFileModes},
    {"AutoResume1", Checked | Hidden, &kFileModes},
    {"AutoResume2", Checkable | Hidden, &kFileModes},
    {"FileProprieties1", Hidden, &kFileModes},
    {"SilentChannelChange1", Checkable | Hidden, &kCardModes},
    {"AutoShutdown1", Checkable},
    {"In15mins1", Checkable},
    {"In30mins1", Checkable},
    {"In1hour1", Checkable},
    {"In2hours1", Checkable},
    // View
    {"Stretched1", Checkable},
    {"LetterBox1", Checked},
    {"Crop1", Checkable},
    {"ShowOSD1", Hidden, &kFileModes},
    {"Elapsed1", Checkable},
    {"Remaining1", Checked},
    {"CompactMode1", Checkable},
    {"RetineModul1", Checkable},
    {"RememberWindowPosition1", Checkable},
    {"AutoFullScreenStart1", Checkable},
    {"FadeInAtStart1", Checked},
    {"fs", Checkable},
    {"OSDChannelNames1", Checked | Hidden, &kTvModes},
    {"ApplyDeinterlace1", Checkable | Hidden, &kCustomMode},
    // Tools
    {"InfoFile1"},
    {"Subtitles1", Hidden, &kFileModes},
    {"ShowSubtitle1"},
    {"HideSubtitle1"},
    {"BrowseforSubtitle1"},
    {"Scheduler1"},
    {"arun"},
    {"ExportZUVPlayerSettings1"},
    {"ImportZUVPlayerSettings1"},
    {"DebuggingMode1", Checkable},
    // Help
    {"Shortcuts1"},
    {"FAQ1"},
    {"HowTos1"},
    {"Changes1"},
    {"English1"},
    {"lastart", Checkable},
    {"autodownload", Checkable | Disabled}, // offered only while the start-up check is ticked
    {"CheckNow1"},
    {"Donate1"},
    {"About1"},
    // Video pop-up
    {"Play1"},
    {"Pause1"},
    {"Stop1"},
    {"Fullscreen1", Checkable},
    {"ExitDekstop1", Checkable},
    {"ColorControl1", Disabled}, // until a picture whose colours can be controlled plays
    {"togglecapture", Checkable},
    {"DVDControls1", Hidden},
    {"FrameStep1"},
    {"RootMenu1"},
    {"itleMenu1"},
    {"NextChapter1"},
    {"PreviousChapter1"},
    {"FastForward1"},
    {"Rewind1"},
    {"SaveBookmark1"},
    {"RestoreBookmark1"},
    {"imeline1", Hidden, &kFileModes},
    {"Subtitles2", Hidden, &kFileModes},
    {"ShowSubtitle2"},
    {"HideSubtitle2"},
    {"BrowseForSubtitle2"},
    {"FileProprieties2", Hidden, &kFileModes},
    {"Channels1", Hidden, &kTvModes},
    {"Stations1", Hidden},
    {"RecallChannel1", Hidden, &kTvModes},
    {"ChannelSetup2", Hidden, &kTvModes},
    {"CaptureOptions1", Hidden, &kTvModes},
    {"Mute1", Checkable | Hidden, &kCardModes},
    {"StayOnTop1", Checkable},
    {"restore1", Hidden},
    {"HideWindow1", Hidden},
    {"HideBorder1", Hidden},
    {"SendToTray1"},
    {"ShowMainWindow1", Hidden},
    {"Exit2"},
    // Playlist pop-up
    {"Add1"},
    {"Clear1"},
    {"PlaylistEditor1"},
    // FM stations pop-up
    {"Add2"},
    {"Edit1"},
    {"Delete1"},
    {"Save1"},
    {"Clear2"},
    // Buttons without a menu item of their own
    {"SpeedButton4"},  // full screen
    {"SpeedButton5"},  // image settings
    {"SpeedButton6"},  // previous track
    {"SpeedButton7"},  // next track
    {"SpeedButton11"}, // slow rate
    {"SpeedButton12"}, // fast rate
    {"SpeedButton13"}, // desktop view
    {"SpeedButton14"}, // normal rate
    {"SpeedButton15"}, // small window
};

} // namespace

CommandTable::CommandTable(QObject *parent) : QObject(parent) {
    QHash<QString, QString> captionKeys;
    for (const LanguageEntry &text : languageEntries())
        if (text.target == LanguageEntry::Target::MenuItem)
            captionKeys.insert(text.name, text.key);
    for (const Row &row : kRows) {
        Entry entry;
        entry.id = QString::fromLatin1(row.id);
        entry.captionKey = captionKeys.value(entry.id, entry.id);
        entry.checkable = row.flags & Checkable;
        entry.checked = (row.flags & Checked) == Checked;
        entry.enabled = !(row.flags & Disabled);
        entry.visible = !(row.flags & Hidden);
        if (row.modes)
            entry.modes = *row.modes;
        add(std::move(entry));
    }
}

void CommandTable::add(Entry entry) {
    const QString id = entry.id;
    m_index.insert(id, m_entries.size());
    m_entries.append(std::move(entry));
}

QStringList CommandTable::ids() const {
    QStringList result;
    result.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        result.append(e.id);
    return result;
}

CommandTable::Entry *CommandTable::find(const QString &id) {
    const auto it = m_index.constFind(id);
    return it == m_index.cend() ? nullptr : &m_entries[*it];
}

const CommandTable::Entry *CommandTable::find(const QString &id) const {
    const auto it = m_index.constFind(id);
    return it == m_index.cend() ? nullptr : &m_entries[*it];
}

const CommandTable::Entry *CommandTable::entry(const QString &id) const {
    return find(id);
}

void CommandTable::bind(const QString &id, std::function<void()> handler) {
    if (Entry *e = find(id))
        e->handler = std::move(handler);
    else
        qCWarning(lcCommands) << "no command" << id << "to bind";
}

bool CommandTable::trigger(const QString &id) {
    const Entry *e = find(id);
    if (!e || !e->enabled || !e->handler)
        return false;
    if (e->checkable)
        setChecked(id, !e->checked);
    return run(id);
}

bool CommandTable::run(const QString &id) {
    const Entry *e = find(id);
    if (!e || !e->handler)
        return false;
    // A handler may rebind its own command; run a copy.
    const std::function<void()> handler = e->handler;
    handler();
    return true;
}

bool CommandTable::isChecked(const QString &id) const {
    const Entry *e = find(id);
    return e && e->checked;
}

void CommandTable::setChecked(const QString &id, bool checked) {
    Entry *e = find(id);
    if (!e || e->checked == checked)
        return;
    e->checked = checked;
    emit checkedChanged(id, checked);
}

bool CommandTable::isEnabled(const QString &id) const {
    const Entry *e = find(id);
    return e && e->enabled;
}

void CommandTable::setEnabled(const QString &id, bool enabled) {
    Entry *e = find(id);
    if (!e || e->enabled == enabled)
        return;
    e->enabled = enabled;
    emit enabledChanged(id, enabled);
}

bool CommandTable::isVisible(const QString &id) const {
    const Entry *e = find(id);
    return e && e->visible;
}

void CommandTable::setVisible(const QString &id, bool visible) {
    Entry *e = find(id);
    if (!e) {
        qCWarning(lcCommands) << "no command" << id;
        return;
    }
    if (e->visible == visible)
        return;
    e->visible = visible;
    emit visibleChanged(id, visible);
}

QStringList CommandTable::modeItems(SourceMode mode) const {
    QStringList result;
    for (const Entry &e : m_entries)
        if (e.modes.contains(mode))
            result.append(e.id);
    return result;
}

void CommandTable::setModeItemsVisible(SourceMode mode, bool visible) {
    for (const QString &id : modeItems(mode))
        setVisible(id, visible);
}

} // namespace zuv
