#include "app/controlpanel.h"

#include "app/capturecommands.h"
#include "app/mainwindow.h"
#include "app/relaybox.h"
#include "app/secondarywindows.h"
#include "core/playercore.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zuv {

namespace {

constexpr int kHeight = 430;
constexpr int kTabsWidth = 400;

void setEntries(QComboBox *list, const QStringList &entries, int selected) {
    if (list->count() != entries.size() || [&] {
            for (int i = 0; i < entries.size(); ++i)
                if (list->itemText(i) != entries.at(i))
                    return true;
            return false;
        }()) {
        list->clear();
        list->addItems(entries);
    }
    list->setCurrentIndex(selected);
}

} // namespace

TForm13::TForm13(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(u"TForm13"_s);
    setWindowTitle(u"ZUV Player Control Panel"_s);
    buildControls();
    setHelpVisible(true, kWidthWithHelp);
    hide();
}

void TForm13::attach(Wiring wiring) {
    m_wiring = std::move(wiring);
}

void TForm13::helpFor(QWidget *control, const QString &helpControl) {
    m_help.insert(control, helpControl);
    control->installEventFilter(this);
}

void TForm13::buildControls() {
    auto *columns = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    columns->addLayout(left);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    PageControl1->setFixedWidth(kTabsWidth);
    left->addWidget(PageControl1);

    const auto check = [this](QWidget *parent, const QString &caption, const QString &name) {
        auto *box = new QCheckBox(caption, parent);
        box->setObjectName(name);
        helpFor(box, caption);
        return box;
    };
    const auto list = [this](QWidget *parent, QFormLayout *form, const QString &caption,
                             const QString &name, const QStringList &entries = {}) {
        auto *label = new QLabel(caption, parent);
        auto *combo = new QComboBox(parent);
        combo->setObjectName(name);
        combo->addItems(entries);
        form->addRow(label, combo);
        helpFor(label, caption);
        helpFor(combo, caption);
        return combo;
    };
    const auto button = [this](QWidget *parent, const QString &caption, const QString &name,
                               const QString &helpControl) {
        auto *b = new QPushButton(caption, parent);
        b->setObjectName(name);
        helpFor(b, helpControl);
        return b;
    };

    // General
    auto *general = new QWidget(PageControl1);
    auto *generalLayout = new QVBoxLayout(general);
    auto *generalForm = new QFormLayout;
    generalLayout->addLayout(generalForm);
    VideoRenderer = list(general, generalForm, u"Video Renderer"_s, u"VideoRenderer"_s,
                         {u"DSWindowEx"_s, u"VMR9"_s});
    AutoFullScreenStart = check(general, u"Auto Full Screen Start"_s, u"AutoFullScreenStart"_s);
    RememberMode = check(general, u"Remember Mode"_s, u"RememberMode"_s);
    CompactMode = check(general, u"Compact Mode"_s, u"CompactMode"_s);
    RememberWindowPosition =
        check(general, u"Remember Window Position"_s, u"RememberWindowPosition"_s);
    ShowLogo = check(general, u"Show Marlowen Logo"_s, u"ShowLogo"_s);
    FadeIn = check(general, u"Fade In When Starting"_s, u"FadeIn"_s);
    for (QWidget *box :
         std::initializer_list<QWidget *>{AutoFullScreenStart, RememberMode, CompactMode,
                                          RememberWindowPosition, ShowLogo, FadeIn})
        generalLayout->addWidget(box);
    generalLayout->addStretch();
    PageControl1->addTab(general, u"General"_s);

    // File Playback
    auto *file = new QWidget(PageControl1);
    auto *fileLayout = new QVBoxLayout(file);
    auto *fileForm = new QFormLayout;
    fileLayout->addLayout(fileForm);
    AspectRatio = list(file, fileForm, u"Aspect Ratio"_s, u"AspectRatio"_s, aspectRatioEntries());
    TimeSettings =
        list(file, fileForm, u"Time Settings"_s, u"TimeSettings"_s, {u"Elapsed"_s, u"Remaining"_s});
    OfferAutoResume = check(file, u"Offer Auto Resume"_s, u"OfferAutoResume"_s);
    AutoResume = check(file, u"Auto Resume"_s, u"AutoResume"_s);
    fileLayout->addWidget(OfferAutoResume);
    fileLayout->addWidget(AutoResume);
    auto *custom = new QGroupBox(u"Custom Mode"_s, file);
    auto *customLayout = new QVBoxLayout(custom);
    auto *customForm = new QFormLayout;
    customLayout->addLayout(customForm);
    AudioRenderer = list(custom, customForm, u"Audio Renderer"_s, u"AudioRenderer"_s);
    ApplyDeinterlace = check(custom, u"Apply Deinterlace"_s, u"ApplyDeinterlace"_s);
    customLayout->addWidget(ApplyDeinterlace);
    fileLayout->addWidget(custom);
    fileLayout->addStretch();
    PageControl1->addTab(file, u"File Playback"_s);

    // Capture Card
    auto *card = new QWidget(PageControl1);
    auto *cardLayout = new QVBoxLayout(card);
    auto *video = new QGroupBox(u"Video Setup"_s, card);
    auto *videoLayout = new QVBoxLayout(video);
    auto *videoForm = new QFormLayout;
    videoLayout->addLayout(videoForm);
    CaptureCard = list(video, videoForm, u"Capture Card"_s, u"CaptureCard"_s);
    Resolution =
        list(video, videoForm, u"Resolution"_s, u"Resolution"_s, captureResolutionEntries());
    Deinterlace = list(video, videoForm, u"Deinterlace"_s, u"Deinterlace"_s, deinterlaceEntries());
    CompatibilityMode = check(video, u"Compatibilty Mode"_s, u"CompatibilityMode"_s);
    AdvancedButton = button(video, u"Advanced"_s, u"AdvancedButton"_s, u"Advanced"_s);
    VideoWindowButton = button(video, u"Video Window"_s, u"VideoWindowButton"_s, u"Video Window"_s);
    auto *videoRow = new QHBoxLayout;
    videoRow->addWidget(CompatibilityMode);
    videoRow->addWidget(AdvancedButton);
    videoRow->addWidget(VideoWindowButton);
    videoLayout->addLayout(videoRow);
    cardLayout->addWidget(video);
    auto *audio = new QGroupBox(u"Audio Setup"_s, card);
    auto *audioLayout = new QVBoxLayout(audio);
    auto *audioForm = new QFormLayout;
    audioLayout->addLayout(audioForm);
    AudioCard = list(audio, audioForm, u"Audio Card"_s, u"AudioCard"_s);
    EnhancedAudioMode = check(audio, u"Enhanced Audio Mode"_s, u"EnhancedAudioMode"_s);
    AudioOptionsButton =
        button(audio, u"Audio Options"_s, u"AudioOptionsButton"_s, u"Audio Options"_s);
    auto *audioRow = new QHBoxLayout;
    audioRow->addWidget(EnhancedAudioMode);
    audioRow->addWidget(AudioOptionsButton);
    audioLayout->addLayout(audioRow);
    cardLayout->addWidget(audio);
    auto *channels = new QGroupBox(u"Channel Options"_s, card);
    auto *channelsLayout = new QHBoxLayout(channels);
    OsdChannelNames = check(channels, u"OSD Channel Names"_s, u"OsdChannelNames"_s);
    ChannelSetupButton =
        button(channels, u"Channel Setup"_s, u"ChannelSetupButton"_s, u"Channel Setup"_s);
    channelsLayout->addWidget(OsdChannelNames);
    channelsLayout->addWidget(ChannelSetupButton);
    cardLayout->addWidget(channels);
    cardLayout->addStretch();
    PageControl1->addTab(card, u"Capture Card"_s);

    // Broadcast Mode: with the relay it is taller than the panel's fixed height, so it scrolls.
    auto *broadcastScroll = new QScrollArea(PageControl1);
    broadcastScroll->setWidgetResizable(true);
    broadcastScroll->setFrameShape(QFrame::NoFrame);
    auto *broadcast = new QWidget(broadcastScroll);
    auto *broadcastLayout = new QVBoxLayout(broadcast);
    auto *bvideo = new QGroupBox(u"Video Setup"_s, broadcast);
    auto *bvideoLayout = new QVBoxLayout(bvideo);
    auto *bvideoForm = new QFormLayout;
    bvideoLayout->addLayout(bvideoForm);
    InputResolution = list(bvideo, bvideoForm, u"Input Resolution"_s, u"InputResolution"_s,
                           broadcastResolutionEntries());
    OutputResolution = list(bvideo, bvideoForm, u"Output Resolution"_s, u"OutputResolution"_s,
                            broadcastResolutionEntries());
    Codec = list(bvideo, bvideoForm, u"Codec"_s, u"Codec"_s, broadcastCodecEntries());
    UseDeinterlaceFilter = check(bvideo, u"Use Deinterlace Filter"_s, u"UseDeinterlaceFilter"_s);
    PreviewWhileBroadcast = check(bvideo, u"Preview While Broadcast"_s, u"PreviewWhileBroadcast"_s);
    bvideoLayout->addWidget(UseDeinterlaceFilter);
    bvideoLayout->addWidget(PreviewWhileBroadcast);
    broadcastLayout->addWidget(bvideo);
    auto *options = new QGroupBox(u"Options"_s, broadcast);
    auto *optionsLayout = new QVBoxLayout(options);
    SaveBroadcast = check(options, u"Save Broadcast"_s, u"SaveBroadcast"_s);
    CallvoteMode = check(options, u"Callvote Mode"_s, u"CallvoteMode"_s);
    DenyRemoteChannel = check(options, u"Deny Remote Channel"_s, u"DenyRemoteChannel"_s);
    BroadcastWindowButton =
        button(options, u"Broadcast Window"_s, u"BroadcastWindowButton"_s, u"Broadcast Window"_s);
    for (QWidget *w : std::initializer_list<QWidget *>{SaveBroadcast, CallvoteMode,
                                                       DenyRemoteChannel, BroadcastWindowButton})
        optionsLayout->addWidget(w);
    broadcastLayout->addWidget(options);
    Relay = new RelayBox(broadcast);
    broadcastLayout->addWidget(Relay);
    broadcastLayout->addStretch();
    broadcastScroll->setWidget(broadcast);
    PageControl1->addTab(broadcastScroll, u"Broadcast Mode"_s);

    auto *buttons = new QHBoxLayout;
    OkButton = new QPushButton(u"OK"_s, this);
    OkButton->setObjectName(u"OkButton"_s);
    CancelButton = new QPushButton(u"Cancel"_s, this);
    CancelButton->setObjectName(u"CancelButton"_s);
    Button3 = new QPushButton(u"Apply"_s, this);
    Button3->setObjectName(u"Button3"_s);
    HelpButton = new QPushButton(u"Hide Help"_s, this);
    HelpButton->setObjectName(u"HelpButton"_s);
    for (QPushButton *b : {OkButton, CancelButton, Button3, HelpButton})
        buttons->addWidget(b);
    left->addLayout(buttons);

    m_helpPane = new QWidget(this);
    auto *helpLayout = new QVBoxLayout(m_helpPane);
    helpLayout->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel(u"Information"_s, m_helpPane);
    Label1->setObjectName(u"Label1"_s);
    Memo1 = new QPlainTextEdit(m_helpPane);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    helpLayout->addWidget(Label1);
    helpLayout->addWidget(Memo1);
    columns->addWidget(m_helpPane, 1);

    connect(OkButton, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(HelpButton, &QPushButton::clicked, this, [this] { HelpToggleClick(); });
    for (QComboBox *sizes : {InputResolution, OutputResolution})
        connect(sizes, &QComboBox::activated, this, [this] { Disponibilitate(); });
    const auto run = [this](QPushButton *b, std::function<void()> TForm13::Wiring::*hook,
                            bool applyFirst) {
        connect(b, &QPushButton::clicked, this, [this, hook, applyFirst] {
            if (applyFirst)
                Button3Click();
            if (m_wiring.*hook)
                (m_wiring.*hook)();
        });
    };
    run(AdvancedButton, &Wiring::showAdvanced, false);
    run(VideoWindowButton, &Wiring::showCaptureViewOptions, true);
    run(AudioOptionsButton, &Wiring::showAudioSetup, false);
    run(ChannelSetupButton, &Wiring::showChannelSetup, false);
    run(BroadcastWindowButton, &Wiring::showBroadcastingOptions, true);
}

bool TForm13::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Enter) {
        const auto it = m_help.constFind(watched);
        if (it != m_help.cend())
            Memo1->setPlainText(controlPanelHelp(it.value()));
    }
    return QDialog::eventFilter(watched, event);
}

void TForm13::setHelpVisible(bool visible, int width) {
    m_helpPane->setVisible(visible);
    HelpButton->setText(visible ? u"Hide Help"_s : u"Show Help"_s);
    setFixedSize(width, kHeight);
}

void TForm13::showEvent(QShowEvent *event) {
    const bool help = m_wiring.core ? m_wiring.core->settings().controlPanelHelp : true;
    setHelpVisible(help, help ? kWidthWithHelp : kWidthWithoutHelp);
    if (m_wiring.centreOn) {
        QRect frame(QPoint(), size());
        frame.moveCenter(m_wiring.centreOn->frameGeometry().center());
        move(frame.topLeft());
    }
    GatherInfo();
    QDialog::showEvent(event);
}

void TForm13::HelpToggleClick() {
    const bool show = !m_helpPane->isVisibleTo(this);
    setHelpVisible(show, show ? kWidthWithHelpToggled : kWidthWithoutHelp);
    if (m_wiring.core)
        m_wiring.core->settings().controlPanelHelp = show;
}

ControlPanelState TForm13::controls() const {
    ControlPanelState s;
    s.videoRenderer = VideoRenderer->currentIndex();
    s.autoFullScreenStart = AutoFullScreenStart->isChecked();
    s.rememberMode = RememberMode->isChecked();
    s.compactMode = CompactMode->isChecked();
    s.rememberWindowPosition = RememberWindowPosition->isChecked();
    s.showLogo = ShowLogo->isChecked();
    s.fadeIn = FadeIn->isChecked();
    s.aspectRatio = AspectRatio->currentIndex();
    s.timeSettings = TimeSettings->currentIndex();
    s.offerAutoResume = OfferAutoResume->isChecked();
    s.autoResume = AutoResume->isChecked();
    for (int i = 0; i < AudioRenderer->count(); ++i)
        s.audioRenderers.append(AudioRenderer->itemText(i));
    s.audioRenderer = AudioRenderer->currentIndex();
    s.applyDeinterlace = ApplyDeinterlace->isChecked();
    for (int i = 0; i < CaptureCard->count(); ++i)
        s.captureCards.append(CaptureCard->itemText(i));
    s.captureCard = CaptureCard->currentIndex();
    s.resolution = Resolution->currentIndex();
    s.deinterlace = Deinterlace->currentIndex();
    s.compatibilityMode = CompatibilityMode->isChecked();
    for (int i = 0; i < AudioCard->count(); ++i)
        s.audioCards.append(AudioCard->itemText(i));
    s.audioCard = AudioCard->currentIndex();
    s.enhancedAudioMode = EnhancedAudioMode->isChecked();
    s.osdChannelNames = OsdChannelNames->isChecked();
    s.inputResolution = InputResolution->currentIndex();
    s.outputResolution = OutputResolution->currentIndex();
    s.codec = Codec->currentIndex();
    s.useDeinterlaceFilter = UseDeinterlaceFilter->isChecked();
    s.useDeinterlaceFilterEnabled = UseDeinterlaceFilter->isEnabled();
    s.previewWhileBroadcast = PreviewWhileBroadcast->isChecked();
    s.previewWhileBroadcastEnabled = PreviewWhileBroadcast->isEnabled();
    s.saveBroadcast = SaveBroadcast->isChecked();
    s.callvoteMode = CallvoteMode->isChecked();
    s.denyRemoteChannel = DenyRemoteChannel->isChecked();
    s.relay = Relay->controls();
    return s;
}

void TForm13::showControls(const ControlPanelState &s) {
    VideoRenderer->setCurrentIndex(s.videoRenderer);
    AutoFullScreenStart->setChecked(s.autoFullScreenStart);
    RememberMode->setChecked(s.rememberMode);
    CompactMode->setChecked(s.compactMode);
    RememberWindowPosition->setChecked(s.rememberWindowPosition);
    ShowLogo->setChecked(s.showLogo);
    FadeIn->setChecked(s.fadeIn);
    AspectRatio->setCurrentIndex(s.aspectRatio);
    TimeSettings->setCurrentIndex(s.timeSettings);
    OfferAutoResume->setChecked(s.offerAutoResume);
    AutoResume->setChecked(s.autoResume);
    setEntries(AudioRenderer, s.audioRenderers, s.audioRenderer);
    ApplyDeinterlace->setChecked(s.applyDeinterlace);
    setEntries(CaptureCard, s.captureCards, s.captureCard);
    Resolution->setCurrentIndex(s.resolution);
    Deinterlace->setCurrentIndex(s.deinterlace);
    CompatibilityMode->setChecked(s.compatibilityMode);
    setEntries(AudioCard, s.audioCards, s.audioCard);
    EnhancedAudioMode->setChecked(s.enhancedAudioMode);
    OsdChannelNames->setChecked(s.osdChannelNames);
    InputResolution->setCurrentIndex(s.inputResolution);
    OutputResolution->setCurrentIndex(s.outputResolution);
    Codec->setCurrentIndex(s.codec);
    UseDeinterlaceFilter->setChecked(s.useDeinterlaceFilter);
    UseDeinterlaceFilter->setEnabled(s.useDeinterlaceFilterEnabled);
    PreviewWhileBroadcast->setChecked(s.previewWhileBroadcast);
    PreviewWhileBroadcast->setEnabled(s.previewWhileBroadcastEnabled);
    SaveBroadcast->setChecked(s.saveBroadcast);
    CallvoteMode->setChecked(s.callvoteMode);
    DenyRemoteChannel->setChecked(s.denyRemoteChannel);
    Relay->setControls(s.relay);
}

void TForm13::GatherInfo() {
    if (!m_wiring.core)
        return;
    ControlPanelState state = controls();
    gatherControlPanel(*m_wiring.core, state);
    showControls(state);
}

void TForm13::Disponibilitate() {
    ControlPanelState state = controls();
    applyAvailability(state);
    showControls(state);
}

bool TForm13::Button3Click() {
    if (!m_wiring.core || !m_wiring.host)
        return false;
    return applyControlPanel(*m_wiring.core, *m_wiring.host, controls());
}

void TForm13::OkClick() {
    Button3Click();
    close();
}

void TForm13::CancelClick() {
    close();
}

namespace {

// The device menus' check marks.
class MenuMarks final : public ControlPanelHost {
public:
    explicit MenuMarks(MainWindowUi &windowUi) : ui(windowUi) {}
    void checkAudioRendererItem(int index) override { check(ui.Devices3, index); }
    void checkVideoDeviceItem(int index) override { check(ui.Devices, index); }
    void checkAudioDeviceItem(int index) override { check(ui.Devices2, index); }

private:
    static void check(QMenu *menu, int index) {
        const QList<QAction *> items = menu->actions();
        if (index >= 0 && index < items.size())
            items.at(index)->setChecked(true);
    }
    MainWindowUi &ui;
};

// A command bound by its window's own unit opens it; until then the window is shown here.
template <typename Window>
std::function<void()> commandOrWindow(TForm1 &window, const char *command) {
    return [&window, command] {
        if (window.commands().run(QString::fromLatin1(command)))
            return;
        if (auto *dialog = window.findChild<Window *>()) {
            dialog->show();
            dialog->raise();
        }
    };
}

} // namespace

void attachControlPanel(TForm13 *panel, TForm1 &window) {
    if (!panel)
        return;
    auto *marks = new MenuMarks(window.ui);
    QObject::connect(panel, &QObject::destroyed, panel, [marks] { delete marks; });
    TForm13::Wiring wiring;
    wiring.core = &window.core();
    wiring.host = marks;
    wiring.centreOn = &window;
    wiring.showAdvanced = [&window] {
        if (TForm15 *advanced = window.captureCommands().advancedSettings()) {
            advanced->setWindowModality(Qt::ApplicationModal);
            advanced->show();
            advanced->raise();
            advanced->activateWindow();
        }
    };
    wiring.showCaptureViewOptions = [&window] { window.captureCommands().CaptureView1Click(); };
    wiring.showAudioSetup = commandOrWindow<TForm14>(window, "AudioOptions1");
    wiring.showChannelSetup = commandOrWindow<TForm9>(window, "ChannelSetup1");
    wiring.showBroadcastingOptions = commandOrWindow<TForm8>(window, "BroadcastingOptions1");
    panel->attach(std::move(wiring));
    if (TForm6 *form6 = window.captureCommands().captureViewOptions())
        QObject::connect(form6, &TForm6::captureOptionsChanged, panel, &TForm13::GatherInfo);
    window.commands().bind(QStringLiteral("ControlPanel1"), [panel] {
        panel->show();
        panel->raise();
        panel->activateWindow();
    });
}

} // namespace zuv
