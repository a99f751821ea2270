#include "playback/playlisteditor.h"

#include "platform/textfile.h"

#include "platform/dialogs.h"
#include "playback/playlist.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

namespace zuv {

namespace {

const QString kAplFilter = QStringLiteral("ZUV Player Playlist Files (*.apl)|*.apl");

} // namespace

TForm16::TForm16(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TForm16"));
    setWindowTitle(QStringLiteral("ZUV Player Playlist Editor"));
    setModal(true);
    auto *layout = new QGridLayout(this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->viewport()->installEventFilter(this);
    layout->addWidget(ListBox1, 0, 0, 1, 5);
    LabeledEdit1Label = new QLabel(QStringLiteral("Filename"), this);
    LabeledEdit1 = new QLineEdit(this);
    LabeledEdit1->setObjectName(QStringLiteral("LabeledEdit1"));
    LabeledEdit1Label->setBuddy(LabeledEdit1);
    layout->addWidget(LabeledEdit1Label, 1, 0);
    layout->addWidget(LabeledEdit1, 1, 1, 1, 4);

    const auto button = [this](QPushButton *&slot, const char *name, const char *caption,
                               void (TForm16::*handler)()) {
        slot = new QPushButton(QString::fromLatin1(caption), this);
        slot->setObjectName(QString::fromLatin1(name));
        connect(slot, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    button(Button1, "Button1", "Add", &TForm16::Button1Click);
    button(Button4, "Button4", "Remove", &TForm16::Button4Click);
    button(Button8, "Button8", "Add New Entry", &TForm16::Button8Click);
    button(Button7, "Button7", "Sort", &TForm16::Button7Click);
    button(Button10, "Button10", "Clear", &TForm16::Button10Click);
    button(Button9, "Button9", "Browse", &TForm16::Button9Click);
    button(Button2, "Button2", "Save", &TForm16::Button2Click);
    button(Button6, "Button6", "Load", &TForm16::Button6Click);
    button(Button3, "Button3", "OK", &TForm16::Button3Click);
    button(Button5, "Button5", "Cancel", &TForm16::Button5Click);
    const QList<QPushButton *> row1{Button1, Button4, Button8, Button7, Button10};
    const QList<QPushButton *> row2{Button9, Button2, Button6, Button3, Button5};
    for (int i = 0; i < 5; ++i) {
        layout->addWidget(row1[i], 2, i);
        layout->addWidget(row2[i], 3, i);
    }
    Button1->setEnabled(false);
    Button4->setEnabled(false);
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
    connect(LabeledEdit1, &QLineEdit::textChanged, this, [this] { LabeledEdit1Change(); });
    hide();
}

QStringList TForm16::lines() const {
    QStringList result;
    for (int i = 0; i < ListBox1->count(); ++i)
        result.append(ListBox1->item(i)->text());
    return result;
}

void TForm16::setLines(const QStringList &lines) {
    ListBox1->clear();
    ListBox1->addItems(lines);
}

void TForm16::resetEditing() {
    LabeledEdit1->clear();
    EditingEntry = false;
    Button4->setEnabled(false);
    Button1->setEnabled(false);
}

void TForm16::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (parentWidget()) // centred on the main window
        move(parentWidget()->geometry().center() - rect().center());
}

void TForm16::FormShow() {
    setLines(m_wiring.mainPlaylist ? m_wiring.mainPlaylist() : QStringList());
}

bool TForm16::eventFilter(QObject *watched, QEvent *event) {
    if (watched == ListBox1->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                            event->type() == QEvent::MouseButtonRelease)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = ListBox1->indexAt(mouse->position().toPoint());
        const int row = index.isValid() ? index.row() : -1;
        if (event->type() == QEvent::MouseButtonPress)
            ListBox1MouseDown(row);
        else
            ListBox1MouseUp(row);
    }
    return QDialog::eventFilter(watched, event);
}

void TForm16::ListBox1Click() {
    QListWidgetItem *item = ListBox1->currentItem();
    if (!item || item->text().isEmpty())
        return;
    LabeledEdit1->setText(item->text());
    EditingEntry = true;
    EditIndex = ListBox1->currentRow();
    Button4->setEnabled(true);
}

void TForm16::ListBox1MouseDown(int row) {
    if (row < 0 || row >= ListBox1->count())
        return;
    DragIndex = row;
    DragText = ListBox1->item(row)->text();
    Dragging = true;
}

void TForm16::ListBox1MouseUp(int row) {
    const bool wasDragging = Dragging;
    Dragging = false;
    if (!wasDragging || row < 0 || row == DragIndex)
        return;
    QStringList current = lines();
    if (!moveLine(current, DragIndex, row))
        return;
    setLines(current);
    ListBox1->setCurrentRow(row);
}

void TForm16::LabeledEdit1Change() {
    Button1->setEnabled(!LabeledEdit1->text().isEmpty());
}

void TForm16::Button1Click() {
    if (LabeledEdit1->text().isEmpty()) {
        if (m_wiring.dialogs)
            m_wiring.dialogs->showMessage(QStringLiteral("Please select a file..."));
        return;
    }
    if (EditingEntry && EditIndex >= 0 && EditIndex < ListBox1->count()) {
        ListBox1->setCurrentRow(EditIndex);
        ListBox1->item(EditIndex)->setText(LabeledEdit1->text());
    } else {
        ListBox1->addItem(LabeledEdit1->text());
    }
    resetEditing();
}

void TForm16::Button4Click() {
    if (!EditingEntry)
        return;
    LabeledEdit1->clear();
    EditingEntry = false;
    delete ListBox1->takeItem(EditIndex);
    Button4->setEnabled(false);
}

void TForm16::Button8Click() {
    ListBox1->addItem(QStringLiteral("Filename"));
}

void TForm16::Button7Click() {
    QStringList sorted = lines();
    sortPlaylistLines(sorted);
    setLines(sorted);
}

void TForm16::Button10Click() {
    ListBox1->clear();
}

void TForm16::Button9Click() {
    if (!m_wiring.dialogs)
        return;
    FileDialogOptions options;
    options.title = QStringLiteral("Open Video File");
    options.filter = m_wiring.mediaFilter;
    m_wiring.dialogs->openFileNames(
        this, options, [this, guard = QPointer<TForm16>(this)](const QStringList &files) {
            if (!guard)
                return;
            ListBox1->addItems(dialogOrder(files));
            resetEditing();
        });
}

void TForm16::Button3Click() {
    const QStringList edited = lines();
    accept();
    if (m_wiring.accept)
        m_wiring.accept(edited);
}

void TForm16::Button5Click() {
    reject();
}

void TForm16::Button2Click() {
    if (!m_wiring.dialogs)
        return;
    FileDialogOptions options;
    options.title = QStringLiteral("Save Playlist");
    options.filter = kAplFilter;
    options.initialFolder = m_wiring.programFolder;
    options.forSaving = true;
    m_wiring.dialogs->openFileName(
        this, options, [this, guard = QPointer<TForm16>(this)](const QString &chosen) {
            if (!guard || chosen.isEmpty())
                return;
            QString error;
            if (!apl::write(chosen + QStringLiteral(".apl"), lines(), &error))
                m_wiring.dialogs->showMessage(textFileRefusedMessage(chosen, error),
                                              DialogService::Icon::Error, this);
        });
}

void TForm16::Button6Click() {
    if (!m_wiring.dialogs)
        return;
    FileDialogOptions options;
    options.title = QStringLiteral("Load Playlist");
    options.filter = kAplFilter;
    options.initialFolder = m_wiring.programFolder;
    m_wiring.dialogs->openFileName(
        this, options, [this, guard = QPointer<TForm16>(this)](const QString &chosen) {
            if (!guard || chosen.isEmpty())
                return;
            QStringList loaded;
            QString error;
            const bool ok = apl::read(chosen, &loaded, &error);
            ListBox1->addItems(loaded);
            if (!ok)
                m_wiring.dialogs->showMessage(error, DialogService::Icon::Error, this);
        });
}

} // namespace zuv
