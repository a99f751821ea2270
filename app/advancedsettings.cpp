#include "app/advancedsettings.h"

#include "core/captureoptions.h"
#include "core/settings.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zuv {

TForm15::TForm15(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(u"TForm15"_s);
    setWindowTitle(u"Advanced Settings"_s);

    GroupBox1 = new QGroupBox(u"Specify FPS"_s, this);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(u"Edit1"_s);
    (new QVBoxLayout(GroupBox1))->addWidget(Edit1);

    GroupBox2 = new QGroupBox(u"Color Compression"_s, this);
    ComboBox2 = new QComboBox(GroupBox2);
    ComboBox2->setObjectName(u"ComboBox2"_s);
    ComboBox2->addItems(colourCompressionCaptions());
    (new QVBoxLayout(GroupBox2))->addWidget(ComboBox2);

    GroupBox3 = new QGroupBox(u"Compatibility"_s, this);
    CheckBox1 = new QCheckBox(u"use capture pin instead of preview"_s, GroupBox3);
    CheckBox1->setObjectName(u"CheckBox1"_s);
    (new QVBoxLayout(GroupBox3))->addWidget(CheckBox1);

    Button1 = new QPushButton(u"OK"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"Cancel"_s, this);
    Button2->setObjectName(u"Button2"_s);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addWidget(GroupBox3);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TForm15::ComboBox2Change);
    connect(Button1, &QPushButton::clicked, this, &TForm15::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm15::Button2Click);
    hide();
}

void TForm15::FormCreate(Settings &settings, DialogService &dialogs) {
    m_settings = &settings;
    m_dialogs = &dialogs;
    m_filling = true;
    Edit1->setText(QString::number(settings.captureFps));
    // A stored index outside the list shows no selection and keeps the device's own subtype.
    ComboBox2->setCurrentIndex(settings.colourCompression >= 0 &&
                                       settings.colourCompression < ComboBox2->count()
                                   ? settings.colourCompression
                                   : -1);
    CheckBox1->setChecked(settings.useCapturePin);
    m_filling = false;
}

QString TForm15::frameRateText() const {
    return Edit1->text();
}

void TForm15::ComboBox2Change(int index) {
    if (m_filling || !m_settings || index < 0)
        return;
    m_settings->colourCompression = index;
}

void TForm15::Button1Click() {
    if (!m_settings)
        return;
    if (const std::optional<QString> error =
            acceptAdvancedSettings(Edit1->text(), CheckBox1->isChecked(), *m_settings)) {
        const bool number = parseFrameRate(Edit1->text()).fps.has_value();
        if (m_dialogs)
            m_dialogs->showMessage(
                *error, number ? DialogService::Icon::Information : DialogService::Icon::Error,
                this);
        return;
    }
    hide();
}

void TForm15::Button2Click() {
    hide();
}

void TForm15::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (QWidget *owner = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->window()->geometry().center());
        move(frame.topLeft());
    }
}

} // namespace zuv
