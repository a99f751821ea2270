#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace zuv {

// The dialogs whose texts follow the chosen language. Each takes its texts from LanguageTexts
// when it is shown, so a change reaches it the next time it opens.
enum class LanguageDialog {
    ImageSettings,
    AutoResume,
    OpenUrl,
    CaptureViewOptions,
    BroadcastingOptions,
    ChannelSetup,
    PlaylistEditor,
    Scheduler,
};

// The dialog text slots: one text per (dialog, English key) of the language table.
class LanguageTexts {
public:
    LanguageTexts(); // the built-in English texts

    // The text for a listed key, or the key itself when the dialog does not list it.
    QString text(LanguageDialog dialog, const QString &key) const;
    void setText(LanguageDialog dialog, const QString &key, const QString &text);
    bool lists(LanguageDialog dialog, const QString &key) const;

private:
    QHash<QString, QString> m_texts; // "dialog/key" -> text
};

// One line of the language table: the key read from lang.pak and the control that receives it.
struct LanguageEntry {
    enum class Target {
        MenuItem,   // caption of the command (menu item or menu) named `name`
        Text,       // text of the label or button named `name`
        Hint,       // tool tip of the control named `name`
        DialogSlot, // the text slot `key` of `dialog`
    };
    QString key;
    Target target = Target::MenuItem;
    QString name;
    LanguageDialog dialog = LanguageDialog::ImageSettings;
    QString english; // the text when the language is "English"; the key unless it differs

    QString englishText() const { return english.isEmpty() ? key : english; }
};

// The 190 entries in the order they are read; a later entry for the same target wins.
const QList<LanguageEntry> &languageEntries();

inline constexpr auto kEnglishLanguage = "English";

class ProgramPaths;
// The lang.pak to read: the program folder's own, else the one that ships with the program (the
// first data folder that holds one); the program folder's name when there is none at all.
QString languagePackFile(const ProgramPaths &paths);

// The language names that lang.pak declares, in order; empty for a missing file.
// refusal: why a lang.pak that is there was not read (see IniFile::refusal).
QStringList readLanguageNames(const QString &pakFile, QString *refusal = nullptr);

// One language's section of lang.pak.
class LanguageSection {
public:
    // The translation of a key (letter case aside); the key itself where the section has none.
    QString text(const QString &key) const;

private:
    friend std::optional<LanguageSection> readLanguageSection(const QString &, const QString &);
    QHash<QString, QString> m_texts; // case-folded key -> text
};

// Nullopt when lang.pak does not exist.
std::optional<LanguageSection> readLanguageSection(const QString &pakFile, const QString &language);

// The control's hint, which also names it to screen readers when it shows no text of its own
// (glyph and letter buttons, sliders) and describes it when it does.
void setHint(QWidget *widget, const QString &hint);

// Give the main window's controls and the dialog slots their texts. The menu items' captions
// are the command table's, which takes them from the same keys.
void applyEnglishTexts(QWidget *mainWindow, LanguageTexts &texts);
void applyLanguageTexts(QWidget *mainWindow, LanguageTexts &texts, const LanguageSection &section);

// Gives a dialog's title, labels, buttons and group boxes the texts of the current language.
// The English text of each control is kept the first time, so a later language (English
// included) replaces the right text again.
void applyDialogTexts(QWidget *dialog, LanguageDialog which, const LanguageTexts &texts);

} // namespace zuv
