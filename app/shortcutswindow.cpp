#include "app/shortcutswindow.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zuv {

const QStringList &TForm2::shortcutLines() {
    static const QStringList lines{
        u"These are the ZUV Player keyboard shortcuts:"_s,
        QString(),
        u"Global Shortcuts (they will work regardless if ZUV Player is focused):"_s,
        QString(),
        u"CTRL+F1 - Open File Dialog"_s,
        u"CTRL+F2 - Play"_s,
        u"CTRL+F3 - Pause"_s,
        u"CTRL+F4 - Stop"_s,
        u"CTRL+F5 - TV Mode"_s,
        u"SHIFT+CTRL+F5 - Broadcast TV"_s,
        u"CTRL+F6 - FM Mode"_s,
        u"SHIFT+CTRL+F6 - Broadcast FM"_s,
        u"CTRL+F7 - Full Screen"_s,
        u"CTRL+F8 - Toggle Desktop Playback"_s,
        u"CTRL+F9 - Increase Brightness"_s,
        u"CTRL+F10 - Decrease Brightness"_s,
        u"CTRL+SHIFT+F9 - Reset Color"_s,
        u"CTRL+\\ - Toggle Mute Sound"_s,
        u"CTRL+< - Step Backward / Channel Down"_s,
        u"CTRL+> - Step Forward / Channel Up"_s,
        u"ESC - Exit Full Screen"_s,
        u"ALT+ENTER - Full Screen"_s,
        QString(),
        u"Normal Shortcuts (they will work only if ZUV Player has focus):"_s,
        QString(),
        u"0.. 9 - Change to channel number"_s,
        u"Space - Pause / Unpause"_s,
        u"Q - Show Subtitle"_s,
        u"W - Hide Subtitle"_s,
        u"E - Increase Brightness"_s,
        u"R - Decrease Brightness"_s,
        u"T - TV Mode"_s,
        u"Y - Broadcast TV"_s,
        u"I - Toggle Stay On Top"_s,
        u"A - Slow Playback Rate"_s,
        u"S - Normal Playback Rate"_s,
        u"D - Fast Playback Rate"_s,
        u"F - FM Mode"_s,
        u"G - Broadcast FM"_s,
        u"H - Desktop Mode"_s,
        u"J - Small Window"_s,
        u"K - Auto Shut Down"_s,
        u"L - Recall Channel"_s,
        u"Z - Previous Track"_s,
        u"X - Play"_s,
        u"C - Pause"_s,
        u"V - Stop"_s,
        u"B - Next Track"_s,
        u"N - Show Timeline"_s,
        u"M - Compact Mode"_s,
        u"CTRL+O - Open File"_s,
        u"CTRL+U - Open Location"_s,
        u"CTRL+P - File Properties"_s,
        u"ALT+P - OSD File Properties"_s,
        u"CTRL+B - Hide / Show Border in Small Window Mode"_s,
        u"+ Num - Increase Volume"_s,
        u"- Num - Decrease Volume"_s,
        u"* Num - Increase Zoom"_s,
        u"/ Num - Decrease Zoom"_s,
        u"Left Arrow - Step Backward / Channel Down"_s,
        u"Right Arrow - Step Forward / Channel Up"_s,
    };
    return lines;
}

TForm2::TForm2(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(u"TForm2"_s);
    setWindowTitle(u"ZUV Player Shortcuts"_s);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setPlainText(shortcutLines().join(QLatin1Char('\n')));
    layout->addWidget(Memo1);
    OkButton = new QPushButton(u"OK"_s, this);
    OkButton->setObjectName(u"OkButton"_s);
    layout->addWidget(OkButton, 0, Qt::AlignHCenter);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::hide);
    setFixedSize(480, 460);
    hide();
}

void TForm2::showOnTop() {
    if (QWidget *owner = parentWidget()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(owner->frameGeometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
}

void TForm2::keyPressEvent(QKeyEvent *event) {
    // Esc would close a dialog; only OK does here.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace zuv
