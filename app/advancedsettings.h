#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace zuv {

class DialogService;
struct Settings;

// Advanced Settings: the frame rate, colour compression and capture pin of TV mode. Created once
// after the settings are read; the frame rate is taken over by the Capture View Options OK.
class TForm15 : public QDialog {
    Q_OBJECT
public:
    explicit TForm15(QWidget *parent = nullptr);

    // Fills the controls from the settings, which the list and OK then change.
    void FormCreate(Settings &settings, DialogService &dialogs);
    QString frameRateText() const;

    QGroupBox *GroupBox1 = nullptr; // "Specify FPS"
    QLineEdit *Edit1 = nullptr;
    QGroupBox *GroupBox2 = nullptr; // "Color Compression"
    QComboBox *ComboBox2 = nullptr;
    QGroupBox *GroupBox3 = nullptr; // "Compatibility"
    QCheckBox *CheckBox1 = nullptr; // "use capture pin instead of preview"
    QPushButton *Button1 = nullptr; // OK
    QPushButton *Button2 = nullptr; // Cancel

    void ComboBox2Change(int index);
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Settings *m_settings = nullptr;
    DialogService *m_dialogs = nullptr;
    bool m_filling = false;
};

} // namespace zuv
