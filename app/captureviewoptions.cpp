/*
 * Shows the choices for TV capture and carries them between the widgets and the Settings object
 * reached through the hooks. Showing the dialog runs FormShow, which loads the widgets from the
 * settings; OK gathers them into one choice, and only when that is accepted does the dialog
 * reapply capture, announce the change and hide. Cancel hides without storing anything. The
 * property page buttons share one handler that asks whether capture is running before it opens a
 * page. Hooks must be set before loading or storing can work, since both return at once without
 * settings.
 */
#include "app/captureviewoptions.h"

#include "core/captureoptions.h"
#include "core/settings.h"
#include "platform/dialogs.h"
#include "tools/languagepack.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zuv {

TForm6::TForm6(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(u"TForm6"_s);
    setWindowTitle(u"Capture View Options"_s);

    // The list position of a resolution doubles as its button id, so resolutionItem() can hand
    // back checkedId() directly.
    RadioGroup1 = new QGroupBox(u"Select desired resolution"_s, this);
    RadioGroup1->setObjectName(u"RadioGroup1"_s);
    Resolutions = new QButtonGroup(this);
    auto *grid = new QGridLayout(RadioGroup1);
    const QList<CaptureResolution> &items = captureResolutions();
    // Two columns, filled top to bottom.
    const int rows = int(items.size() + 1) / 2;
    // Seven items would give four rows: item 5 lands in row 5 % 4 = 1, column 5 / 4 = 1. An empty
    // list gives zero rows, but then the loop never divides by it.
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items.at(i).caption, RadioGroup1);
        Resolutions->addButton(radio, i);
        grid->addWidget(radio, i % rows, i / rows);
    }

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(u"ComboBox1"_s);
    ComboBox1->addItems(deinterlaceCaptions());
    ConfigButton = new QPushButton(u"Config"_s, this);
    ConfigButton->setObjectName(u"ConfigButton"_s);

    // Although hidden, this box is still loaded in FormShow and read in OkClick, so the stored
    // value survives a pass through the dialog.
    CheckBox1 = new QCheckBox(u"Compatibility Mode"_s, this);
    CheckBox1->setObjectName(u"CheckBox1"_s);
    CheckBox1->hide();
    CheckBox3 = new QCheckBox(u"Compatibility Mode (webcams and incompatible drivers)"_s, this);
    CheckBox3->setObjectName(u"CheckBox3"_s);
    Label1 = new QLabel(u"Note: some changes may require to re-engage capture mode"_s, this);
    Label1->setObjectName(u"Label1"_s);
    Label1->hide();

    const auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    VideoSettingsButton = button(u"VideoSettingsButton"_s, u"Video Settings"_s);
    CrossbarButton = button(u"CrossbarButton"_s, u"Crossbar"_s);
    TvTunerButton = button(u"TvTunerButton"_s, u"TV Tuner"_s);
    ChannelSetupButton = button(u"ChannelSetupButton"_s, u"Channel Setup"_s);
    AdvancedButton = button(u"AdvancedButton"_s, u"Advanced"_s);
    OkButton = button(u"OkButton"_s, u"OK"_s);
    OkButton->setDefault(true);
    CancelButton = button(u"CancelButton"_s, u"Cancel"_s);

    auto *deinterlace = new QHBoxLayout;
    deinterlace->addWidget(ComboBox1, 1);
    deinterlace->addWidget(ConfigButton);
    auto *pages = new QHBoxLayout;
    pages->addWidget(VideoSettingsButton);
    pages->addWidget(CrossbarButton);
    pages->addWidget(TvTunerButton);
    pages->addWidget(ChannelSetupButton);
    auto *closing = new QHBoxLayout;
    closing->addWidget(AdvancedButton);
    closing->addStretch();
    closing->addWidget(OkButton);
    closing->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addLayout(deinterlace);
    layout->addWidget(CheckBox1);
    layout->addWidget(CheckBox3);
    layout->addWidget(Label1);
    layout->addLayout(pages);
    layout->addLayout(closing);
    // The window follows its size hint, so it adapts when translated texts need more room, and the
    // user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Connected only after the captions are in: adding the first one changes the index, and the
    // slot uses ConfigButton, which does not exist at that point. The direct call at the end of
    // the constructor sets the button's first state instead.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TForm6::ComboBox1Change);
    connect(VideoSettingsButton, &QPushButton::clicked, this,
            [this] { PagesClick(Pages::VideoSettings); });
    connect(CrossbarButton, &QPushButton::clicked, this, [this] { PagesClick(Pages::Crossbar); });
    connect(TvTunerButton, &QPushButton::clicked, this, [this] { PagesClick(Pages::TvTuner); });
    connect(ConfigButton, &QPushButton::clicked, this, [this] { PagesClick(Pages::Config); });
    // The hooks are looked up at click time, so they may be set after construction; an empty one
    // makes the click do nothing.
    connect(ChannelSetupButton, &QPushButton::clicked, this, [this] {
        if (m_hooks.showChannelSetup)
            m_hooks.showChannelSetup();
    });
    connect(AdvancedButton, &QPushButton::clicked, this, [this] {
        if (m_hooks.showAdvanced)
            m_hooks.showAdvanced();
    });
    connect(OkButton, &QPushButton::clicked, this, &TForm6::OkClick);
    connect(CancelButton, &QPushButton::clicked, this, &TForm6::CancelClick);
    // Escape cancels as the button does.
    connect(this, &QDialog::rejected, this, &TForm6::CancelClick);
    ComboBox1Change();
    hide();
}

int TForm6::resolutionItem() const {
    return Resolutions->checkedId();
}

// An id that no button carries, such as -1, leaves the present selection as it is.
void TForm6::setResolutionItem(int item) {
    if (QAbstractButton *radio = Resolutions->button(item))
        radio->setChecked(true);
}

void TForm6::FormShow() {
    if (!m_hooks.settings)
        return;
    const Settings &s = *m_hooks.settings;
    CheckBox1->setChecked(s.compatibilityMode);
    setResolutionItem(resolutionItemForWidth(s.captureWidth, resolutionItem()));
    // Applied again at each show, so the dialog picks up the texts as they are at that moment.
    if (m_hooks.texts)
        applyDialogTexts(this, LanguageDialog::CaptureViewOptions, *m_hooks.texts);
    // A stored mode outside the list shows no selection.
    ComboBox1->setCurrentIndex(
        s.deinterlaceMode >= 0 && s.deinterlaceMode < ComboBox1->count() ? s.deinterlaceMode : -1);
    CheckBox3->setChecked(s.webcamMode);
    ComboBox1Change();
}

// The test is by position: only the third caption enables Config, and no selection (-1) disables
// it. Reordering deinterlaceCaptions() means changing this index too.
void TForm6::ComboBox1Change() {
    ConfigButton->setEnabled(ComboBox1->currentIndex() == 2);
}

// A missing captureEngaged hook counts as not engaged, so the user gets the notice rather than a
// page.
void TForm6::PagesClick(Pages pages) {
    if (m_hooks.captureEngaged && m_hooks.captureEngaged()) {
        if (m_hooks.showPages)
            m_hooks.showPages(pages);
        return;
    }
    if (m_hooks.dialogs)
        m_hooks.dialogs->showMessage(pages == Pages::Config ? u"Please engage tv mode first"_s
                                                            : u"Please engage capture mode first"_s,
                                     DialogService::Icon::Information, this);
}

// On an error the dialog stays open with the user's entries, and neither the reapply nor the
// signal happens.
void TForm6::OkClick() {
    if (!m_hooks.settings)
        return;
    CaptureViewChoice choice;
    // The frame rate is edited in another window, so its current text is fetched here; without
    // that hook the stored rate stands in and passes through the same check.
    choice.frameRateText = m_hooks.frameRateText ? m_hooks.frameRateText()
                                                 : QString::number(m_hooks.settings->captureFps);
    choice.deinterlaceMode = ComboBox1->currentIndex();
    choice.compatibilityMode = CheckBox1->isChecked();
    choice.webcamMode = CheckBox3->isChecked();
    choice.resolutionItem = resolutionItem();
    if (const std::optional<QString> error = acceptCaptureViewChoice(choice, *m_hooks.settings)) {
        // Not a number is an error; a number out of range is the Advanced Settings notice.
        const bool number = parseFrameRate(choice.frameRateText).fps.has_value();
        if (m_hooks.dialogs)
            m_hooks.dialogs->showMessage(
                *error, number ? DialogService::Icon::Information : DialogService::Icon::Error,
                this);
        return;
    }
    // Runs after the choice was accepted into the settings, so capture restarts with the new
    // values, and before the signal that makes other views refresh.
    if (m_hooks.reapply)
        m_hooks.reapply();
    emit captureOptionsChanged();
    hide();
}

// Only the deinterlacing box is put back here; the other widgets are reloaded by FormShow at the
// next show. Calling hide() rather than reject() matters, because reject() emits the signal that
// leads here.
void TForm6::CancelClick() {
    if (m_hooks.settings)
        ComboBox1->setCurrentIndex(m_hooks.settings->deinterlaceMode);
    hide();
}

void TForm6::showEvent(QShowEvent *event) {
    FormShow();
    QDialog::showEvent(event);
    // Centres on the owner's top-level window, using the frame so that the title bar counts. For
    // an 800x600 owner at (100, 100) and a 400x300 frame, the frame moves to (300, 250).
    if (QWidget *owner = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->window()->geometry().center());
        move(frame.topLeft());
    }
}

} // namespace zuv
