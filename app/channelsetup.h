#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QStatusBar;
class QTabWidget;

namespace zuv {

class ChannelUnit;
class DialogService;
class LanguageTexts;
struct ImageLevels;

// Channel Setup: the channel list with its names and frequencies, the scan and the manual
// tuning, and the per-channel settings. The list and the tuning live in the channel unit.
class TForm9 : public QDialog {
    Q_OBJECT
public:
    explicit TForm9(QWidget *parent = nullptr);

    // What the dialog reads and drives in the main window.
    struct Hooks {
        ChannelUnit *channels = nullptr;
        DialogService *dialogs = nullptr;
        const LanguageTexts *texts = nullptr;
        std::function<bool()> graphActive;
        std::function<bool()> captureMode;
        // The main channel list's selection; -1 when none.
        std::function<int()> mainSelection;
        // The mixer volume slider's range and position, and setting it.
        std::function<void(int *minimum, int *maximum, int *value)> mixerSlider;
        std::function<void(int)> setMixerVolume;
        // The image settings bars: ranges, tick frequencies and positions, in the order
        // brightness, contrast, hue, saturation; and setting one.
        struct Bar {
            int minimum = 0, maximum = 0, tick = 0, value = 0;
        };
        std::function<void(Bar bars[4])> imageBars;
        std::function<void(int bar, int value)> setImageBar;
        // Lets the image settings window enable its bars for what the video window controls.
        std::function<void()> checkColorControls;
        std::function<qint32()> getFormatTv;
        std::function<void(qint32)> putFormatTv;
        std::function<void()> videoSettings;
        std::function<void()> exportChannels;
        std::function<void()> importChannels;
    };
    void setHooks(Hooks hooks);

    void ListBox1Click();
    void Button1Click();  // Add / Change
    void Button4Click();  // Remove
    void Button5Click();  // Clear List
    void Button7Click();  // Add New Channel
    void Button6Click();  // Scan
    void Button12Click(); // Save Settings
    void Button11Click(); // Save To All: asks, and saves on Yes
    void Button2Click();  // OK
    void Button3Click();  // Cancel
    // Esc and the close button cancel.
    void reject() override;
    bool editMode() const { return m_editMode; }

    QListWidget *ListBox1 = nullptr;
    QLineEdit *NameEdit = nullptr;
    QLineEdit *FrequencyEdit = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button4 = nullptr;
    QPushButton *Button5 = nullptr;
    QPushButton *Button7 = nullptr;
    QPushButton *Button8 = nullptr;
    QPushButton *Button9 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QPushButton *Button6 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QSlider *TrackBar1 = nullptr;
    QSpinBox *UpDown1 = nullptr;
    QSlider *TrackBar2 = nullptr;
    QSlider *TrackBar3 = nullptr;
    QSlider *TrackBar4 = nullptr;
    QSlider *TrackBar5 = nullptr;
    QSlider *TrackBar6 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QPushButton *Button10 = nullptr;
    QPushButton *Button11 = nullptr;
    QPushButton *Button12 = nullptr;
    QStatusBar *StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void wireUnit();
    void refreshList();
    void applyCaptions();
    void leaveEditMode();
    void saveToAll();
    void frequencyEdited(const QString &text);
    bool numberOf(const QString &text, int *number);

    Hooks m_hooks;
    QList<QLabel *> m_labels;
    bool m_editMode = false;
    int m_editIndex = -1;
    bool m_nameFilled = false;
    bool m_frequencyFilled = false;
    bool m_dragging = false;
    int m_dragIndex = -1;
    QString m_dragText;
    bool m_refreshing = false;
};

} // namespace zuv
