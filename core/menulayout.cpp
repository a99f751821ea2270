// Component names without a designed name of their own, derived from their captions:
//   ControlPanel1     Settings > "Control Panel"
//   DebuggingMode1    Tools > "Debugging Mode"
//   English1          Help > Language > "English"
//   In15mins1, In30mins1, In1hour1, In2hours1   Options > Auto Shutdown delays
//   Play1, Pause1, Stop1                         video pop-up transport items
//   DVDControls1      video pop-up "DVD Controls"
//   MainMenu1         the menu bar

#include "core/menulayout.h"

namespace zuv {

namespace {

using K = MenuLayoutRow::Kind;

// Rows are in display order, and a parent is named by an earlier Submenu row: "MainMenu1" holds
// "File1", "File1" holds "File2", and "File2" holds "Open1". A row that gives no kind is a plain
// Item. An empty parent starts a separate pop-up, as for "PopupMenu1". Radio rows that share a
// group text, such as "Overlay1" and "VMR1" under "renderer", exclude one another. Names are
// lookup keys and must be spelled as the command is bound: PlayerCore binds "itleMenu1" in just
// that form, so a corrected spelling here would cut the item off from its handler.
constexpr MenuLayoutRow kRows[] = {
    // Sources
    {"MainMenu1", "File1", K::Submenu},
    {"File1", "File2", K::Submenu},
    {"File2", "Open1"}, // recent files are appended below
    {"File1", "Expert1"},
    {"File1", "DVD1"},
    {"File1", "Url1"},
    {"File1", nullptr, K::Separator},
    {"File1", "Capture1"},
    {"File1", "Radio1"},
    {"File1", "Broadcast2", K::Submenu},
    {"Broadcast2", "Broadcast1"},
    {"Broadcast2", "VideoOnDemand"},
    {"Broadcast2", "FromDesktop1"},
    {"File1", nullptr, K::Separator},
    {"File1", "Exit1"},
    {"File1", "erminate1"},
    // Settings
    {"MainMenu1", "View1", K::Submenu},
    {"View1", "ControlPanel1"},
    {"View1", nullptr, K::Separator},
    {"View1", "Devices", K::Submenu},  // video capture devices
    {"View1", "Devices2", K::Submenu}, // audio capture devices
    {"View1", "Devices3", K::Submenu}, // audio renderers
    {"View1", "Monitor1", K::Submenu},
    {"View1", "Renderer1", K::Submenu},
    {"Renderer1", "Overlay1", K::Radio, "renderer"},
    {"Renderer1", "VMR1", K::Radio, "renderer"},
    {"View1", nullptr, K::Separator},
    {"View1", "CaptureView1"},
    {"View1", "AudioOptions1"},
    {"View1", "BroadcastingOptions1"},
    {"View1", "ChannelSetup1"},
    // Options
    {"MainMenu1", "Options1", K::Submenu},
    {"Options1", "Repeat1", K::Check},
    {"Options1", "AutoResume1", K::Check},
    {"Options1", "AutoResume2", K::Check},
    {"Options1", "FileProprieties1"},
    {"Options1", nullptr, K::Separator},
    {"Options1", "SilentChannelChange1", K::Check},
    {"Options1", nullptr, K::Separator},
    {"Options1", "AutoShutdown2", K::Submenu},
    {"AutoShutdown2", "AutoShutdown1", K::Check},
    {"AutoShutdown2", nullptr, K::Separator},
    {"AutoShutdown2", "In15mins1", K::Radio, "sleepDelay"},
    {"AutoShutdown2", "In30mins1", K::Radio, "sleepDelay"},
    {"AutoShutdown2", "In1hour1", K::Radio, "sleepDelay"},
    {"AutoShutdown2", "In2hours1", K::Radio, "sleepDelay"},
    // View
    {"MainMenu1", "View2", K::Submenu},
    {"View2", "AspectRatio1", K::Submenu},
    {"AspectRatio1", "Stretched1", K::Radio, "aspectRatio"},
    {"AspectRatio1", "LetterBox1", K::Radio, "aspectRatio"},
    {"AspectRatio1", "Crop1", K::Radio, "aspectRatio"},
    {"View2", "ShowOSD1", K::Submenu},
    {"ShowOSD1", "Elapsed1", K::Radio, "timeDisplay"},
    {"ShowOSD1", "Remaining1", K::Radio, "timeDisplay"},
    {"View2", nullptr, K::Separator},
    {"View2", "CompactMode1", K::Check},
    {"View2", "RetineModul1", K::Check},
    {"View2", "RememberWindowPosition1", K::Check},
    {"View2", "AutoFullScreenStart1", K::Check},
    {"View2", "FadeInAtStart1", K::Check},
    {"View2", "fs", K::Check},
    {"View2", nullptr, K::Separator},
    {"View2", "OSDChannelNames1", K::Check},
    {"View2", "ApplyDeinterlace1", K::Check},
    // Tools
    {"MainMenu1", "ools1", K::Submenu},
    {"ools1", "InfoFile1"},
    {"ools1", "Subtitles1", K::Submenu},
    {"Subtitles1", "ShowSubtitle1"},
    {"Subtitles1", "HideSubtitle1"},
    {"Subtitles1", "BrowseforSubtitle1"},
    {"ools1", nullptr, K::Separator},
    {"ools1", "Scheduler1"},
    {"ools1", "arun"},
    {"ools1", nullptr, K::Separator},
    {"ools1", "ExportZUVPlayerSettings1"},
    {"ools1", "ImportZUVPlayerSettings1"},
    {"ools1", nullptr, K::Separator},
    {"ools1", "DebuggingMode1", K::Check},
    // Help
    {"MainMenu1", "Help1", K::Submenu},
    {"Help1", "Shortcuts1"},
    {"Help1", "FAQ1"},
    {"Help1", "HowTos1"},
    {"Help1", "Changes1"},
    {"Help1", nullptr, K::Separator},
    {"Help1", "Language1", K::Submenu}, // the languages of lang.pak follow "English"
    {"Language1", "English1"},
    {"Help1", "AutoUpdate1", K::Submenu},
    {"AutoUpdate1", "lastart", K::Check},
    {"AutoUpdate1", "autodownload", K::Check},
    {"AutoUpdate1", "CheckNow1"},
    {"Help1", nullptr, K::Separator},
    {"Help1", "Donate1"},
    {"Help1", "About1"},

    // The video pop-up, also the tray icon's menu.
    {"", "PopupMenu1", K::Submenu},
    {"PopupMenu1", "Play1"},
    {"PopupMenu1", "Pause1"},
    {"PopupMenu1", "Stop1"},
    {"PopupMenu1", nullptr, K::Separator},
    {"PopupMenu1", "Fullscreen1", K::Check},
    {"PopupMenu1", "ExitDekstop1", K::Check},
    {"PopupMenu1", "ColorControl1"},
    {"PopupMenu1", "togglecapture", K::Check},
    {"PopupMenu1", nullptr, K::Separator},
    {"PopupMenu1", "DVDControls1", K::Submenu},
    {"DVDControls1", "FrameStep1"},
    {"DVDControls1", "RootMenu1"},
    {"DVDControls1", "itleMenu1"},
    {"DVDControls1", "NextChapter1"},
    {"DVDControls1", "PreviousChapter1"},
    {"DVDControls1", "FastForward1"},
    {"DVDControls1", "Rewind1"},
    {"DVDControls1", "SaveBookmark1"},
    {"DVDControls1", "RestoreBookmark1"},
    {"PopupMenu1", "imeline1"},
    {"PopupMenu1", "Subtitles2", K::Submenu},
    {"Subtitles2", "ShowSubtitle2"},
    {"Subtitles2", "HideSubtitle2"},
    {"Subtitles2", "BrowseForSubtitle2"},
    {"PopupMenu1", "FileProprieties2"},
    {"PopupMenu1", nullptr, K::Separator},
    {"PopupMenu1", "Channels1", K::Submenu},
    {"PopupMenu1", "Stations1", K::Submenu},
    {"PopupMenu1", "RecallChannel1"},
    {"PopupMenu1", "ChannelSetup2"},
    {"PopupMenu1", "CaptureOptions1"},
    {"PopupMenu1", "Mute1", K::Check},
    {"PopupMenu1", nullptr, K::Separator},
    {"PopupMenu1", "StayOnTop1", K::Check},
    {"PopupMenu1", "restore1"},
    {"PopupMenu1", "HideWindow1"},
    {"PopupMenu1", "HideBorder1"},
    {"PopupMenu1", "SendToTray1"},
    {"PopupMenu1", "ShowMainWindow1"},
    {"PopupMenu1", nullptr, K::Separator},
    {"PopupMenu1", "Exit2"},

    // The playlist's pop-up.
    {"", "PopupMenu2", K::Submenu},
    {"PopupMenu2", "Add1"},
    {"PopupMenu2", "Clear1"},
    {"PopupMenu2", "PlaylistEditor1"},

    // The FM station list's pop-up.
    {"", "PopupMenu3", K::Submenu},
    {"PopupMenu3", "Add2"},
    {"PopupMenu3", "Edit1"},
    {"PopupMenu3", "Delete1"},
    {"PopupMenu3", "Save1"},
    {"PopupMenu3", "Clear2"},
};

} // namespace

// Because menus come before their contents, a caller can build everything in one forward pass,
// looking up each row's parent among the menus already made. Moving a child above its Submenu row
// would break that pass. Separator rows have a null name, so the kind has to be looked at before
// the name is used as text. Rows with an empty parent have no menu to look up and stand as roots.
// Order among rows of one parent is what the user sees, so sorting the table or grouping it by
// kind would rearrange the menus.
std::span<const MenuLayoutRow> menuLayout() {
    // The span takes its length from the array, so a new row needs no count changed elsewhere. It
    // refers to static storage and the texts are literals, so both the view and any copied row
    // stay valid for the whole run and nobody has to free them. No name occurs twice: an action
    // offered in two menus has two names, as with "ShowSubtitle1" under Tools and "ShowSubtitle2"
    // in the pop-up, which PlayerCore binds to one handler. A second entry for an existing action
    // therefore needs its own name and its own binding.
    return kRows;
}

} // namespace zuv
