#include "tools/newversiondialog.h"

#include "platform/shell.h"
#include "tools/updatecheck.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcUpdate)

namespace zuv {

TForm11::TForm11(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TForm11"));
    setWindowTitle(QStringLiteral("ZUV Player - New Version Released!"));
    auto *layout = new QVBoxLayout(this);
    CurrentLabel = new QLabel(this);
    CurrentLabel->setObjectName(QStringLiteral("CurrentLabel"));
    LatestLabel = new QLabel(this);
    LatestLabel->setObjectName(QStringLiteral("LatestLabel"));
    CheckBox1 = new QCheckBox(
        QStringLiteral("Continue checking for updates next time I launch ZUV Player"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    layout->addWidget(CurrentLabel);
    layout->addWidget(LatestLabel);
    layout->addWidget(CheckBox1);
    auto *buttons = new QHBoxLayout;
    DownloadButton = new QPushButton(QStringLiteral("Download"), this);
    DownloadButton->setObjectName(QStringLiteral("DownloadButton"));
    ChangesButton = new QPushButton(QStringLiteral("Changes"), this);
    ChangesButton->setObjectName(QStringLiteral("ChangesButton"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(DownloadButton);
    buttons->addWidget(ChangesButton);
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    CurrentLabel->setText(QStringLiteral("Current Version: ") +
                          QLatin1String(kUpdateCurrentVersion));
    LatestLabel->setText(QStringLiteral("Latest Version: "));

    connect(DownloadButton, &QPushButton::clicked, this, [this] { DownloadClick(); });
    connect(ChangesButton, &QPushButton::clicked, this, [this] { ChangesClick(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    hide();
}

void TForm11::attach(Context context) {
    m_context = std::move(context);
}

void TForm11::showRelease(const QString &latest) {
    m_latest = latest;
    LatestLabel->setText(QStringLiteral("Latest Version: ") + latest);
    CheckBox1->setChecked(m_context.startupCheck && m_context.startupCheck());
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
    raise();
}

void TForm11::DownloadClick() {
    const QUrl url =
        releaseAddress(m_context.updateHost ? m_context.updateHost() : QString(), m_latest);
    if (m_context.shell && url.isValid() && !m_context.shell->openUrl(url))
        qCWarning(lcUpdate) << "cannot open" << url.toDisplayString();
}

void TForm11::ChangesClick() {
    const QUrl url = changesAddress(m_context.updateHost ? m_context.updateHost() : QString());
    if (m_context.shell && url.isValid() && !m_context.shell->openUrl(url))
        qCWarning(lcUpdate) << "cannot open" << url.toDisplayString();
}

void TForm11::CheckBox1Click() {
    if (m_context.setStartupCheck)
        m_context.setStartupCheck(CheckBox1->isChecked());
}

} // namespace zuv
