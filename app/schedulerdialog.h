#pragma once

#include <QDialog>
#include <QPointer>

#include <array>

class QButtonGroup;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace zuv {

class DialogService;
class LanguageTexts;
class Scheduler;

// The Scheduler dialog: the task list of the scheduler unit, and the editing group that adds a
// task or changes the selected one. The list is saved by "Close" (and whenever a task fires),
// not by the window's close box.
class TForm17 : public QDialog {
    Q_OBJECT
public:
    struct Wiring {
        Scheduler *scheduler = nullptr;
        DialogService *dialogs = nullptr;
        QWidget *fileDialogOwner = nullptr;
        QString mediaFilter; // the main window's media open dialog
        const LanguageTexts *texts = nullptr;
    };

    explicit TForm17(QWidget *parent = nullptr);

    // Creation: the stored tasks are listed.
    void FormCreate(Wiring wiring);
    // Showing: both pickers to now, captions from the language.
    void FormShow();
    void Button1Click(); // "Add"
    void Button2Click(); // "Remove"
    void ListBox1Click();
    void Button3Click(); // "Add / Modify"
    void Button4Click(); // "Cancel"
    void Button5Click(); // "Close"

    // The chosen kind; -1 for none.
    int kind() const;
    void setKind(int kind);
    // The date and time both pickers carry.
    QDateTime pickedDateTime() const;
    void setPickedDateTime(const QDateTime &when);

    QLabel *Label1 = nullptr; // "Scheduled Tasks:"
    QListWidget *ListBox1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QGroupBox *GroupBox1 = nullptr; // "Add / Edit Tasks"
    QLabel *Label2 = nullptr;       // "Select date and time"
    QDateTimeEdit *DateTimePicker1 = nullptr;
    QDateTimeEdit *DateTimePicker2 = nullptr;
    QGroupBox *RadioGroup1 = nullptr; // "What do you want to do?"
    std::array<QRadioButton *, 8> kindButtons{};
    QPushButton *Button3 = nullptr; // "Add" or "Modify"
    QPushButton *Button4 = nullptr; // "Cancel"
    QPushButton *Button5 = nullptr; // "Close"

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void applyLanguage();
    void commit(const QString &file);
    int selectedRow() const;

    Wiring m_wiring;
    QButtonGroup *m_kinds = nullptr;
    // A key is moving the list's selection: the task it lands on is taken as if clicked.
    bool m_keySelecting = false;
    // "Add / Modify" changes the selected task rather than adding one.
    bool m_modifying = false;
};

} // namespace zuv
