#include "app/schedulerdialog.h"

#include "platform/dialogs.h"
#include "schedule/scheduler.h"
#include "tools/languagepack.h"

#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace zuv {

using namespace Qt::StringLiterals;

namespace {

// A picker shows the locale's time without the zone, which it could not edit.
QString pickerTimeFormat(const QLocale &locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(u't');
    return format.trimmed();
}

template <typename Widget> Widget *named(Widget *widget, const QString &name) {
    widget->setObjectName(name);
    return widget;
}

} // namespace

TForm17::TForm17(QWidget *parent) : QDialog(parent) {
    setObjectName(u"TForm17"_s);
    setWindowTitle(u"ZUV Player Scheduler"_s);
    setModal(false);
    buildControls();
    hide();
}

void TForm17::buildControls() {
    auto *layout = new QVBoxLayout(this);
    Label1 = named(new QLabel(u"Scheduled Tasks:"_s, this), u"Label1"_s);
    layout->addWidget(Label1);
    ListBox1 = named(new QListWidget(this), u"ListBox1"_s);
    layout->addWidget(ListBox1);
    auto *listButtons = new QHBoxLayout;
    Button1 = named(new QPushButton(u"Add"_s, this), u"Button1"_s);
    Button2 = named(new QPushButton(u"Remove"_s, this), u"Button2"_s);
    listButtons->addWidget(Button1);
    listButtons->addWidget(Button2);
    listButtons->addStretch();
    layout->addLayout(listButtons);

    GroupBox1 = named(new QGroupBox(u"Add / Edit Tasks"_s, this), u"GroupBox1"_s);
    auto *editing = new QGridLayout(GroupBox1);
    Label2 = named(new QLabel(u"Select date and time"_s, GroupBox1), u"Label2"_s);
    editing->addWidget(Label2, 0, 0, 1, 2);
    DateTimePicker1 = named(new QDateTimeEdit(GroupBox1), u"DateTimePicker1"_s);
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker2 = named(new QDateTimeEdit(GroupBox1), u"DateTimePicker2"_s);
    editing->addWidget(DateTimePicker1, 1, 0);
    editing->addWidget(DateTimePicker2, 1, 1);
    RadioGroup1 = named(new QGroupBox(u"What do you want to do?"_s, GroupBox1), u"RadioGroup1"_s);
    auto *kinds = new QGridLayout(RadioGroup1);
    m_kinds = new QButtonGroup(this);
    for (int kind = 0; kind < Scheduler::kKindCount; ++kind) {
        kindButtons[kind] = named(new QRadioButton(Scheduler::kindCaption(kind), RadioGroup1),
                                  u"RadioButton%1"_s.arg(kind + 1));
        m_kinds->addButton(kindButtons[kind], kind);
        kinds->addWidget(kindButtons[kind], kind % 4, kind / 4);
    }
    editing->addWidget(RadioGroup1, 2, 0, 1, 2);
    Button3 = named(new QPushButton(u"Add"_s, GroupBox1), u"Button3"_s);
    Button4 = named(new QPushButton(u"Cancel"_s, GroupBox1), u"Button4"_s);
    editing->addWidget(Button3, 3, 0);
    editing->addWidget(Button4, 3, 1);
    GroupBox1->setEnabled(false);
    layout->addWidget(GroupBox1);

    Button5 = named(new QPushButton(u"Close"_s, this), u"Button5"_s);
    layout->addWidget(Button5, 0, Qt::AlignRight);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
    ListBox1->installEventFilter(this);
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_keySelecting && row >= 0)
            ListBox1Click();
    });
    // Each picker carries the full date and time; changing one sets the other.
    connect(DateTimePicker1, &QDateTimeEdit::dateTimeChanged, DateTimePicker2,
            [this](const QDateTime &when) {
                if (DateTimePicker2->dateTime() != when)
                    DateTimePicker2->setDateTime(when);
            });
    connect(DateTimePicker2, &QDateTimeEdit::dateTimeChanged, DateTimePicker1,
            [this](const QDateTime &when) {
                if (DateTimePicker1->dateTime() != when)
                    DateTimePicker1->setDateTime(when);
            });
}

void TForm17::FormCreate(Wiring wiring) {
    m_wiring = std::move(wiring);
    Scheduler *scheduler = m_wiring.scheduler;
    if (!scheduler)
        return;
    DateTimePicker1->setDisplayFormat(scheduler->locale().dateFormat(QLocale::ShortFormat));
    DateTimePicker2->setDisplayFormat(pickerTimeFormat(scheduler->locale()));
    // The list box mirrors the scheduler's list, edit by edit, so a selection survives a task
    // firing elsewhere in the list.
    connect(scheduler, &Scheduler::taskAdded, ListBox1,
            [this](const QString &task) { ListBox1->addItem(task); });
    connect(scheduler, &Scheduler::taskReplaced, ListBox1, [this](int index, const QString &task) {
        if (QListWidgetItem *item = ListBox1->item(index))
            item->setText(task);
    });
    connect(scheduler, &Scheduler::taskRemoved, ListBox1,
            [this](int index) { delete ListBox1->takeItem(index); });
    ListBox1->clear();
    for (const QString &task : scheduler->tasks())
        ListBox1->addItem(task);
    scheduler->load();
}

void TForm17::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    FormShow();
}

void TForm17::FormShow() {
    applyLanguage();
    if (m_wiring.scheduler)
        setPickedDateTime(m_wiring.scheduler->now());
}

void TForm17::applyLanguage() {
    if (!m_wiring.texts)
        return;
    const auto text = [this](const char *key) {
        return m_wiring.texts->text(LanguageDialog::Scheduler, QString::fromLatin1(key));
    };
    Label1->setText(text("Scheduled Tasks"));
    Button1->setText(text("Add"));
    Button2->setText(text("Remove"));
    GroupBox1->setTitle(text("Add / Edit Tasks"));
    Label2->setText(text("Select date and time"));
    RadioGroup1->setTitle(text("What do you want to do?"));
    Button5->setText(text("Close"));
}

int TForm17::kind() const {
    return m_kinds->checkedId();
}

void TForm17::setKind(int kind) {
    if (kind >= 0 && kind < Scheduler::kKindCount) {
        kindButtons[kind]->setChecked(true);
        return;
    }
    // An exclusive group cannot be emptied by unchecking its checked button.
    m_kinds->setExclusive(false);
    for (QRadioButton *button : kindButtons)
        button->setChecked(false);
    m_kinds->setExclusive(true);
}

QDateTime TForm17::pickedDateTime() const {
    return DateTimePicker2->dateTime();
}

void TForm17::setPickedDateTime(const QDateTime &when) {
    DateTimePicker1->setDateTime(when);
    DateTimePicker2->setDateTime(when);
}

void TForm17::Button4Click() {
    if (m_wiring.scheduler)
        setPickedDateTime(m_wiring.scheduler->now());
    setKind(-1);
    m_modifying = false;
    Button3->setText(u"Add"_s);
    GroupBox1->setEnabled(false);
}

void TForm17::Button1Click() {
    Button4Click();
    GroupBox1->setEnabled(true);
    m_modifying = false;
    Button3->setText(u"Add"_s);
    ListBox1->clearSelection();
    ListBox1->setCurrentRow(-1);
}

bool TForm17::eventFilter(QObject *watched, QEvent *event) {
    if (watched == ListBox1) {
        // The list moves its selection while the key press is delivered, after this filter.
        if (event->type() == QEvent::KeyPress && !m_keySelecting) {
            m_keySelecting = true;
            QTimer::singleShot(0, this, [this] { m_keySelecting = false; });
        } else if (event->type() == QEvent::KeyRelease) {
            m_keySelecting = false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm17::ListBox1Click() {
    QListWidgetItem *item = ListBox1->currentItem();
    if (!item || !m_wiring.scheduler)
        return;
    GroupBox1->setEnabled(true);
    m_modifying = true;
    Button3->setText(u"Modify"_s);
    // The list shows the scheduler's tasks in their order.
    const QString task = m_wiring.scheduler->tasks().value(ListBox1->row(item));
    const std::optional<QDateTime> when = m_wiring.scheduler->taskDateTime(task);
    if (!when) {
        // The task was stored under other date or time formats; it can only be removed.
        const qsizetype bar = task.indexOf(u'|');
        const QString text = (bar < 0 ? task : task.left(bar)).trimmed();
        if (m_wiring.dialogs)
            m_wiring.dialogs->openMessage(u"'%1' is not a valid date and time"_s.arg(text), {},
                                          DialogService::Icon::Error, this);
        return;
    }
    setPickedDateTime(*when);
    setKind(Scheduler::taskKind(task));
}

void TForm17::Button3Click() {
    const int chosen = kind();
    if (chosen < 0) {
        if (m_wiring.dialogs)
            m_wiring.dialogs->openMessage(u"Please select a task to perform."_s, {},
                                          DialogService::Icon::None, this);
        return;
    }
    if (!Scheduler::kindHasFile(chosen)) {
        commit({});
        return;
    }
    if (!m_wiring.dialogs)
        return;
    FileDialogOptions options;
    options.title = QStringLiteral("Open Video File");
    options.filter = m_wiring.mediaFilter;
    m_wiring.dialogs->openFileName(m_wiring.fileDialogOwner ? m_wiring.fileDialogOwner : this,
                                   options, [self = QPointer<TForm17>(this)](const QString &file) {
                                       // Cancelled: nothing is added or changed.
                                       if (self && !file.isEmpty())
                                           self->commit(file);
                                   });
}

void TForm17::commit(const QString &file) {
    Scheduler *scheduler = m_wiring.scheduler;
    if (!scheduler)
        return;
    const int chosen = kind();
    if (chosen < 0)
        return;
    const QString task = scheduler->taskText(pickedDateTime(), chosen, file);
    if (!m_modifying) {
        scheduler->addTask(task);
    } else if (const int row = selectedRow(); row >= 0) {
        scheduler->replaceTask(row, task);
    } else {
        // The task being changed fired while it was edited.
        qCInfo(lcApp) << "scheduler: the task to modify is gone";
    }
    setPickedDateTime(scheduler->now());
    setKind(-1);
    GroupBox1->setEnabled(false);
    scheduler->startCheck();
}

int TForm17::selectedRow() const {
    const QListWidgetItem *item = ListBox1->currentItem();
    return item && item->isSelected() ? ListBox1->row(item) : -1;
}

void TForm17::Button2Click() {
    if (m_wiring.scheduler)
        m_wiring.scheduler->removeTask(selectedRow());
    ListBox1->setCurrentRow(-1);
    Button4Click();
}

void TForm17::Button5Click() {
    if (m_wiring.scheduler)
        m_wiring.scheduler->save();
    close();
}

} // namespace zuv
