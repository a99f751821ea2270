#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace zuv {

// Auto Resume: asked, not modal and above other windows, when a file with a stored position is
// opened. The radio choice stays between showings.
class TForm10 : public QDialog {
    Q_OBJECT
public:
    explicit TForm10(QWidget *parent = nullptr);

    // Creation: the first check box follows "Offer Auto Resume".
    void FormCreate(bool offerAutoResume);
    // Each showing: the first check box follows "Offer Auto Resume" again.
    void FormShow(bool offerAutoResume);
    // Shows the question and returns at once; `done` follows once: true after OK, false when the
    // question was closed without it or asked again meanwhile.
    void ask(bool offerAutoResume, std::function<void(bool answered)> done);
    void Button1Click();

    bool resumeChosen() const;

    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RadioButton1 = nullptr; // "Resume playback from last position"
    QRadioButton *RadioButton2 = nullptr; // "Start playback from the beginning"
    QCheckBox *CheckBox1 = nullptr;       // "Offer to resume playback in the future"
    QCheckBox *CheckBox2 = nullptr;       // "Automatically resume in the future"
    QPushButton *Button1 = nullptr;

signals:
    // OK: "Offer Auto Resume" and "Auto Resume" take these states.
    void answered(bool offerAutoResume, bool autoResume);

protected:
    void done(int result) override;

private:
    void settle(bool answered);

    std::function<void(bool)> m_pending;
};

} // namespace zuv
