#pragma once

#include "core/controlpanel.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace zuv {

class PlayerCore;
class RelayBox;
class TForm1;

// Control Panel: the most used options of the other windows on four tabs, with a help pane
// that explains the control under the mouse. It keeps no options of its own but the help
// pane's visibility; Apply writes the controls back into the player's state.
class TForm13 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidthWithHelp = 843;
    static constexpr int kWidthWithHelpToggled = 834;
    static constexpr int kWidthWithoutHelp = 420;

    struct Wiring {
        PlayerCore *core = nullptr;
        ControlPanelHost *host = nullptr;
        QWidget *centreOn = nullptr;
        // The buttons' windows; each shows its dialog without waiting for it.
        std::function<void()> showAdvanced;
        std::function<void()> showCaptureViewOptions;
        std::function<void()> showAudioSetup;
        std::function<void()> showChannelSetup;
        std::function<void()> showBroadcastingOptions;
    };

    explicit TForm13(QWidget *parent = nullptr);
    void attach(Wiring wiring);

    // Fills every control from the player's state (also after the capture and broadcast
    // options' OK, so an open panel shows their changes).
    void GatherInfo();
    // "Apply"; false when it stopped at a step that could not be made.
    bool Button3Click();
    void OkClick();
    void CancelClick();
    void HelpToggleClick();
    // The controls as the state they show.
    ControlPanelState controls() const;
    void showControls(const ControlPanelState &state);

    QTabWidget *PageControl1 = nullptr;
    QComboBox *VideoRenderer = nullptr;
    QCheckBox *AutoFullScreenStart = nullptr;
    QCheckBox *RememberMode = nullptr;
    QCheckBox *CompactMode = nullptr;
    QCheckBox *RememberWindowPosition = nullptr;
    QCheckBox *ShowLogo = nullptr;
    QCheckBox *FadeIn = nullptr;
    QComboBox *AspectRatio = nullptr;
    QComboBox *TimeSettings = nullptr;
    QCheckBox *OfferAutoResume = nullptr;
    QCheckBox *AutoResume = nullptr;
    QComboBox *AudioRenderer = nullptr;
    QCheckBox *ApplyDeinterlace = nullptr;
    QComboBox *CaptureCard = nullptr;
    QComboBox *Resolution = nullptr;
    QComboBox *Deinterlace = nullptr;
    QCheckBox *CompatibilityMode = nullptr;
    QPushButton *AdvancedButton = nullptr;
    QPushButton *VideoWindowButton = nullptr;
    QComboBox *AudioCard = nullptr;
    QPushButton *AudioOptionsButton = nullptr;
    QCheckBox *EnhancedAudioMode = nullptr;
    QPushButton *ChannelSetupButton = nullptr;
    QCheckBox *OsdChannelNames = nullptr;
    QComboBox *InputResolution = nullptr;
    QComboBox *OutputResolution = nullptr;
    QComboBox *Codec = nullptr;
    QCheckBox *UseDeinterlaceFilter = nullptr;
    QCheckBox *PreviewWhileBroadcast = nullptr;
    QCheckBox *SaveBroadcast = nullptr;
    QCheckBox *CallvoteMode = nullptr;
    QCheckBox *DenyRemoteChannel = nullptr;
    RelayBox *Relay = nullptr;
    QPushButton *BroadcastWindowButton = nullptr;
    QLabel *Label1 = nullptr; // "Information"
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *Button3 = nullptr; // "Apply"
    QPushButton *HelpButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void helpFor(QWidget *control, const QString &helpControl);
    void setHelpVisible(bool visible, int width);
    void Disponibilitate();

    Wiring m_wiring;
    QWidget *m_helpPane = nullptr;
    QHash<QObject *, QString> m_help;
};

// Wires the panel to the main window: its state, device menus and the buttons' dialogs, and
// Settings > "Control Panel".
void attachControlPanel(TForm13 *panel, TForm1 &window);

} // namespace zuv
