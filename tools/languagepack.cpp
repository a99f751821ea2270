#include "tools/languagepack.h"

#include "platform/inifile.h"
#include "platform/paths.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QToolButton>
#include <QWidget>

Q_LOGGING_CATEGORY(lcLanguage, "zuv.language")

using namespace Qt::StringLiterals;

namespace zuv {

namespace {

using Target = LanguageEntry::Target;

const QString kDeclarations = u"Declarations"_s;

QString slotName(LanguageDialog dialog, const QString &key) {
    return QString::number(int(dialog)) + u'/' + key;
}

QList<LanguageEntry> buildEntries() {
    QList<LanguageEntry> entries;
    entries.reserve(190);
    const auto item = [&entries](const char *key, const char *name, const char *english = "") {
        entries.append({QString::fromLatin1(key), Target::MenuItem, QString::fromLatin1(name),
                        LanguageDialog::ImageSettings, QString::fromLatin1(english)});
    };
    const auto control = [&entries](const char *key, Target target, const char *name,
                                    const char *english = "") {
        entries.append({QString::fromLatin1(key), target, QString::fromLatin1(name),
                        LanguageDialog::ImageSettings, QString::fromLatin1(english)});
    };
    const auto dialogTexts =
        [&entries](LanguageDialog dialog,
                   std::initializer_list<std::pair<const char *, const char *>> keys) {
            for (const auto &[key, english] : keys)
                entries.append({QString::fromLatin1(key), Target::DialogSlot, QString(), dialog,
                                QString::fromLatin1(english)});
        };

    // Main menu.
    item("Sources", "File1");
    item("File", "File2");
    item("Browse...", "Open1");
    item("Url...", "Url1");
    item("TV Mode", "Capture1");
    item("Broadcast", "Broadcast1", "From TV");
    item("Exit", "Exit1");
    item("Settings", "View1");
    item("Video Hardware Setup", "Devices");
    item("Audio Hardware Setup", "Devices2");
    item("Monitor Selection", "Monitor1");
    item("Aspect Ratio", "AspectRatio1");
    item("Stretched (4:3)", "Stretched1");
    item("Letter Box (16:9)", "LetterBox1");
    item("Crop", "Crop1");
    item("Renderer", "Renderer1");
    item("DSWindowEx", "Overlay1");
    item("VMR9", "VMR1");
    item("Options", "Options1");
    item("Repeat", "Repeat1");
    item("OSD Settings", "ShowOSD1", "Time Settings");
    item("Offer Auto Resume", "AutoResume1");
    item("Enabled", "AutoShutdown1");
    item("Help", "Help1");
    item("Shortcuts", "Shortcuts1");
    item("Features", "FAQ1");
    item("Changes", "Changes1");
    item("About", "About1");
    item("Language", "Language1");
    item("Video Options", "CaptureView1");
    item("Broadcasting Options", "BroadcastingOptions1");
    item("Channel Setup", "ChannelSetup1");
    item("Remember Mode", "RetineModul1");
    item("Enhanced Audio Mode", "SilentChannelChange1");
    item("Time Settings", "ShowOSD1");
    item("Elapsed", "Elapsed1");
    item("Remaining", "Remaining1");
    item("Compact Mode", "CompactMode1");
    item("Make autorun.inf", "arun");
    item("View", "View2");
    item("Subtitles", "Subtitles1");
    item("Hide Subtitle", "HideSubtitle1");
    item("Browse For Subtitle ...", "BrowseforSubtitle1");
    item("File Proprieties", "FileProprieties1", "File Properties");
    item("Tools", "ools1");
    item("Info File ...", "InfoFile1");
    item("Show Subtitle", "ShowSubtitle1");
    item("Check For New Versions at StartUp", "lastart");
    item("Auto Download and Launch New Version", "autodownload");
    item("Check Now", "CheckNow1");
    item("Broadcast", "Broadcast2");
    item("From File", "VideoOnDemand");
    item("Show Marlowen Logo", "fs");
    item("Auto Shutdown", "AutoShutdown2");
    item("FM Mode", "Radio1");
    item("Export ZUV Player Settings", "ExportZUVPlayerSettings1");
    item("Import ZUV Player Settings", "ImportZUVPlayerSettings1");
    item("Remember Window Position", "RememberWindowPosition1");
    item("Scheduler", "Scheduler1");
    item("Custom ...", "Expert1");
    item("Audio Renderer", "Devices3");
    item("Audio Options", "AudioOptions1");
    item("Auto Full Screen Start", "AutoFullScreenStart1");
    item("OSD Channel Names", "OSDChannelNames1");
    item("Apply Deinterlace", "ApplyDeinterlace1");
    item("Debugging Mode", "DebuggingMode1");
    item("Auto Update", "AutoUpdate1");
    item("Fade In When Starting", "FadeInAtStart1");
    item("Auto Resume", "AutoResume2");
    item("Terminate", "erminate1");

    // Video pop-up menu.
    item("Image Settings", "ColorControl1");
    item("Fullscreen", "Fullscreen1");
    item("Desktop", "ExitDekstop1");
    item("Release Video", "togglecapture");
    item("Exit", "Exit2");
    item("Restore Main Window", "restore1");
    item("Stay On Top", "StayOnTop1");
    item("Channels", "Channels1");
    item("Capture Options", "CaptureOptions1", "Video Options");
    item("Hide Window", "HideWindow1");
    item("Subtitles", "Subtitles2");
    item("Hide Subtitle", "HideSubtitle2");
    item("Browse For Subtitle ...", "BrowseForSubtitle2");
    item("File Proprieties", "FileProprieties2", "File Properties");
    item("Channel Setup", "ChannelSetup2");
    item("Show Subtitle", "ShowSubtitle2");
    item("Recall Channel", "RecallChannel1");
    item("FM Stations", "Stations1");
    item("Timeline", "imeline1");
    item("Restore Main Window", "ShowMainWindow1");

    // Playlist pop-up menu.
    item("Add", "Add1");
    item("Clear", "Clear1");

    // Main window controls.
    control("Digital Zoom", Target::Text, "Label1");
    control("Repeat", Target::Text, "CheckBox1");
    control("Volume", Target::Text, "Label3");
    control("Auto SD", Target::Text, "CheckBox2");
    control("Play", Target::Hint, "SpeedButton1");
    control("Pause", Target::Hint, "SpeedButton2");
    control("Stop", Target::Hint, "SpeedButton3");
    control("Toggle Fullscreen", Target::Hint, "SpeedButton4");
    control("Image Settings", Target::Hint, "SpeedButton5");
    control("Previus Track", Target::Hint, "SpeedButton6");
    control("Next Track", Target::Hint, "SpeedButton7");
    control("Open Video File", Target::Hint, "SpeedButton8");
    control("TV Broadcasting", Target::Hint, "SpeedButton9", "Broadcast TV");
    control("TV Mode", Target::Hint, "SpeedButton16");
    control("Slow Playback Rate", Target::Hint, "SpeedButton11");
    control("Fast Playback Rate", Target::Hint, "SpeedButton12");
    control("Toggle Desktop View", Target::Hint, "SpeedButton13");
    control("Normal Playback Rate", Target::Hint, "SpeedButton14");
    control("Auto Repeat", Target::Hint, "CheckBox1");
    control("Auto Repeat", Target::Hint, "Label2");
    control("Auto Shutdown", Target::Hint, "CheckBox2");
    control("Auto Shutdown", Target::Hint, "Label4");
    control("Small Window", Target::Hint, "SpeedButton15");
    control("FM Mode", Target::Hint, "SpeedButton10");
    control("Clip Sound Volume", Target::Hint, "SoundLevel");
    control("Hardware Sound Volume", Target::Hint, "SoundLevel2");
    control("Digital Zoom", Target::Hint, "TrackBar1");
    control("Use the slider on the left to adjust the volume", Target::Hint, "Label3");
    control("Use the slider on the left to digitally zoom", Target::Hint, "Label1");

    // Dialog text slots.
    dialogTexts(LanguageDialog::ImageSettings, {{"Brightness", ""},
                                                {"Contrast", ""},
                                                {"Hue", ""},
                                                {"Saturation", ""},
                                                {"Utilized colors", ""},
                                                {"Reset to Default", ""}});
    dialogTexts(LanguageDialog::AutoResume, {{"ZUV Player Auto Resume Playback", ""},
                                             {"What do you want to do?", ""},
                                             {"Resume playback from last position", ""},
                                             {"Start playback from the beginning", ""},
                                             {"Offer to resume playback in the future", ""}});
    dialogTexts(LanguageDialog::OpenUrl,
                {{"ZUV Player Open From URL", ""},
                 {"Example", ""},
                 {"Launch ZUV Remote Chat as well (must be placed in the same folder)", ""}});
    dialogTexts(LanguageDialog::CaptureViewOptions, {{"Capture View Options", ""},
                                                     {"Select desired resolution", ""},
                                                     {"Video Settings", ""},
                                                     {"Channel Setup", ""}});
    dialogTexts(LanguageDialog::BroadcastingOptions,
                {{"Broadcasting Options", ""},
                 {"Select resolution for preview", ""},
                 {"Select resolution for streaming", ""},
                 {"Video Settings", ""},
                 {"video bitrate (kbits/sec)", ""},
                 {"audio bitrate (kbits/sec)", ""},
                 {"total bitrate (kbits/sec)", ""},
                 {"preview video while broadcasting", "Preview video while broadcast"},
                 {"save a copy of the broadcast on hdd", "Save a copy of the broadcast"},
                 {"Remote Channel Change", ""}});
    dialogTexts(LanguageDialog::ChannelSetup, {{"ZUV Player Channel Setup", ""},
                                               {"Channel Name", ""},
                                               {"Frequency", ""},
                                               {"Add", ""},
                                               {"Remove", ""},
                                               {"Auto Scan", ""},
                                               {"Range", ""},
                                               {"to", ""},
                                               {"Frequency sufix", "Frequency sufix:"},
                                               {"Scan", ""},
                                               {"More accurate results", ""},
                                               {"Manual Scan", ""},
                                               {"Fine Tuning", ""},
                                               {"Channel Settings", ""},
                                               {"Video Settings", ""},
                                               {"Save Settings", ""},
                                               {"Save To All", ""},
                                               {"Volume", ""},
                                               {"Brightness", ""},
                                               {"Contrast", ""},
                                               {"Hue", ""},
                                               {"Saturation", ""}});
    dialogTexts(LanguageDialog::PlaylistEditor, {{"Add", ""},
                                                 {"Remove", ""},
                                                 {"Add New Entry", ""},
                                                 {"Sort", ""},
                                                 {"Clear", ""},
                                                 {"OK", ""},
                                                 {"Cancel", ""},
                                                 {"Save", ""},
                                                 {"Load", ""},
                                                 {"Browse", ""},
                                                 {"Filename", ""},
                                                 {"ZUV Player Playlist Editor", ""}});
    dialogTexts(LanguageDialog::Scheduler, {{"Scheduled Tasks", ""},
                                            {"Add", ""},
                                            {"Remove", ""},
                                            {"Add / Edit Tasks", ""},
                                            {"Select date and time", ""},
                                            {"What do you want to do?", ""},
                                            {"Close", ""}});
    return entries;
}

// Gives each control and dialog slot the text chosen for it. Menu items take theirs from the
// command table.
template <typename TextFor>
void applyTexts(QWidget *mainWindow, LanguageTexts &texts, TextFor textFor) {
    for (const LanguageEntry &entry : languageEntries()) {
        switch (entry.target) {
        case Target::MenuItem:
            break;
        case Target::Text:
            if (auto *label = mainWindow->findChild<QLabel *>(entry.name)) {
                label->setText(textFor(entry));
                label->adjustSize();
            } else if (auto *button = mainWindow->findChild<QAbstractButton *>(entry.name)) {
                button->setText(textFor(entry));
                button->adjustSize();
            } else {
                qCWarning(lcLanguage) << "no control" << entry.name;
            }
            break;
        case Target::Hint:
            if (auto *widget = mainWindow->findChild<QWidget *>(entry.name))
                setHint(widget, textFor(entry));
            else
                qCWarning(lcLanguage) << "no control" << entry.name;
            break;
        case Target::DialogSlot:
            texts.setText(entry.dialog, entry.key, textFor(entry));
            break;
        }
    }
}

} // namespace

// A glyph or letter button and a slider show no text that could name them to a screen reader:
// their hint is their name. Labels and boxes keep their text as the name; the hint describes them.
void setHint(QWidget *widget, const QString &hint) {
    widget->setToolTip(hint);
    const bool namedByText =
        qobject_cast<QLabel *>(widget) ||
        (qobject_cast<QAbstractButton *>(widget) && !qobject_cast<QToolButton *>(widget));
    if (namedByText)
        widget->setAccessibleDescription(hint);
    else
        widget->setAccessibleName(hint);
}

LanguageTexts::LanguageTexts() {
    for (const LanguageEntry &entry : languageEntries())
        if (entry.target == Target::DialogSlot)
            setText(entry.dialog, entry.key, entry.englishText());
}

QString LanguageTexts::text(LanguageDialog dialog, const QString &key) const {
    return m_texts.value(slotName(dialog, key), key);
}

bool LanguageTexts::lists(LanguageDialog dialog, const QString &key) const {
    return m_texts.contains(slotName(dialog, key));
}

void LanguageTexts::setText(LanguageDialog dialog, const QString &key, const QString &text) {
    m_texts.insert(slotName(dialog, key), text);
}

const QList<LanguageEntry> &languageEntries() {
    static const QList<LanguageEntry> entries = buildEntries();
    return entries;
}

QString languagePackFile(const ProgramPaths &paths) {
    const QString name = u"lang.pak"_s;
    // The data folders begin with the program folder.
    for (const QString &folder : paths.dataFolders()) {
        const QString file = folder + u'/' + name;
        if (QFileInfo::exists(file))
            return file;
    }
    return paths.programFile(name);
}

QStringList readLanguageNames(const QString &pakFile, QString *refusal) {
    if (!QFileInfo::exists(pakFile))
        return {};
    const IniFile pak(pakFile);
    if (refusal)
        *refusal = pak.refusal();
    const int count = pak.readInteger(kDeclarations, u"count"_s, 0);
    QStringList names;
    // A count larger than the names declared still lists them all, as "Language" where missing;
    // the bound only keeps a corrupt number from building a menu without end.
    constexpr int kMaxLanguages = 1000;
    for (int i = 1; i <= std::min(count, kMaxLanguages); ++i)
        names.append(pak.readString(kDeclarations, QString::number(i), u"Language"_s));
    return names;
}

void applyEnglishTexts(QWidget *mainWindow, LanguageTexts &texts) {
    applyTexts(mainWindow, texts, [](const LanguageEntry &entry) { return entry.englishText(); });
}

std::optional<LanguageSection> readLanguageSection(const QString &pakFile,
                                                   const QString &language) {
    if (!QFileInfo::exists(pakFile))
        return std::nullopt;
    const IniFile pak(pakFile);
    // One pass over the section; the first of two equal keys counts, as a lookup would find it.
    LanguageSection section;
    for (const auto &[key, value] : pak.readSection(language)) {
        const QString folded = key.toCaseFolded();
        if (!section.m_texts.contains(folded))
            section.m_texts.insert(folded, value);
    }
    return section;
}

QString LanguageSection::text(const QString &key) const {
    return m_texts.value(key.toCaseFolded(), key);
}

void applyLanguageTexts(QWidget *mainWindow, LanguageTexts &texts, const LanguageSection &section) {
    applyTexts(mainWindow, texts,
               [&section](const LanguageEntry &entry) { return section.text(entry.key); });
}

void applyDialogTexts(QWidget *dialog, LanguageDialog which, const LanguageTexts &texts) {
    if (!dialog)
        return;
    // Only texts the language table lists are touched; texts a dialog sets itself stay.
    static const char *const kEnglish = "zuvEnglishText";
    const auto translate = [&](QObject *object, const QString &current) {
        QVariant english = object->property(kEnglish);
        if (!english.isValid()) {
            if (!texts.lists(which, current))
                return current;
            english = current;
            object->setProperty(kEnglish, english);
        }
        return texts.text(which, english.toString());
    };
    dialog->setWindowTitle(translate(dialog, dialog->windowTitle()));
    for (QWidget *child : dialog->findChildren<QWidget *>()) {
        if (auto *label = qobject_cast<QLabel *>(child))
            label->setText(translate(label, label->text()));
        else if (auto *button = qobject_cast<QAbstractButton *>(child))
            button->setText(translate(button, button->text()));
        else if (auto *group = qobject_cast<QGroupBox *>(child))
            group->setTitle(translate(group, group->title()));
    }
}

} // namespace zuv
