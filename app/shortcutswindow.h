#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

namespace zuv {

// The list of keyboard shortcuts: a fixed English text, shown above the other windows without
// taking the focus; only its "OK" button closes it.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);

    static const QStringList &shortcutLines();
    // Shows it centred on its owner, on top, leaving the focus where it is.
    void showOnTop();

    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *OkButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace zuv
