#include "app/channelsetup.h"

#include "capture/channelunit.h"
#include "platform/dialogs.h"
#include "tools/languagepack.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zuv {

namespace {

// The fine tuning arrows step the manual tuning bar; the bar's position then shows here.
class StepArrows : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    std::function<void(int)> stepped;
    void stepBy(int steps) override {
        if (stepped)
            stepped(steps);
    }

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

QLabel *label(QWidget *parent, const QString &name, const QString &text) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QSlider *bar(QWidget *parent, const QString &name, Qt::Orientation orientation) {
    auto *s = new QSlider(orientation, parent);
    s->setObjectName(name);
    return s;
}

const char *const kCaptionKeys[] = {"Channel Name",    "Frequency",   "Range",       "to",
                                    "Frequency sufix", "Manual Scan", "Fine Tuning", "Volume",
                                    "Brightness",      "Contrast",    "Hue",         "Saturation"};

} // namespace

TForm9::TForm9(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setObjectName(u"TForm9"_s);
    setWindowTitle(u"ZUV Player Channel Setup"_s);
    setAttribute(Qt::WA_ShowWithoutActivating);
    buildControls();
    hide();
}

void TForm9::buildControls() {
    auto *outer = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    outer->addLayout(columns);

    // The list and its editing.
    auto *left = new QVBoxLayout;
    columns->addLayout(left, 1);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(u"ListBox1"_s);
    ListBox1->viewport()->installEventFilter(this);
    left->addWidget(ListBox1, 1);
    auto *fields = new QGridLayout;
    left->addLayout(fields);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(u"NameEdit"_s);
    FrequencyEdit = new QLineEdit(this);
    FrequencyEdit->setObjectName(u"FrequencyEdit"_s);
    m_labels.append(label(this, u"NameLabel"_s, u"Channel Name"_s));
    m_labels.append(label(this, u"FrequencyLabel"_s, u"Frequency"_s));
    fields->addWidget(m_labels[0], 0, 0);
    fields->addWidget(NameEdit, 0, 1);
    fields->addWidget(m_labels[1], 1, 0);
    fields->addWidget(FrequencyEdit, 1, 1);
    auto *edits = new QGridLayout;
    left->addLayout(edits);
    Button1 = button(this, u"Button1"_s, u"Add"_s);
    Button4 = button(this, u"Button4"_s, u"Remove"_s);
    Button5 = button(this, u"Button5"_s, u"Clear List"_s);
    Button7 = button(this, u"Button7"_s, u"Add New Channel"_s);
    Button8 = button(this, u"Button8"_s, u"Export"_s);
    Button9 = button(this, u"Button9"_s, u"Import"_s);
    edits->addWidget(Button1, 0, 0);
    edits->addWidget(Button4, 0, 1);
    edits->addWidget(Button5, 1, 0);
    edits->addWidget(Button7, 1, 1);
    edits->addWidget(Button8, 2, 0);
    edits->addWidget(Button9, 2, 1);
    Button1->setEnabled(false);
    Button4->setEnabled(false);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    columns->addWidget(PageControl1, 1);

    // Auto Scan.
    auto *scanTab = new QWidget(PageControl1);
    auto *scan = new QGridLayout(scanTab);
    Edit1 = new QLineEdit(u"48"_s, scanTab);
    Edit1->setObjectName(u"Edit1"_s);
    Edit2 = new QLineEdit(u"999"_s, scanTab);
    Edit2->setObjectName(u"Edit2"_s);
    m_labels.append(label(scanTab, u"RangeLabel"_s, u"Range: "_s));
    m_labels.append(label(scanTab, u"ToLabel"_s, u"to"_s));
    m_labels.append(label(scanTab, u"SufixLabel"_s, u"Frequency sufix:"_s));
    m_labels.append(label(scanTab, u"ManualLabel"_s, u"Manual Scan"_s));
    m_labels.append(label(scanTab, u"FineLabel"_s, u"Fine Tuning"_s));
    auto *range = new QHBoxLayout;
    range->addWidget(m_labels[2]);
    range->addWidget(Edit1);
    range->addWidget(m_labels[3]);
    range->addWidget(Edit2);
    scan->addLayout(range, 0, 0, 1, 2);
    ComboBox1 = new QComboBox(scanTab);
    ComboBox1->setObjectName(u"ComboBox1"_s);
    ComboBox1->addItems({u"0.00"_s, u"0.25"_s, u"0.50"_s, u"0.75"_s});
    ComboBox1->setCurrentIndex(1);
    scan->addWidget(m_labels[4], 1, 0);
    scan->addWidget(ComboBox1, 1, 1);
    CheckBox1 = new QCheckBox(u"frecv. fix"_s, scanTab);
    CheckBox1->setObjectName(u"CheckBox1"_s);
    CheckBox2 = new QCheckBox(u"More accurate results"_s, scanTab);
    CheckBox2->setObjectName(u"CheckBox2"_s);
    scan->addWidget(CheckBox1, 2, 0);
    scan->addWidget(CheckBox2, 2, 1);
    Button6 = button(scanTab, u"Button6"_s, u"Scan"_s);
    scan->addWidget(Button6, 3, 0, 1, 2);
    ProgressBar1 = new QProgressBar(scanTab);
    ProgressBar1->setObjectName(u"ProgressBar1"_s);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    scan->addWidget(ProgressBar1, 4, 0, 1, 2);
    scan->addWidget(m_labels[5], 5, 0, 1, 2);
    TrackBar1 = bar(scanTab, u"TrackBar1"_s, Qt::Horizontal);
    TrackBar1->setRange(48, 999);
    TrackBar1->setValue(100);
    scan->addWidget(TrackBar1, 6, 0, 1, 2);
    auto *arrows = new StepArrows(scanTab);
    arrows->setObjectName(u"UpDown1"_s);
    arrows->setRange(100, 999);
    arrows->setValue(100);
    arrows->stepped = [this](int steps) { TrackBar1->setValue(TrackBar1->value() + steps); };
    UpDown1 = arrows;
    scan->addWidget(m_labels[6], 7, 0);
    scan->addWidget(UpDown1, 7, 1);
    scan->setRowStretch(8, 1);
    PageControl1->addTab(scanTab, u"Auto Scan"_s);

    // Channel Settings.
    auto *settingsTab = new QWidget(PageControl1);
    auto *settings = new QGridLayout(settingsTab);
    TrackBar2 = bar(settingsTab, u"TrackBar2"_s, Qt::Vertical);
    m_labels.append(label(settingsTab, u"VolumeLabel"_s, u"Volume"_s));
    settings->addWidget(m_labels[7], 0, 0);
    settings->addWidget(TrackBar2, 1, 0, 4, 1);
    QSlider **bars[] = {&TrackBar3, &TrackBar4, &TrackBar5, &TrackBar6};
    const char *const barLabels[] = {"Brightness", "Contrast", "Hue", "Saturation"};
    for (int i = 0; i < 4; ++i) {
        *bars[i] = bar(settingsTab, u"TrackBar"_s + QString::number(i + 3), Qt::Horizontal);
        m_labels.append(label(settingsTab, QString::fromLatin1(barLabels[i]) + u"Label"_s,
                              QString::fromLatin1(barLabels[i])));
        settings->addWidget(m_labels.last(), i, 1);
        settings->addWidget(*bars[i], i, 2);
    }
    auto *hotkey = new QHBoxLayout;
    hotkey->addWidget(label(settingsTab, u"HotKeyLabel"_s, u"HotKey"_s));
    Edit3 = new QLineEdit(u"-1"_s, settingsTab);
    Edit3->setObjectName(u"Edit3"_s);
    hotkey->addWidget(Edit3);
    settings->addLayout(hotkey, 4, 1, 1, 2);
    Button10 = button(settingsTab, u"Button10"_s, u"Video Settings"_s);
    Button11 = button(settingsTab, u"Button11"_s, u"Save To All"_s);
    Button12 = button(settingsTab, u"Button12"_s, u"Save Settings"_s);
    auto *saves = new QHBoxLayout;
    saves->addWidget(Button10);
    saves->addWidget(Button11);
    saves->addWidget(Button12);
    settings->addLayout(saves, 5, 0, 1, 3);
    settings->setRowStretch(6, 1);
    PageControl1->addTab(settingsTab, u"Channel Settings"_s);

    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    Button2 = button(this, u"Button2"_s, u"OK"_s);
    Button3 = button(this, u"Button3"_s, u"Cancel"_s);
    closeRow->addWidget(Button2);
    closeRow->addWidget(Button3);
    outer->addLayout(closeRow);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setSizeGripEnabled(false);
    outer->addWidget(StatusBar1);
    resize(560, 420);

    connect(ListBox1, &QListWidget::itemClicked, this, [this] {
        if (m_hooks.channels)
            m_hooks.channels->setSetupSelection(ListBox1->currentRow());
        ListBox1Click();
    });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(Button11, &QPushButton::clicked, this, [this] { Button11Click(); });
    connect(Button12, &QPushButton::clicked, this, [this] { Button12Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button8, &QPushButton::clicked, this, [this] {
        if (m_hooks.exportChannels)
            m_hooks.exportChannels();
    });
    connect(Button9, &QPushButton::clicked, this, [this] {
        if (m_hooks.importChannels)
            m_hooks.importChannels();
    });
    connect(Button10, &QPushButton::clicked, this, [this] {
        if (m_hooks.videoSettings)
            m_hooks.videoSettings();
    });
    connect(NameEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_nameFilled = !text.isEmpty();
        if (m_nameFilled && m_frequencyFilled)
            Button1->setEnabled(true);
    });
    connect(FrequencyEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { frequencyEdited(text); });
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int mhz) {
        if (m_hooks.channels)
            m_hooks.channels->ManualTune(mhz);
        UpDown1->setValue(mhz);
    });
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (m_hooks.channels)
            m_hooks.channels->setDecimals(text);
    });
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        if (m_hooks.channels)
            m_hooks.channels->setFrequencyFix(on);
    });
    connect(CheckBox2, &QCheckBox::toggled, this, [this](bool on) {
        if (m_hooks.channels)
            m_hooks.channels->setMoreAccurate(on);
    });
    connect(TrackBar2, &QSlider::valueChanged, this, [this](int volume) {
        if (m_hooks.setMixerVolume)
            m_hooks.setMixerVolume(volume);
    });
    for (int i = 0; i < 4; ++i)
        connect(*bars[i], &QSlider::valueChanged, this, [this, i](int value) {
            if (m_hooks.setImageBar)
                m_hooks.setImageBar(i, value);
        });
}

void TForm9::setHooks(Hooks hooks) {
    m_hooks = std::move(hooks);
    wireUnit();
}

void TForm9::wireUnit() {
    ChannelUnit *unit = m_hooks.channels;
    if (!unit)
        return;
    CheckBox1->setChecked(unit->frequencyFix());
    unit->setDecimals(ComboBox1->currentText());
    unit->setMoreAccurate(CheckBox2->isChecked());
    connect(unit, &ChannelUnit::setupEntriesChanged, this, [this] { refreshList(); });
    connect(unit, &ChannelUnit::setupSelectionChanged, this, [this](int index) {
        m_refreshing = true;
        ListBox1->setCurrentRow(index);
        m_refreshing = false;
    });
    connect(unit, &ChannelUnit::setupStatus, this,
            [this](const QString &text) { StatusBar1->showMessage(text); });
    connect(unit, &ChannelUnit::frequencyTuned, this, [this](const QString &text) {
        // Shows the frequency without tuning it again.
        const QSignalBlocker block(FrequencyEdit);
        FrequencyEdit->setText(text);
        m_frequencyFilled = !text.isEmpty();
    });
    connect(unit, &ChannelUnit::scanRange, this, [this](int first, int last) {
        ProgressBar1->setRange(first, last);
        Button6->setEnabled(false);
    });
    connect(unit, &ChannelUnit::scanProgress, ProgressBar1, &QProgressBar::setValue);
    connect(unit, &ChannelUnit::scanFinished, this,
            [this] { Button6->setEnabled(!m_hooks.graphActive || m_hooks.graphActive()); });
    refreshList();
}

void TForm9::refreshList() {
    if (!m_hooks.channels)
        return;
    m_refreshing = true;
    ListBox1->clear();
    ListBox1->addItems(m_hooks.channels->setupEntries());
    ListBox1->setCurrentRow(m_hooks.channels->setupSelection());
    m_refreshing = false;
}

void TForm9::applyCaptions() {
    if (!m_hooks.texts)
        return;
    const LanguageTexts &texts = *m_hooks.texts;
    const auto text = [&texts](const char *key) {
        return texts.text(LanguageDialog::ChannelSetup, QString::fromLatin1(key));
    };
    setWindowTitle(text("ZUV Player Channel Setup"));
    for (int i = 0; i < m_labels.size() && i < int(std::size(kCaptionKeys)); ++i)
        m_labels[i]->setText(text(kCaptionKeys[i]));
    m_labels[2]->setText(text("Range") + u": "_s);
    if (!m_editMode)
        Button1->setText(text("Add"));
    Button4->setText(text("Remove"));
    PageControl1->setTabText(0, text("Auto Scan"));
    PageControl1->setTabText(1, text("Channel Settings"));
    Button6->setText(text("Scan"));
    Button10->setText(text("Video Settings"));
    Button11->setText(text("Save To All"));
    Button12->setText(text("Save Settings"));
    const QString accurate = text("More accurate results");
    if (!accurate.isEmpty())
        CheckBox2->setText(accurate);
}

void TForm9::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    StatusBar1->clearMessage();
    Button3->setEnabled(true);
    const bool scanning = m_hooks.channels && m_hooks.channels->scanning();
    Button6->setEnabled(!scanning && m_hooks.graphActive && m_hooks.graphActive());
    if (!scanning)
        ProgressBar1->setValue(ProgressBar1->minimum());
    applyCaptions();
    const int selected = m_hooks.mainSelection ? m_hooks.mainSelection() : -1;
    if (selected < 0 || !m_hooks.channels)
        return;
    m_hooks.channels->setSetupSelection(selected);
    if (m_hooks.checkColorControls)
        m_hooks.checkColorControls();
    if (m_hooks.mixerSlider) {
        int minimum = 0, maximum = 0, value = 0;
        m_hooks.mixerSlider(&minimum, &maximum, &value);
        TrackBar2->setRange(minimum, maximum);
        TrackBar2->setValue(value);
    }
    if (m_hooks.imageBars) {
        Hooks::Bar bars[4];
        m_hooks.imageBars(bars);
        QSlider *const sliders[] = {TrackBar3, TrackBar4, TrackBar5, TrackBar6};
        for (int i = 0; i < 4; ++i) {
            sliders[i]->setRange(bars[i].minimum, bars[i].maximum);
            sliders[i]->setTickInterval(bars[i].tick);
            sliders[i]->setValue(bars[i].value);
        }
    }
    ListBox1Click();
}

bool TForm9::numberOf(const QString &text, int *number) {
    bool ok = false;
    *number = text.trimmed().toInt(&ok);
    if (!ok && m_hooks.dialogs)
        m_hooks.dialogs->showMessage(conversionErrorText(text), DialogService::Icon::Error, this);
    return ok;
}

void TForm9::ListBox1Click() {
    ChannelUnit *unit = m_hooks.channels;
    if (!unit)
        return;
    const int index = unit->setupSelection();
    if (index < 0 || index >= unit->setupEntries().size())
        return;
    const SetupLine line = splitSetupLine(unit->setupEntries().at(index));
    NameEdit->setText(line.name);
    FrequencyEdit->setText(line.frequency);
    Button1->setText(m_hooks.texts ? m_hooks.texts->text(LanguageDialog::ChannelSetup, u"Change"_s)
                                   : u"Change"_s);
    m_editMode = true;
    m_editIndex = index;
    Button4->setEnabled(true);
    unit->table().walk(line.name, [this](ChannelRecord &record) {
        TrackBar2->setValue(record.channel_volume);
        TrackBar3->setValue(record.channel_brightness);
        TrackBar4->setValue(record.channel_contrast);
        TrackBar5->setValue(record.channel_hue);
        TrackBar6->setValue(record.channel_saturation);
        if (m_hooks.putFormatTv)
            m_hooks.putFormatTv(record.channel_tvformat);
        Edit3->setText(QString::number(record.channel_hotkey));
    });
}

void TForm9::leaveEditMode() {
    m_editMode = false;
    m_editIndex = -1;
}

void TForm9::Button1Click() {
    ChannelUnit *unit = m_hooks.channels;
    Button1->setText(m_hooks.texts ? m_hooks.texts->text(LanguageDialog::ChannelSetup, u"Add"_s)
                                   : u"Add"_s);
    if (NameEdit->text().isEmpty() || FrequencyEdit->text().isEmpty()) {
        if (m_hooks.dialogs)
            m_hooks.dialogs->showMessage(u"Please fill both editboxes."_s,
                                         DialogService::Icon::None, this);
        return;
    }
    if (unit) {
        QStringList entries = unit->setupEntries();
        const QString line = joinSetupLine(NameEdit->text(), FrequencyEdit->text());
        if (m_editMode && m_editIndex >= 0 && m_editIndex < entries.size())
            entries[m_editIndex] = line;
        else
            entries.append(line);
        const int selected = unit->setupSelection();
        unit->setSetupEntries(entries);
        unit->setSetupSelection(selected);
    }
    NameEdit->clear();
    FrequencyEdit->clear();
    leaveEditMode();
    Button4->setEnabled(false);
    Button1->setEnabled(false);
}

void TForm9::Button4Click() {
    ChannelUnit *unit = m_hooks.channels;
    if (!m_editMode)
        return;
    const int index = m_editIndex;
    NameEdit->clear();
    FrequencyEdit->clear();
    leaveEditMode();
    if (unit && index >= 0 && index < unit->setupEntries().size()) {
        QStringList entries = unit->setupEntries();
        entries.removeAt(index);
        unit->setSetupEntries(entries);
        unit->setSetupSelection(-1);
    }
    Button4->setEnabled(false);
}

void TForm9::Button5Click() {
    if (m_hooks.channels) {
        m_hooks.channels->setSetupEntries({});
        m_hooks.channels->setSetupSelection(-1);
    }
    Button4Click();
}

void TForm9::Button7Click() {
    ChannelUnit *unit = m_hooks.channels;
    if (!unit)
        return;
    QStringList entries = unit->setupEntries();
    entries.append(u"Channel | 100.25"_s);
    unit->setSetupEntries(entries);
    unit->setSetupSelection(int(entries.size()) - 1);
    ListBox1Click();
}

void TForm9::frequencyEdited(const QString &text) {
    m_frequencyFilled = !text.isEmpty();
    if (m_nameFilled && m_frequencyFilled)
        Button1->setEnabled(true);
    if (text.isEmpty() || !PageControl1->isEnabled() || (text.size() != 5 && text.size() != 6))
        return;
    int mhz = 0;
    if (!numberOf(text.section(QLatin1Char('.'), 0, 0), &mhz))
        return;
    TrackBar1->setValue(mhz);
}

void TForm9::Button6Click() {
    int first = 0, last = 0;
    if (!numberOf(Edit1->text(), &first) || !numberOf(Edit2->text(), &last))
        return;
    if (first < 48 || last > 999 || first >= last) {
        if (m_hooks.dialogs)
            m_hooks.dialogs->showMessage(
                u"Make sure the values you entered are between 48 and 999 and that the first one "
                "is smaller than the second one."_s,
                DialogService::Icon::None, this);
        return;
    }
    if (m_hooks.channels)
        m_hooks.channels->AutoTune(first, last);
}

void TForm9::Button12Click() {
    ChannelUnit *unit = m_hooks.channels;
    int hotkey = 0;
    if (!unit || !numberOf(Edit3->text(), &hotkey))
        return;
    ChannelRecord values;
    values.channel_volume = TrackBar2->value();
    values.channel_brightness = TrackBar3->value();
    values.channel_contrast = TrackBar4->value();
    values.channel_hue = TrackBar5->value();
    values.channel_saturation = TrackBar6->value();
    values.channel_tvformat = m_hooks.getFormatTv ? m_hooks.getFormatTv() : 0;
    values.channel_hotkey = hotkey;
    unit->saveSettings(NameEdit->text(), values);
}

void TForm9::Button11Click() {
    if (!m_hooks.channels || !m_hooks.dialogs)
        return;
    // The values are those the dialog shows when the question is answered.
    m_hooks.dialogs->openQuestion(
        u"Are you sure?"_s,
        [dialog = QPointer<TForm9>(this)](bool yes) {
            if (yes && dialog)
                dialog->saveToAll();
        },
        DialogService::Icon::Question, this);
}

void TForm9::saveToAll() {
    ChannelUnit *unit = m_hooks.channels;
    if (!unit)
        return;
    ChannelRecord values;
    values.channel_volume = TrackBar2->value();
    values.channel_brightness = TrackBar3->value();
    values.channel_contrast = TrackBar4->value();
    values.channel_hue = TrackBar5->value();
    values.channel_saturation = TrackBar6->value();
    values.channel_tvformat = m_hooks.getFormatTv ? m_hooks.getFormatTv() : 0;
    unit->saveToAll(values);
}

void TForm9::Button2Click() {
    if (ChannelUnit *unit = m_hooks.channels) {
        unit->CanaleREG();
        unit->setFrequencyFix(CheckBox1->isChecked());
        unit->TuningSpace();
        unit->returnToSelectedChannel();
    }
    hide();
}

void TForm9::Button3Click() {
    if (ChannelUnit *unit = m_hooks.channels)
        unit->returnToSelectedChannel();
    hide();
}

void TForm9::reject() {
    Button3Click();
}

bool TForm9::eventFilter(QObject *watched, QEvent *event) {
    if (watched != ListBox1->viewport())
        return QDialog::eventFilter(watched, event);
    ChannelUnit *unit = m_hooks.channels;
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int index = ListBox1->indexAt(mouse->position().toPoint()).row();
        if (index >= 0 && unit && index < unit->setupEntries().size()) {
            m_dragging = true;
            m_dragIndex = index;
            m_dragText = unit->setupEntries().at(index);
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int index = ListBox1->indexAt(mouse->position().toPoint()).row();
        if (m_dragging && unit && index >= 0 && index != m_dragIndex &&
            index < unit->setupEntries().size()) {
            QStringList entries = unit->setupEntries();
            entries.removeAt(m_dragIndex);
            entries.insert(index, m_dragText);
            unit->setSetupEntries(entries);
            unit->setSetupSelection(index);
        }
        m_dragging = false;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zuv
