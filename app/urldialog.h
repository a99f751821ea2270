#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zuv {

// Open From URL: the address of a stream to play, and whether to start the chat client too.
// Not modal; it only gathers the address and hands it to the main window.
class TForm4 : public QDialog {
    Q_OBJECT
public:
    // What OK and showing need from the main window.
    struct Hooks {
        std::function<QString()> lastUrl;
        std::function<void(const QString &)> playUrl;
        std::function<void(const QString &)> launchRemoteChat;
        // Puts the active language's texts on the dialog (after FormShow set the English ones).
        std::function<void(QWidget *)> applyLanguage;
    };

    static const QString kDefaultUrl;
    static const QString kExampleUrl;

    explicit TForm4(QWidget *parent = nullptr);
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    QLineEdit *Edit1 = nullptr;
    QGroupBox *GroupBox1 = nullptr; // "Example"
    QLabel *Label1 = nullptr;       // the example address
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *Button1 = nullptr; // OK
    QPushButton *Button2 = nullptr; // Cancel

    void FormShow();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Hooks m_hooks;
};

} // namespace zuv
