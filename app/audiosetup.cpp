#include "app/audiosetup.h"

#include "capture/soundmixer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zuv {

namespace {

QSlider *volumeBar(QWidget *parent, const QString &name) {
    auto *bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(0, 65535);
    bar->setSingleStep(1024);
    bar->setPageStep(4096);
    return bar;
}

template <typename Widget> Widget *named(Widget *widget, const QString &name) {
    widget->setObjectName(name);
    return widget;
}

} // namespace

// --- Audio Setup --------------------------------------------------------------------------------

TForm14::TForm14(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(u"TForm14"_s);
    setWindowTitle(u"Audio Setup"_s);
    ComboBox3 = named(new QComboBox(this), u"ComboBox3"_s);
    ComboBox1 = named(new QComboBox(this), u"ComboBox1"_s);
    ComboBox2 = named(new QComboBox(this), u"ComboBox2"_s);
    VolumeLabel = new QLabel(u"Volume:"_s, this);
    TrackBar = volumeBar(this, u"TrackBar"_s);
    NoVolume = new QLabel(u"Cannot set volume"_s, this);
    MuteLabel = new QLabel(u"Mute/Select:"_s, this);
    CheckBox = named(new QCheckBox(this), u"CheckBox"_s);
    NoMute = new QLabel(u"Cannot set mute/select"_s, this);
    CheckBox1 = named(new QCheckBox(u"Enable Treble and Bass Settings"_s, this), u"CheckBox1"_s);
    StoreTvButton =
        named(new QPushButton(u"Store TV Bass And Treble Levels"_s, this), u"StoreTvButton"_s);
    StoreDefaultButton = named(new QPushButton(u"Store Default Bass And Treble Levels"_s, this),
                               u"StoreDefaultButton"_s);
    Button2 = named(new QPushButton(u"Set As Default"_s, this), u"Button2"_s);
    Button1 = named(new QPushButton(u"Close"_s, this), u"Button1"_s);

    auto *form = new QFormLayout;
    form->addRow(u"Mixer:"_s, ComboBox3);
    form->addRow(u"Destination:"_s, ComboBox1);
    form->addRow(u"Line:"_s, ComboBox2);
    auto *volumeRow = new QHBoxLayout;
    volumeRow->addWidget(TrackBar);
    volumeRow->addWidget(NoVolume);
    form->addRow(VolumeLabel, volumeRow);
    auto *muteRow = new QHBoxLayout;
    muteRow->addWidget(CheckBox);
    muteRow->addWidget(NoMute);
    muteRow->addStretch();
    form->addRow(MuteLabel, muteRow);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(CheckBox1);
    layout->addWidget(StoreTvButton);
    layout->addWidget(StoreDefaultButton);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button2);
    buttons->addStretch();
    buttons->addWidget(Button1);
    layout->addLayout(buttons);
    NoVolume->hide();
    NoMute->hide();
    StoreTvButton->setEnabled(false);
    StoreDefaultButton->setEnabled(false);
    resize(380, 300);
    connect(Button1, &QPushButton::clicked, this, &QDialog::close);
    hide();
}

void TForm14::attach(SoundMixer &mixer) {
    m_mixer = &mixer;
    connect(&mixer, &SoundMixer::listsChanged, this, [this] { fillLists(); });
    connect(&mixer, &SoundMixer::lineChanged, this, [this] { showLine(); });
    connect(ComboBox3, &QComboBox::activated, this,
            [this](int index) { m_mixer->selectMixer(index); });
    connect(ComboBox1, &QComboBox::activated, this,
            [this](int index) { m_mixer->selectDestination(index); });
    connect(ComboBox2, &QComboBox::activated, this,
            [this](int index) { m_mixer->selectLine(index); });
    connect(TrackBar, &QSlider::valueChanged, this, [this](int value) {
        if (!m_filling)
            m_mixer->setVolume(value);
    });
    connect(CheckBox, &QCheckBox::toggled, this, [this](bool checked) {
        if (!m_filling)
            m_mixer->setMute(checked);
    });
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool checked) {
        m_mixer->setBassTrebleEnabled(checked);
        StoreTvButton->setEnabled(checked);
        StoreDefaultButton->setEnabled(checked);
    });
    connect(StoreTvButton, &QPushButton::clicked, &mixer, &SoundMixer::StoreTVBassTreble);
    connect(StoreDefaultButton, &QPushButton::clicked, &mixer, &SoundMixer::StoreDefaultBassTreble);
    connect(Button2, &QPushButton::clicked, &mixer, &SoundMixer::SetAsDefault);
    fillLists();
}

void TForm14::fillLists() {
    m_filling = true;
    ComboBox3->clear();
    for (int i = 0; i < m_mixer->mixerCount(); ++i)
        ComboBox3->addItem(SoundMixer::mixerName(i));
    ComboBox3->setCurrentIndex(m_mixer->mixerIndex());
    ComboBox1->clear();
    ComboBox1->addItems(m_mixer->destinationNames());
    ComboBox1->setCurrentIndex(m_mixer->destinationIndex());
    ComboBox2->clear();
    ComboBox2->addItems(m_mixer->lineNames());
    ComboBox2->setCurrentIndex(m_mixer->lineIndex());
    {
        const QSignalBlocker blocker(CheckBox1);
        CheckBox1->setChecked(m_mixer->bassTrebleEnabled());
    }
    StoreTvButton->setEnabled(CheckBox1->isChecked());
    StoreDefaultButton->setEnabled(CheckBox1->isChecked());
    // Without a mixer the lists stay empty and nothing reacts.
    const bool any = m_mixer->mixerIndex() >= 0;
    for (QWidget *control :
         std::initializer_list<QWidget *>{ComboBox3, ComboBox1, ComboBox2, TrackBar, CheckBox})
        control->setEnabled(any);
    m_filling = false;
    showLine();
}

void TForm14::showLine() {
    m_filling = true;
    ComboBox2->setCurrentIndex(m_mixer->lineIndex());
    const bool volume = m_mixer->lineHasVolume();
    VolumeLabel->setVisible(volume);
    TrackBar->setVisible(volume);
    NoVolume->setVisible(!volume);
    TrackBar->setValue(m_mixer->volume());
    const bool mute = m_mixer->lineHasMute();
    MuteLabel->setVisible(mute);
    CheckBox->setVisible(mute);
    NoMute->setVisible(!mute);
    CheckBox->setChecked(m_mixer->mute());
    m_filling = false;
}

// --- Bass and treble ----------------------------------------------------------------------------

TForm19::TForm19(QWidget *parent) : QDialog(parent) {
    setObjectName(u"TForm19"_s);
    setWindowTitle(u"How to set bass/treble"_s);
    ComboBox1 = named(new QComboBox(this), u"ComboBox1"_s);
    ListBox1 = named(new QListWidget(this), u"ListBox1"_s);
    TrackBar1 = volumeBar(this, u"TrackBar1"_s);
    TrackBar1->setEnabled(false);
    OkButton = named(new QPushButton(u"OK"_s, this), u"Button1"_s);
    CancelButton = named(new QPushButton(u"Cancel"_s, this), u"Button2"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ComboBox1);
    layout->addWidget(ListBox1);
    layout->addWidget(TrackBar1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    resize(320, 260);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::close);
    hide();
}

void TForm19::attach(SoundMixer &mixer) {
    m_mixer = &mixer;
    for (int i = 0; i < mixer.mixerCount(); ++i)
        ComboBox1->addItem(SoundMixer::mixerName(i));
    ComboBox1->setCurrentIndex(mixer.toneMixerIndex());
    fillList();
    connect(ComboBox1, &QComboBox::activated, this, [this](int index) {
        m_mixer->selectToneMixer(index);
        fillList();
    });
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { showItem(); });
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int value) {
        if (!m_filling)
            m_mixer->setToneValue(ListBox1->currentRow(), value);
    });
    // An outside change shows in the selected item.
    connect(&mixer.device(), &AudioMixer::controlChanged, this, [this] { showItem(); });
    connect(&mixer, &SoundMixer::listsChanged, this, [this] {
        const QSignalBlocker blocker(ComboBox1);
        ComboBox1->clear();
        for (int i = 0; i < m_mixer->mixerCount(); ++i)
            ComboBox1->addItem(SoundMixer::mixerName(i));
        ComboBox1->setCurrentIndex(m_mixer->toneMixerIndex());
        fillList();
    });
    connect(&mixer, &SoundMixer::toneDialogRequested, this, [this] {
        show();
        raise();
    });
    connect(OkButton, &QPushButton::clicked, this, [this] {
        if (m_mixer->acceptToneLevels())
            close();
    });
}

void TForm19::showEvent(QShowEvent *event) {
    if (m_mixer && m_mixer->mixerIndex() >= 0 &&
        m_mixer->mixerIndex() != m_mixer->toneMixerIndex()) {
        m_mixer->selectToneMixer(m_mixer->mixerIndex());
        ComboBox1->setCurrentIndex(m_mixer->toneMixerIndex());
        fillList();
    }
    QDialog::showEvent(event);
}

void TForm19::fillList() {
    const QSignalBlocker blocker(ListBox1);
    ListBox1->clear();
    for (const ToneControl &control : m_mixer->toneList())
        ListBox1->addItem(control.caption);
    showItem();
}

void TForm19::showItem() {
    const std::optional<int> value = m_mixer->toneValue(ListBox1->currentRow());
    TrackBar1->setEnabled(value.has_value());
    m_filling = true;
    TrackBar1->setValue(value.value_or(0));
    m_filling = false;
}

} // namespace zuv
