#include "tools/aboutbox.h"

#include "model/program.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zuv {

namespace {

QPixmap drawPicture() {
    QPixmap pixmap(96, 96);
    pixmap.fill(Qt::black);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setPixelSize(44);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0, 255, 0));
    p.drawText(pixmap.rect(), Qt::AlignCenter, u"ZUV"_s);
    return pixmap;
}

QLabel *lines(QWidget *parent, std::initializer_list<QString> texts) {
    QStringList joined;
    for (const QString &text : texts)
        joined.append(text);
    auto *label = new QLabel(joined.join(u'\n'), parent);
    label->setWordWrap(false);
    return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent) {
    setObjectName(u"TAboutBox"_s);
    setWindowTitle(u"About"_s);
    setWindowFlag(Qt::WindowStaysOnTopHint);

    auto *column = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    column->addLayout(top);
    auto *picture = new QLabel(this);
    picture->setObjectName(u"ProgramIcon"_s);
    picture->setPixmap(drawPicture());
    top->addWidget(picture, 0, Qt::AlignTop);

    auto *information = new QGroupBox(u"ZUV Player Information"_s, this);
    top->addWidget(information, 1);
    auto *infoColumn = new QVBoxLayout(information);
    Version = new QLabel(u"version "_s + QString::fromLatin1(kProgramVersion) + u" released on "_s +
                             QString::fromLatin1(kProgramDate),
                         information);
    Version->setObjectName(u"Version"_s);
    infoColumn->addWidget(Version);
    auto *developer = new QLabel(u"Developed by the ZUV Player team at Marlowen"_s, information);
    developer->setObjectName(u"developerLabel"_s);
    infoColumn->addWidget(developer);
    makerLabel = new QLabel(u"Marlowen"_s, information);
    makerLabel->setObjectName(u"makerLabel"_s);
    makerLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    infoColumn->addWidget(makerLabel);

    column->addWidget(lines(this, {u"You can use ZUV Player free of charge. However, please, "_s,
                                   u"acknowledge the time and effort put in by the developer and "
                                   u"consider"_s,
                                   u"making a donation:"_s}));
    donateButton = new QPushButton(u"Donate with e-gold"_s, this);
    donateButton->setObjectName(u"donateButton"_s);
    column->addWidget(donateButton, 0, Qt::AlignLeft);
    column->addWidget(lines(
        this, {u"If you have any questions, suggestions, thoughts please use the"_s,
               u"MarlowenDev forum. Your feedback is always welcomed and"_s, u"appreciated."_s}));

    auto *buttons = new QHBoxLayout;
    column->addLayout(buttons);
    const auto button = [this, buttons](const QString &name, const QString &caption) {
        auto *result = new QPushButton(caption, this);
        result->setObjectName(name);
        buttons->addWidget(result);
        return result;
    };
    productButton = button(u"productButton"_s, u"ZUV Player"_s);
    forumButton = button(u"forumButton"_s, u"Forum"_s);
    makerButton = button(u"makerButton"_s, u"Marlowen"_s);
    buttons->addStretch(1);
    okButton = button(u"okButton"_s, u"OK"_s);
    okButton->setDefault(true);

    connect(donateButton, &QPushButton::clicked, this,
            [this] { emit pageRequested(u"/services/donate.htm"_s); });
    connect(productButton, &QPushButton::clicked, this,
            [this] { emit pageRequested(u"/zuvplayer/index.htm"_s); });
    connect(forumButton, &QPushButton::clicked, this,
            [this] { emit pageRequested(u"/forum/index.php"_s); });
    connect(makerButton, &QPushButton::clicked, this, [this] { emit pageRequested(QString()); });
    connect(okButton, &QPushButton::clicked, this, &QDialog::hide);
    hide();
}

void TAboutBox::setMakerAddress(const QString &address) {
    makerLabel->setText(address.isEmpty() ? u"Marlowen"_s : u"Marlowen - "_s + address);
}

} // namespace zuv
