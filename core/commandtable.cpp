#include "core/commandtable.h"

#include "tools/languagepack.h"

#include <QLoggingCategory>

#include <utility>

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
    // The English caption of a command that the language table does not list. The captions are
    // the English texts that the language step applies at start-up ("Enhanced Audio Mode" for
    // SilentChannelChange1, "File Properties" for the "File Proprieties" items).
    const char *caption = nullptr;
};

// In menu order. Menus are commands too (their own action): a mode shows or hides some, and
// each takes its caption from here.
const Row kRows[] = {
    // Sources
    {"File1"},
    {"File2"},
    {"Open1"},
    {"Expert1"},
    {"DVD1", Plain, nullptr, "DVD ..."},
    {"Url1"},
    // Disabled until a capture device is found.
    {"Capture1", Disabled},
    {"Radio1", Disabled},
    {"Broadcast2"},
    {"Broadcast1", Disabled},
    {"VideoOnDemand"},
    {"FromDesktop1", Plain, nullptr, "From Desktop"},
    {"Exit1"},
    {"erminate1"},
    // Settings
    {"View1"},
    {"ControlPanel1", Plain, nullptr, "Control Panel"},
    {"Devices", Hidden, &kCardModes},
    {"Devices2", Hidden, &kAudioDeviceModes},
    {"Devices3", Hidden, &kCustomMode},
    {"Monitor1"},
    {"Renderer1"},
    {"Overlay1", Checked},
    {"VMR1", Checkable},
    {"CaptureView1", Hidden, &kCardModes},
    {"AudioOptions1", Hidden, &kCardModes},
    {"BroadcastingOptions1", Hidden, &kBroadcastOptionModes},
    {"ChannelSetup1", Hidden, &kTvModes},
    // Options
    {"Options1"},
    {"Repeat1", Checkable | Hidden, &kFileModes},
    {"AutoResume1", Checked | Hidden, &kFileModes},
    {"AutoResume2", Checkable | Hidden, &kFileModes},
    {"FileProprieties1", Hidden, &kFileModes},
    {"SilentChannelChange1", Checkable | Hidden, &kCardModes},
    {"AutoShutdown2"},
    {"AutoShutdown1", Checkable},
    {"In15mins1", Checkable, nullptr, "In 15 mins"},
    {"In30mins1", Checkable, nullptr, "In 30 mins"},
    {"In1hour1", Checkable, nullptr, "In 1 hour"},
    {"In2hours1", Checkable, nullptr, "In 2 hours"},
    // View
    {"View2"},
    {"AspectRatio1"},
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
    {"ools1"},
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
    {"Help1"},
    {"Shortcuts1"},
    {"FAQ1"},
    {"HowTos1", Plain, nullptr, "How To ..."},
    {"Changes1"},
    {"Language1"},
    {"English1", Plain, nullptr, "English"},
    {"AutoUpdate1"},
    {"lastart", Checkable},
    {"autodownload", Checkable | Disabled}, // offered only while the start-up check is ticked
    {"CheckNow1"},
    {"Donate1", Plain, nullptr, "Donate"},
    {"About1"},
    // Video pop-up
    {"Play1", Plain, nullptr, "Play"},
    {"Pause1", Plain, nullptr, "Pause"},
    {"Stop1", Plain, nullptr, "Stop"},
    {"Fullscreen1", Checkable},
    {"ExitDekstop1", Checkable},
    {"ColorControl1", Disabled}, // until a picture whose colours can be controlled plays
    {"togglecapture", Checkable},
    {"DVDControls1", Hidden, nullptr, "DVD Controls"},
    {"FrameStep1", Plain, nullptr, "Frame Step"},
    {"RootMenu1", Plain, nullptr, "Root Menu"},
    {"itleMenu1", Plain, nullptr, "Title Menu"},
    {"NextChapter1", Plain, nullptr, "Next Chapter"},
    {"PreviousChapter1", Plain, nullptr, "Previous Chapter"},
    {"FastForward1", Plain, nullptr, "Fast Forward"},
    {"Rewind1", Plain, nullptr, "Rewind"},
    {"SaveBookmark1", Plain, nullptr, "Save Bookmark"},
    {"RestoreBookmark1", Plain, nullptr, "Restore Bookmark"},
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
    {"Mute1", Checkable | Hidden, &kCardModes, "Mute"},
    {"StayOnTop1", Checkable},
    {"restore1", Hidden},
    {"HideWindow1", Hidden},
    {"HideBorder1", Hidden, nullptr, "Hide Border"},
    {"SendToTray1", Plain, nullptr, "Send To Tray"},
    {"ShowMainWindow1", Hidden},
    {"Exit2"},
    // Playlist pop-up
    {"Add1"},
    {"Clear1"},
    {"PlaylistEditor1", Plain, nullptr, "Playlist Editor"},
    // FM stations pop-up
    {"Add2", Plain, nullptr, "Add"},
    {"Edit1", Plain, nullptr, "Edit"},
    {"Delete1", Plain, nullptr, "Delete"},
    {"Save1", Plain, nullptr, "Save"},
    {"Clear2", Plain, nullptr, "Clear"},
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
    // Where the language table lists an item twice, the later key wins, as it does when a
    // language is applied.
    QHash<QString, const LanguageEntry *> texts;
    for (const LanguageEntry &text : languageEntries())
        if (text.target == LanguageEntry::Target::MenuItem)
            texts.insert(text.name, &text);
    for (const Row &row : kRows) {
        Entry entry;
        entry.id = QString::fromLatin1(row.id);
        if (const LanguageEntry *text = texts.value(entry.id)) {
            entry.captionKey = text->key;
            entry.englishCaption = text->englishText();
        } else {
            entry.englishCaption = row.caption ? QString::fromLatin1(row.caption) : entry.id;
        }
        entry.caption = entry.englishCaption;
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
    if (e->checkedOwner) {
        // The owner may end up elsewhere: it answers through mirrorChecked.
        const std::function<void(bool)> owner = e->checkedOwner;
        owner(checked);
        return;
    }
    mirrorChecked(id, checked);
}

void CommandTable::delegateChecked(const QString &id, std::function<void(bool)> owner) {
    if (Entry *e = find(id))
        e->checkedOwner = std::move(owner);
    else
        qCWarning(lcCommands) << "no command" << id << "to delegate";
}

void CommandTable::mirrorChecked(const QString &id, bool checked) {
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

QString CommandTable::caption(const QString &id) const {
    const Entry *e = find(id);
    return e ? e->caption : QString();
}

void CommandTable::setCaption(const QString &id, const QString &caption) {
    Entry *e = find(id);
    if (!e || e->caption == caption)
        return;
    e->caption = caption;
    emit captionChanged(id, caption);
}

void CommandTable::translateCaptions(const std::function<QString(const QString &key)> &text) {
    for (const Entry &e : std::as_const(m_entries))
        if (!e.captionKey.isEmpty())
            setCaption(e.id, text(e.captionKey));
}

void CommandTable::restoreEnglishCaptions() {
    for (const Entry &e : std::as_const(m_entries))
        setCaption(e.id, e.englishCaption);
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
