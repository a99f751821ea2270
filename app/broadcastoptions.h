#pragma once

#include "core/broadcastoptions.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QPushButton;

namespace zuv {
class RelayBox;
}

namespace zuv {

class BroadcastPresets;
class CaptureCommands;
class PlayerCore;
class DialogService;
class LanguageTexts;
struct Settings;

// Preset Name: a name for a new or renamed preset; any text is taken.
class TForm21 : public QDialog {
    Q_OBJECT
public:
    explicit TForm21(QWidget *parent = nullptr);
    // Opens without waiting; `accepted` runs with the text after "OK".
    void ask(const QString &name, std::function<void(const QString &)> accepted);
    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr; // OK
    QPushButton *Button2 = nullptr; // Cancel

private:
    std::function<void(const QString &)> m_accepted;
};

// Broadcasting Options: shows the broadcast settings and the presets; the values and their
// checks live in BroadcastOptionControls and the settings.
class TForm8 : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        Settings *settings = nullptr;
        DialogService *dialogs = nullptr;
        BroadcastPresets *presets = nullptr;
        TForm21 *nameDialog = nullptr;
        const LanguageTexts *texts = nullptr;
        // A capture mode runs (the graph runs and has no length to seek in).
        std::function<bool()> captureEngaged;
        std::function<void()> showVideoSettings;
        std::function<void()> showCrossbar;
        std::function<void()> showAudioPage;
        // "Set Audio": the mixer settings applied.
        std::function<void()> setAudio;
        // After "OK": the Control Panel shows the new settings.
        std::function<void()> refreshControlPanel;
    };

    explicit TForm8(QWidget *parent = nullptr);
    void setHooks(Hooks hooks);
    bool hooksSet() const { return m_hooksSet; }
    // Says once that the presets file was not read (and is left as it is).
    void presetsUnreadable(const QString &error);

    BroadcastOptionControls controls() const;
    void setControls(const BroadcastOptionControls &controls);
    // From the settings, with the availability rule (what showing the dialog does).
    void GatherBroadcastInfo();

    QCheckBox *CheckBox1 = nullptr; // Callvote mode
    QCheckBox *CheckBox2 = nullptr; // Deny remote channel changing
    QCheckBox *CheckBox3 = nullptr; // Save a copy of the broadcast
    QComboBox *ComboBox3 = nullptr; // Codec
    QComboBox *ComboBox1 = nullptr; // Input
    QCheckBox *CheckBox4 = nullptr; // Use the Deinterlace Filter
    QCheckBox *CheckBox5 = nullptr; // Preview video while broadcast
    QComboBox *ComboBox2 = nullptr; // Output
    QPushButton *VideoSettingsButton = nullptr;
    QPushButton *CrossbarButton = nullptr;
    QPushButton *AudioButton = nullptr;
    QPushButton *SetAudioButton = nullptr;
    QLineEdit *Edit1 = nullptr;      // video bitrate
    QLineEdit *Edit2 = nullptr;      // audio bitrate
    QLineEdit *Edit3 = nullptr;      // total bitrate
    QListWidget *ListBox1 = nullptr; // presets
    QPushButton *NewButton = nullptr;
    QPushButton *LoadButton = nullptr;
    QPushButton *SaveButton = nullptr;
    QPushButton *RemoveButton = nullptr;
    QPushButton *RenameButton = nullptr;
    QLineEdit *Edit4 = nullptr; // fps
    QLineEdit *Edit5 = nullptr; // max users
    QLineEdit *Edit6 = nullptr; // bcast port
    QLineEdit *Edit9 = nullptr; // chat port
    QLineEdit *Edit7 = nullptr; // rcc password
    QLineEdit *Edit8 = nullptr; // local file
    QPushButton *BrowseButton = nullptr;
    RelayBox *Relay = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

    void OkClick();
    void CancelClick();
    void NewClick();
    void SaveClick();
    void LoadClick();
    void RenameClick();
    void RemoveClick();
    void BrowseClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Disponibilitate();
    void updateTotal();
    void fillPresetList();
    void showMessage(const QString &text);
    void pageButton(const std::function<void()> &show);

    Hooks m_hooks;
    bool m_hooksSet = false;
};

// Menu "Broadcasting Options": the dialog, wired to the core on first use.
void bindBroadcastOptions(QMainWindow &window, PlayerCore &core, CaptureCommands &capture,
                          const LanguageTexts &texts);

} // namespace zuv
