#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zuv {

class DialogService;
class FmRadio;

// "FM Station": edits the selected station line as a frequency and a name. Kept transparent
// while it is not opened by "Edit".
class TForm12 : public QDialog {
    Q_OBJECT
public:
    explicit TForm12(QWidget *parent = nullptr);
    void attach(FmRadio &radio, DialogService &dialogs);

    // "Edit": opaque, filled from the selected line, shown without waiting.
    void Edit1Click();
    void Button1Click();

    QLineEdit *Edit1 = nullptr; // frequency
    QLineEdit *Edit2 = nullptr; // name
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    FmRadio *m_radio = nullptr;
    DialogService *m_dialogs = nullptr;
};

} // namespace zuv
