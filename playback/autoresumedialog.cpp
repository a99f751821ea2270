#include "playback/autoresumedialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

namespace zuv {

TForm10::TForm10(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TForm10"));
    setWindowTitle(QStringLiteral("ZUV Player Auto Resume Playback"));
    // Shown over whatever the user is doing, without taking the keyboard from it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setModal(false);

    auto *layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("What do you want to do?"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *choices = new QVBoxLayout(GroupBox1);
    RadioButton1 =
        new QRadioButton(QStringLiteral("Resume playback from last position"), GroupBox1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("Start playback from the beginning"), GroupBox1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    choices->addWidget(RadioButton1);
    choices->addWidget(RadioButton2);
    layout->addWidget(GroupBox1);
    CheckBox1 = new QCheckBox(QStringLiteral("Offer to resume playback in the future"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("Automatically resume in the future"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    layout->addWidget(CheckBox1);
    layout->addWidget(CheckBox2);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    layout->addWidget(Button1, 0, Qt::AlignRight);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    hide();
}

void TForm10::FormCreate(bool offerAutoResume) {
    CheckBox1->setChecked(offerAutoResume);
}

void TForm10::FormShow(bool offerAutoResume) {
    CheckBox1->setChecked(offerAutoResume);
    show();
    raise();
}

void TForm10::ask(bool offerAutoResume, std::function<void(bool)> done) {
    settle(false);
    m_pending = std::move(done);
    FormShow(offerAutoResume);
}

void TForm10::Button1Click() {
    hide();
    emit answered(CheckBox1->isChecked(), CheckBox2->isChecked());
    settle(true);
}

// Closing the window (or Escape) ends the question unanswered.
void TForm10::done(int result) {
    QDialog::done(result);
    settle(false);
}

void TForm10::settle(bool answered) {
    if (auto pending = std::exchange(m_pending, {}))
        pending(answered);
}

bool TForm10::resumeChosen() const {
    return RadioButton1->isChecked();
}

} // namespace zuv
