#include "tools/movietitledialog.h"

#include "platform/dialogs.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zuv {

TForm20::TForm20(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TForm20"));
    // The caption names the movie database's domain.
    setWindowTitle(QStringLiteral("IMDb.com"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Select The Correct Name:"), this);
    auto *groupLayout = new QVBoxLayout(group);
    ListBox1 = new QListWidget(group);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    groupLayout->addWidget(ListBox1);
    ListBox2 = new QListWidget(this);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    ListBox2->hide();
    layout->addWidget(group);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(360, 300);

    connect(ok, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(ListBox1, &QListWidget::currentRowChanged, this,
            [this](int row) { ListBox2->setCurrentRow(row); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { Button1Click(); });
    hide();
}

void TForm20::attach(DialogService *dialogs, std::function<bool()> automatic) {
    m_dialogs = dialogs;
    m_automatic = std::move(automatic);
}

void TForm20::setEntries(const QList<HtmlPage::Link> &entries) {
    ListBox1->clear();
    ListBox2->clear();
    for (const HtmlPage::Link &entry : entries) {
        ListBox1->addItem(entry.text);
        ListBox2->addItem(QString::fromLatin1(entry.url.toEncoded()));
    }
}

int TForm20::entryCount() const {
    return ListBox1->count();
}

void TForm20::selectFirst() {
    select(0);
}

void TForm20::select(int index) {
    if (index >= 0 && index < ListBox1->count())
        ListBox1->setCurrentRow(index);
}

void TForm20::showWithoutFocus() {
    setModal(false);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    show();
}

void TForm20::showModal() {
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    open();
}

void TForm20::Button1Click() {
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= ListBox2->count()) {
        const bool automatic = m_automatic && m_automatic();
        if (!automatic && m_dialogs)
            m_dialogs->showMessage(QStringLiteral("No entry selected..."),
                                   DialogService::Icon::None, this);
        return;
    }
    const QString title = ListBox1->item(row)->text();
    const QUrl url = QUrl::fromEncoded(ListBox2->item(row)->text().toLatin1());
    done(QDialog::Accepted);
    emit entryChosen(title, url);
}

void TForm20::Button2Click() {
    reject();
}

} // namespace zuv
