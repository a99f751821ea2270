#include "app/urldialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace zuv {

const QString TForm4::kDefaultUrl = QStringLiteral("mms://localhost:2032");
const QString TForm4::kExampleUrl = QStringLiteral("mms://192.168.0.10:2032");

TForm4::TForm4(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("ZUV Player Open From URL"));
    setModal(false);

    Edit1 = new QLineEdit(kDefaultUrl, this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(320);
    Edit1->setAccessibleName(QStringLiteral("URL"));
    Edit1->setAccessibleDescription(QStringLiteral("The address of the stream to open"));

    GroupBox1 = new QGroupBox(QStringLiteral("Example"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Label1 = new QLabel(kExampleUrl, GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *exampleLayout = new QVBoxLayout(GroupBox1);
    exampleLayout->addWidget(Label1);

    CheckBox1 = new QCheckBox(
        QStringLiteral("Launch ZUV Remote Chat as well (must be placed in the same folder)"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Edit1);
    layout->addWidget(GroupBox1);
    layout->addWidget(CheckBox1);
    layout->addLayout(buttons);
    hide();
}

void TForm4::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm4::FormShow() {
    setWindowTitle(QStringLiteral("ZUV Player Open From URL"));
    GroupBox1->setTitle(QStringLiteral("Example"));
    CheckBox1->setText(
        QStringLiteral("Launch ZUV Remote Chat as well (must be placed in the same folder)"));
    if (m_hooks.applyLanguage)
        m_hooks.applyLanguage(this);
    const QString last = m_hooks.lastUrl ? m_hooks.lastUrl() : QString();
    if (!last.isEmpty())
        Edit1->setText(last);
    if (parentWidget()) {
        QRect frame = geometry();
        frame.moveCenter(parentWidget()->window()->geometry().center());
        move(frame.topLeft());
    }
}

void TForm4::Button1Click() {
    hide();
    const QString address = Edit1->text();
    if (m_hooks.playUrl)
        m_hooks.playUrl(address);
    if (CheckBox1->isChecked() && m_hooks.launchRemoteChat)
        m_hooks.launchRemoteChat(address);
}

void TForm4::Button2Click() {
    hide();
}

} // namespace zuv
