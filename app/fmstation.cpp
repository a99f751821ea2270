#include "app/fmstation.h"

#include "capture/fmradio.h"
#include "platform/dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zuv {

TForm12::TForm12(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(u"TForm12"_s);
    setWindowTitle(u"FM Station"_s);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(u"Edit1"_s);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(u"Edit2"_s);
    Button1 = new QPushButton(u"OK"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button2 = new QPushButton(u"Cancel"_s, this);
    Button2->setObjectName(u"Button2"_s);
    auto *form = new QFormLayout;
    form->addRow(u"Frequency:"_s, Edit1);
    form->addRow(u"Name:"_s, Edit2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setWindowModality(Qt::WindowModal);
    setWindowOpacity(0.0);
    connect(Button1, &QPushButton::clicked, this, &TForm12::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::close);
    hide();
}

void TForm12::attach(FmRadio &radio, DialogService &dialogs) {
    m_radio = &radio;
    m_dialogs = &dialogs;
}

void TForm12::Edit1Click() {
    if (!m_radio)
        return;
    setWindowOpacity(1.0);
    Edit1->clear();
    Edit2->clear();
    const int selected = m_radio->selected();
    if (selected >= 0) {
        const QString line = m_radio->stations().at(selected);
        Edit1->setText(stationFrequencyPart(line));
        Edit2->setText(stationNamePart(line));
    }
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    // Typing goes into the frequency, whichever button had the focus when the dialog last closed.
    Edit1->setFocus();
    Edit1->selectAll();
    open();
}

void TForm12::Button1Click() {
    const std::optional<QString> line = editedStationLine(Edit1->text(), Edit2->text());
    if (!line) {
        if (m_dialogs)
            m_dialogs->showMessage(u"Incorrect FM frequency"_s, DialogService::Icon::None, this);
        return;
    }
    if (m_radio)
        m_radio->acceptEditedLine(*line);
    close();
}

void TForm12::closeEvent(QCloseEvent *event) {
    setWindowOpacity(0.0);
    QDialog::closeEvent(event);
}

} // namespace zuv
