#include "app/broadcastoptions.h"

#include "app/capturecommands.h"
#include "app/controlpanel.h"
#include "app/relaybox.h"
#include "broadcast/broadcastpresets.h"
#include "capture/soundmixer.h"
#include "core/playercore.h"
#include "core/settings.h"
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
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zuv {

TForm21::TForm21(QWidget *parent) : QDialog(parent) {
    setObjectName(u"TForm21"_s);
    setWindowTitle(u"Preset Name"_s);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(u"Edit1"_s);
    layout->addWidget(Edit1);
    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(u"OK"_s, this);
    Button2 = new QPushButton(u"Cancel"_s, this);
    Button1->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, [this] {
        accept();
        if (auto accepted = std::exchange(m_accepted, {}))
            accepted(Edit1->text());
    });
    connect(Button2, &QPushButton::clicked, this, [this] {
        m_accepted = {};
        reject();
    });
}

void TForm21::ask(const QString &name, std::function<void(const QString &)> accepted) {
    m_accepted = std::move(accepted);
    Edit1->setText(name);
    Edit1->selectAll();
    open();
}

namespace {

QLineEdit *numberEdit(QWidget *parent, const QString &name) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaximumWidth(70);
    return edit;
}

} // namespace

TForm8::TForm8(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(u"TForm8"_s);
    setWindowTitle(u"Broadcasting Options"_s);
    setModal(true);
    auto *top = new QGridLayout(this);

    auto *options = new QGroupBox(u"Options"_s, this);
    auto *optionsLayout = new QGridLayout(options);
    CheckBox1 = new QCheckBox(u"Callvote mode"_s, options);
    CheckBox2 = new QCheckBox(u"Deny remote channel changing"_s, options);
    CheckBox3 = new QCheckBox(u"Save a copy of the broadcast"_s, options);
    CheckBox3->setProperty("zuvEnglishText", u"save a copy of the broadcast on hdd"_s);
    ComboBox3 = new QComboBox(options);
    ComboBox3->addItems(broadcastCodecTexts());
    optionsLayout->addWidget(CheckBox1, 0, 0, 1, 2);
    optionsLayout->addWidget(CheckBox2, 1, 0, 1, 2);
    optionsLayout->addWidget(CheckBox3, 2, 0, 1, 2);
    optionsLayout->addWidget(new QLabel(u"Codec:"_s, options), 3, 0);
    optionsLayout->addWidget(ComboBox3, 3, 1);

    auto *resolutions = new QGroupBox(u"Resolutions"_s, this);
    auto *resolutionsLayout = new QGridLayout(resolutions);
    ComboBox1 = new QComboBox(resolutions);
    ComboBox1->addItems(broadcastSizeTexts());
    ComboBox2 = new QComboBox(resolutions);
    ComboBox2->addItems(broadcastSizeTexts());
    CheckBox4 = new QCheckBox(u"Use the Deinterlace Filter"_s, resolutions);
    CheckBox5 = new QCheckBox(u"Preview video while broadcast"_s, resolutions);
    // The language table names these two by other keys.
    CheckBox5->setProperty("zuvEnglishText", u"preview video while broadcasting"_s);
    resolutionsLayout->addWidget(new QLabel(u"Input:"_s, resolutions), 0, 0);
    resolutionsLayout->addWidget(ComboBox1, 0, 1);
    resolutionsLayout->addWidget(CheckBox4, 1, 0, 1, 2);
    resolutionsLayout->addWidget(CheckBox5, 2, 0, 1, 2);
    resolutionsLayout->addWidget(new QLabel(u"Output:"_s, resolutions), 3, 0);
    resolutionsLayout->addWidget(ComboBox2, 3, 1);

    auto *deviceButtons = new QVBoxLayout;
    VideoSettingsButton = new QPushButton(u"Video Settings"_s, this);
    CrossbarButton = new QPushButton(u"Crossbar"_s, this);
    AudioButton = new QPushButton(u"Audio"_s, this);
    SetAudioButton = new QPushButton(u"Set Audio"_s, this);
    for (QPushButton *button : {VideoSettingsButton, CrossbarButton, AudioButton, SetAudioButton})
        deviceButtons->addWidget(button);
    deviceButtons->addStretch();

    auto *bandwidth = new QGroupBox(u"Bandwith Settings"_s, this);
    auto *bandwidthLayout = new QHBoxLayout(bandwidth);
    Edit1 = numberEdit(bandwidth, u"Edit1"_s);
    Edit2 = numberEdit(bandwidth, u"Edit2"_s);
    Edit3 = numberEdit(bandwidth, u"Edit3"_s);
    Edit3->setReadOnly(true);
    const auto labelled = [bandwidth](QLineEdit *edit, const QString &label) {
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel(label, bandwidth));
        column->addWidget(edit);
        return column;
    };
    bandwidthLayout->addLayout(labelled(Edit1, u"video bitrate (kbps)"_s));
    bandwidthLayout->addWidget(new QLabel(u"+"_s, bandwidth));
    bandwidthLayout->addLayout(labelled(Edit2, u"audio bitrate (kbps)"_s));
    bandwidthLayout->addWidget(new QLabel(u"="_s, bandwidth));
    bandwidthLayout->addLayout(labelled(Edit3, u"total bitrate (kbps)"_s));

    auto *presets = new QGroupBox(u"Presets"_s, this);
    auto *presetsLayout = new QHBoxLayout(presets);
    ListBox1 = new QListWidget(presets);
    ListBox1->setObjectName(u"ListBox1"_s);
    presetsLayout->addWidget(ListBox1);
    auto *presetButtons = new QVBoxLayout;
    NewButton = new QPushButton(u"New"_s, presets);
    LoadButton = new QPushButton(u"Load"_s, presets);
    SaveButton = new QPushButton(u"Save"_s, presets);
    RemoveButton = new QPushButton(u"Remove"_s, presets);
    RenameButton = new QPushButton(u"Rename"_s, presets);
    for (QPushButton *button : {NewButton, LoadButton, SaveButton, RemoveButton, RenameButton})
        presetButtons->addWidget(button);
    presetsLayout->addLayout(presetButtons);

    auto *other = new QGroupBox(u"Other Settings"_s, this);
    auto *otherLayout = new QGridLayout(other);
    Edit4 = numberEdit(other, u"Edit4"_s);
    Edit5 = numberEdit(other, u"Edit5"_s);
    Edit6 = numberEdit(other, u"Edit6"_s);
    Edit9 = numberEdit(other, u"Edit9"_s);
    Edit7 = new QLineEdit(other);
    Edit7->setObjectName(u"Edit7"_s);
    Edit7->setEchoMode(QLineEdit::Password);
    // The chat server refuses every lock and unlock while no password is set.
    Edit7->setPlaceholderText(u"set one to allow remote unlocking"_s);
    Edit7->setToolTip(u"Viewers lock or unlock remote channel changing from their chat client "
                      u"with this password. While it is empty nobody can."_s);
    Edit8 = new QLineEdit(other);
    Edit8->setObjectName(u"Edit8"_s);
    BrowseButton = new QPushButton(u"Browse"_s, other);
    otherLayout->addWidget(new QLabel(u"fps"_s, other), 0, 0);
    otherLayout->addWidget(Edit4, 0, 1);
    otherLayout->addWidget(new QLabel(u"max users"_s, other), 0, 2);
    otherLayout->addWidget(Edit5, 0, 3);
    otherLayout->addWidget(new QLabel(u"bcast port"_s, other), 1, 0);
    otherLayout->addWidget(Edit6, 1, 1);
    otherLayout->addWidget(new QLabel(u"chat port"_s, other), 1, 2);
    otherLayout->addWidget(Edit9, 1, 3);
    otherLayout->addWidget(new QLabel(u"rcc password"_s, other), 2, 0);
    otherLayout->addWidget(Edit7, 2, 1, 1, 3);
    otherLayout->addWidget(new QLabel(u"local file"_s, other), 3, 0);
    otherLayout->addWidget(Edit8, 3, 1, 1, 2);
    otherLayout->addWidget(BrowseButton, 3, 3);

    auto *bottom = new QHBoxLayout;
    OkButton = new QPushButton(u"OK"_s, this);
    CancelButton = new QPushButton(u"Cancel"_s, this);
    OkButton->setDefault(true);
    bottom->addStretch();
    bottom->addWidget(OkButton);
    bottom->addWidget(CancelButton);

    top->addWidget(options, 0, 0);
    top->addLayout(deviceButtons, 0, 1);
    top->addWidget(resolutions, 1, 0);
    Relay = new RelayBox(this);
    top->addWidget(Relay, 1, 1);
    top->addWidget(bandwidth, 2, 0, 1, 2);
    top->addWidget(presets, 3, 0, 1, 2);
    top->addWidget(other, 4, 0, 1, 2);
    top->addLayout(bottom, 5, 0, 1, 2);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { Disponibilitate(); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { updateTotal(); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { updateTotal(); });
    connect(OkButton, &QPushButton::clicked, this, &TForm8::OkClick);
    connect(CancelButton, &QPushButton::clicked, this, &TForm8::CancelClick);
    connect(NewButton, &QPushButton::clicked, this, &TForm8::NewClick);
    connect(SaveButton, &QPushButton::clicked, this, &TForm8::SaveClick);
    connect(LoadButton, &QPushButton::clicked, this, &TForm8::LoadClick);
    connect(RenameButton, &QPushButton::clicked, this, &TForm8::RenameClick);
    connect(RemoveButton, &QPushButton::clicked, this, &TForm8::RemoveClick);
    connect(BrowseButton, &QPushButton::clicked, this, &TForm8::BrowseClick);
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_hooks.presets)
            m_hooks.presets->setCurrent(row);
    });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { LoadClick(); });
    connect(VideoSettingsButton, &QPushButton::clicked, this,
            [this] { pageButton(m_hooks.showVideoSettings); });
    connect(CrossbarButton, &QPushButton::clicked, this,
            [this] { pageButton(m_hooks.showCrossbar); });
    connect(AudioButton, &QPushButton::clicked, this,
            [this] { pageButton(m_hooks.showAudioPage); });
    connect(SetAudioButton, &QPushButton::clicked, this, [this] {
        if (m_hooks.setAudio)
            m_hooks.setAudio();
    });
    // Closing by the window's button cancels as "Cancel" does.
    connect(this, &QDialog::rejected, this, [this] { GatherBroadcastInfo(); });
    setControls(BroadcastOptionControls{});
}

void TForm8::presetsUnreadable(const QString &error) {
    showMessage(u"The broadcast presets cannot be read from \"%1\": %2"_s.arg(
        m_hooks.presets ? m_hooks.presets->path() : QString(), error));
}

void TForm8::setHooks(Hooks hooks) {
    m_hooksSet = true;
    m_hooks = std::move(hooks);
    GatherBroadcastInfo();
    fillPresetList();
}

BroadcastOptionControls TForm8::controls() const {
    BroadcastOptionControls c;
    c.callvote = CheckBox1->isChecked();
    c.denyRemoteChange = CheckBox2->isChecked();
    c.saveCopy = CheckBox3->isChecked();
    c.codec = ComboBox3->currentIndex();
    c.input = ComboBox1->currentIndex();
    c.deinterlace = CheckBox4->isChecked();
    c.deinterlaceEnabled = CheckBox4->isEnabled();
    c.preview = CheckBox5->isChecked();
    c.previewEnabled = CheckBox5->isEnabled();
    c.output = ComboBox2->currentIndex();
    c.videoKbps = Edit1->text();
    c.audioKbps = Edit2->text();
    c.fps = Edit4->text();
    c.port = Edit6->text();
    c.maxUsers = Edit5->text();
    c.password = Edit7->text();
    c.localFile = Edit8->text();
    c.chatPort = Edit9->text();
    c.relay = Relay->controls();
    return c;
}

void TForm8::setControls(const BroadcastOptionControls &c) {
    const QSignalBlocker block(ComboBox1);
    CheckBox1->setChecked(c.callvote);
    CheckBox2->setChecked(c.denyRemoteChange);
    CheckBox3->setChecked(c.saveCopy);
    ComboBox3->setCurrentIndex(c.codec);
    ComboBox1->setCurrentIndex(c.input);
    CheckBox4->setChecked(c.deinterlace);
    CheckBox4->setEnabled(c.deinterlaceEnabled);
    CheckBox5->setChecked(c.preview);
    CheckBox5->setEnabled(c.previewEnabled);
    ComboBox2->setCurrentIndex(c.output);
    Edit1->setText(c.videoKbps);
    Edit2->setText(c.audioKbps);
    Edit4->setText(c.fps);
    Edit6->setText(c.port);
    Edit5->setText(c.maxUsers);
    Edit7->setText(c.password);
    Edit8->setText(c.localFile);
    Edit9->setText(c.chatPort);
    Relay->setControls(c.relay);
    updateTotal();
}

void TForm8::GatherBroadcastInfo() {
    if (!m_hooks.settings)
        return;
    BroadcastOptionControls c = controls();
    zuv::GatherBroadcastInfo(*m_hooks.settings, c);
    zuv::Disponibilitate(c);
    setControls(c);
}

void TForm8::showEvent(QShowEvent *event) {
    GatherBroadcastInfo();
    if (m_hooks.texts)
        applyDialogTexts(this, LanguageDialog::BroadcastingOptions, *m_hooks.texts);
    QDialog::showEvent(event);
}

void TForm8::Disponibilitate() {
    BroadcastOptionControls c = controls();
    zuv::Disponibilitate(c);
    setControls(c);
}

void TForm8::updateTotal() {
    Edit3->setText(totalBitrateText(Edit1->text(), Edit2->text()));
}

void TForm8::fillPresetList() {
    const QSignalBlocker block(ListBox1);
    ListBox1->clear();
    if (!m_hooks.presets)
        return;
    for (const BroadcastPreset &preset : m_hooks.presets->records())
        ListBox1->addItem(preset.name);
    ListBox1->setCurrentRow(m_hooks.presets->current());
}

void TForm8::showMessage(const QString &text) {
    if (m_hooks.dialogs)
        m_hooks.dialogs->openMessage(text, {}, DialogService::Icon::None, this);
}

void TForm8::OkClick() {
    if (!m_hooks.settings)
        return;
    const QString refusal = acceptBroadcastOptions(controls(), *m_hooks.settings);
    if (!refusal.isEmpty())
        return showMessage(refusal);
    if (m_hooks.refreshControlPanel)
        m_hooks.refreshControlPanel();
    accept();
}

void TForm8::CancelClick() {
    reject(); // refills the controls from the settings
}

void TForm8::NewClick() {
    if (!m_hooks.presets || !m_hooks.nameDialog)
        return;
    m_hooks.nameDialog->ask(QString(), [this](const QString &name) {
        QString error;
        if (!m_hooks.presets->append(presetFromControls(controls(), name), &error))
            showMessage(error);
        fillPresetList();
    });
}

void TForm8::SaveClick() {
    if (!m_hooks.presets)
        return;
    QString error;
    if (!m_hooks.presets->saveCurrent(presetFromControls(controls(), QString()), &error))
        showMessage(error);
}

void TForm8::LoadClick() {
    const BroadcastPreset *preset = m_hooks.presets ? m_hooks.presets->currentRecord() : nullptr;
    if (!preset)
        return;
    BroadcastOptionControls c = controls();
    loadPreset(*preset, c);
    setControls(c);
}

void TForm8::RenameClick() {
    const BroadcastPreset *preset = m_hooks.presets ? m_hooks.presets->currentRecord() : nullptr;
    if (!preset || !m_hooks.nameDialog)
        return;
    m_hooks.nameDialog->ask(preset->name, [this](const QString &name) {
        m_hooks.presets->renameCurrent(name);
        fillPresetList();
    });
}

void TForm8::RemoveClick() {
    if (!m_hooks.presets || !m_hooks.presets->currentRecord())
        return;
    auto *box = new QMessageBox(QMessageBox::Question, windowTitle(), u"Are you sure?"_s,
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (box->clickedButton() != box->button(QMessageBox::Yes))
            return;
        m_hooks.presets->removeCurrent();
        fillPresetList();
    });
    box->open();
}

void TForm8::BrowseClick() {
    if (!m_hooks.dialogs)
        return;
    FileDialogOptions options;
    options.title = u"Save a Copy of the Broadcast As"_s;
    options.filter = u"Asf Files (*.asf)|*.asf"_s;
    options.defaultExtension = u"asf"_s;
    options.fileName = u"broadcast.asf"_s;
    options.forSaving = true;
    m_hooks.dialogs->openFileName(this, options, [this](const QString &file) {
        if (!file.isEmpty())
            Edit8->setText(file);
    });
}

void TForm8::pageButton(const std::function<void()> &show) {
    if (!m_hooks.captureEngaged || !m_hooks.captureEngaged())
        showMessage(u"Please engage broadcast mode first"_s);
    else if (show)
        show();
}

void bindBroadcastOptions(QMainWindow &window, PlayerCore &core, CaptureCommands &capture,
                          const LanguageTexts &texts) {
    core.commands().bind(u"BroadcastingOptions1"_s, [&window, &core, &capture, &texts] {
        auto *form8 = window.findChild<TForm8 *>();
        if (!form8)
            return;
        if (!form8->hooksSet()) {
            TForm8::Hooks hooks;
            hooks.settings = &core.settings();
            hooks.dialogs = core.services().dialogs;
            hooks.presets = &core.broadcastPresets();
            hooks.nameDialog = window.findChild<TForm21 *>();
            hooks.texts = &texts;
            hooks.captureEngaged = [&core] { return core.tv().liveCaptureEngaged(); };
            hooks.showVideoSettings = [&capture] { capture.ShowPropPage(); };
            hooks.showCrossbar = [&capture] { capture.ShowCrossbars(); };
            hooks.showAudioPage = [&capture] { capture.ShowPropPageAudio(); };
            hooks.setAudio = [&core] { core.mixer().AudioApply(); };
            hooks.refreshControlPanel = [&window] {
                if (auto *panel = window.findChild<TForm13 *>())
                    panel->GatherInfo();
            };
            form8->setHooks(std::move(hooks));
            if (const QString error = core.broadcastPresets().readError(); !error.isEmpty())
                form8->presetsUnreadable(error);
        }
        form8->open();
    });
}

} // namespace zuv
