#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zuv {

class DialogService;

// The Playlist Editor: the playlist as plain lines of full paths, edited, sorted, reordered by
// dragging, saved to and loaded from .apl files. Nothing reaches the main playlist before OK.
class TForm16 : public QDialog {
    Q_OBJECT
public:
    // What the editor needs of the main window.
    struct Wiring {
        DialogService *dialogs = nullptr;
        QString programFolder;
        QString mediaFilter; // the main window's media open dialog filter
        std::function<QStringList()> mainPlaylist;
        // OK: the edited lines replace the main playlist.
        std::function<void(const QStringList &)> accept;
    };

    explicit TForm16(QWidget *parent = nullptr);
    void setWiring(Wiring wiring) { m_wiring = std::move(wiring); }

    QStringList lines() const;

    void FormShow();
    void ListBox1Click();
    void ListBox1MouseDown(int row);
    void ListBox1MouseUp(int row);
    void LabeledEdit1Change();
    void Button1Click();  // Add
    void Button4Click();  // Remove
    void Button8Click();  // Add New Entry
    void Button7Click();  // Sort
    void Button10Click(); // Clear
    void Button9Click();  // Browse
    void Button3Click();  // OK
    void Button5Click();  // Cancel
    void Button2Click();  // Save
    void Button6Click();  // Load

    QListWidget *ListBox1 = nullptr;
    QLabel *LabeledEdit1Label = nullptr;
    QLineEdit *LabeledEdit1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QPushButton *Button5 = nullptr;
    QPushButton *Button6 = nullptr;
    QPushButton *Button7 = nullptr;
    QPushButton *Button8 = nullptr;
    QPushButton *Button9 = nullptr;
    QPushButton *Button10 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setLines(const QStringList &lines);
    void resetEditing();

    Wiring m_wiring;
    bool EditingEntry = false;
    int EditIndex = -1;
    bool Dragging = false;
    int DragIndex = -1;
    QString DragText;
};

} // namespace zuv
