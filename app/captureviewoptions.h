#pragma once

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace zuv {

class DialogService;
class LanguageTexts;
struct Settings;

// Capture View Options: resolution, deinterlacing and compatibility of TV mode, and the way to
// the card's property pages. OK stores the choice and starts TV mode again with it.
class TForm6 : public QDialog {
    Q_OBJECT
public:
    enum class Pages { VideoSettings, Crossbar, TvTuner, Config };

    // What the dialog needs from the main window.
    struct Hooks {
        Settings *settings = nullptr;
        DialogService *dialogs = nullptr;
        const LanguageTexts *texts = nullptr;
        std::function<QString()> frameRateText; // the Advanced Settings edit
        std::function<bool()> captureEngaged;   // a live capture graph is up
        std::function<void(Pages)> showPages;
        std::function<void()> showChannelSetup;
        std::function<void()> showAdvanced;
        std::function<void()> reapply; // ReapplyCaptureSettings
    };

    explicit TForm6(QWidget *parent = nullptr);
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    bool hasHooks() const { return m_hooks.settings != nullptr; }

    // The checked resolution item; -1 when none.
    int resolutionItem() const;
    void setResolutionItem(int item);

    QCheckBox *CheckBox1 = nullptr; // "Compatibility Mode", hidden
    QGroupBox *RadioGroup1 = nullptr;
    QButtonGroup *Resolutions = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QCheckBox *CheckBox3 = nullptr;
    QLabel *Label1 = nullptr; // the hidden note
    QPushButton *VideoSettingsButton = nullptr;
    QPushButton *CrossbarButton = nullptr;
    QPushButton *TvTunerButton = nullptr;
    QPushButton *ConfigButton = nullptr;
    QPushButton *ChannelSetupButton = nullptr;
    QPushButton *AdvancedButton = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

    void FormShow();
    void ComboBox1Change();
    void PagesClick(Pages pages);
    void OkClick();
    void CancelClick();

signals:
    // OK stored a new choice: the Control Panel shows the same fields.
    void captureOptionsChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Hooks m_hooks;
};

} // namespace zuv
