#include "app/channelcommands.h"

#include "app/capturecommands.h"
#include "app/channelsetup.h"
#include "app/mainwindow_ui.h"
#include "app/secondarywindows.h"
#include "app/toolcommands.h"
#include "app/videodisplay.h"
#include "capture/channelunit.h"
#include "capture/fmradio.h"
#include "core/playercore.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "tools/settingstransfer.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>

namespace zuv {

namespace {

const QString kEngageCapture = QStringLiteral("Please engage capture mode first");

} // namespace

ChannelCommands::ChannelCommands(MainWindowUi &windowUi, QMainWindow &window, PlayerCore &core,
                                 VideoDisplay &display, ToolCommands &tools,
                                 CaptureCommands &capture)
    : QObject(&window), ui(windowUi), m_window(window), m_core(core), m_display(display),
      m_tools(tools), m_capture(capture) {
    ChannelUnit &channels = m_core.channels();
    connect(&channels, &ChannelUnit::listChanged, this, [this] { refreshList(); });
    connect(&channels, &ChannelUnit::selectionChanged, this,
            [this](int index) { refreshSelection(index); });
    connect(&channels, &ChannelUnit::channelNameOnScreen, this,
            [this](const QString &name) { showChannelName(name); });
    // While the FM tuning bar shows, the list holds FM stations: those clicks are FM's.
    connect(ui.ListBox2, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_mirroring && !m_core.fmRadio().running())
            m_core.channels().select(chosenRow(*ui.ListBox2));
    });
    connect(ui.ListBox2, &QListWidget::itemClicked, this, [this] {
        if (m_core.fmRadio().running())
            return;
        m_core.channels().select(ui.ListBox2->currentRow());
        m_core.tv().ListBox2Click();
    });
    connect(ui.ListBox2, &QListWidget::itemDoubleClicked, this, [this] { ListBox2DblClick(); });
    for (const char *id : {"ChannelSetup1", "ChannelSetup2"})
        m_core.commands().bind(QString::fromLatin1(id), [this] { ChannelSetup1Click(); });

    TvSession::ChannelViewHooks hooks;
    hooks.imageLevels = [this] {
        const Settings &s = m_core.settings();
        return m_display.imageLevels().value_or(
            ImageLevels{s.brightness, s.contrast, s.hue, s.saturation});
    };
    hooks.setImageLevels = [this](const ImageLevels &levels) { m_display.setImageLevels(levels); };
    m_core.tv().setChannelViewHooks(std::move(hooks));
}

void ChannelCommands::refreshList() {
    ChannelUnit &channels = m_core.channels();
    m_mirroring = true;
    ui.ListBox2->clear();
    ui.ListBox2->addItems(channels.names());
    ui.ListBox2->setCurrentRow(channels.selectedIndex());
    m_mirroring = false;
    // The "Channels" menu: one radio item per channel, its number as the tag.
    QMenu *menu = ui.menu(QStringLiteral("Channels1"));
    if (!menu)
        return;
    for (QAction *item : ui.channelGroup->actions()) {
        ui.channelGroup->removeAction(item);
        menu->removeAction(item);
        item->deleteLater();
    }
    for (const TChannel &channel : channels.channels()) {
        auto *item = new QAction(channel.name, menu);
        item->setCheckable(true);
        item->setData(channel.number.toInt());
        ui.channelGroup->addAction(item);
        menu->addAction(item);
        item->setChecked(ui.channelGroup->actions().size() - 1 == channels.selectedIndex());
        connect(item, &QAction::triggered, this,
                [this, item] { m_core.tv().OnSelectCanale(item->data().toInt()); });
    }
}

void ChannelCommands::refreshSelection(int index) {
    m_mirroring = true;
    ui.ListBox2->setCurrentRow(index);
    m_mirroring = false;
    const QList<QAction *> items = ui.channelGroup->actions();
    if (index >= 0 && index < items.size())
        items.at(index)->setChecked(true);
}

void ChannelCommands::showChannelName(const QString &name) {
    ui.Timer7->stop();
    QFont font = ui.Memo2->font();
    font.setBold(true);
    font.setPointSize(25);
    ui.Memo2->setFont(font);
    ui.Memo2->resize(ui.Memo2->width(), 75);
    ui.Memo2->setPlainText(name);
    m_display.windowState().setOnScreenMemoShown(true);
    ui.Memo2->raise();
    ui.Timer7->start(4000);
}

TForm9 *ChannelCommands::channelSetup() {
    if (m_form9)
        return m_form9;
    m_form9 = m_window.findChild<TForm9 *>();
    if (!m_form9)
        return nullptr;
    TForm9::Hooks hooks;
    hooks.channels = &m_core.channels();
    hooks.dialogs = m_core.services().dialogs;
    hooks.texts = &m_tools.languageTexts();
    hooks.graphActive = [this] { return m_core.graph().isActive(); };
    hooks.captureMode = [this] { return m_core.graph().mode() == GraphMode::Capture; };
    hooks.mainSelection = [this] { return m_core.channels().selectedIndex(); };
    // The bars take the ranges of the controls they stand for and the values of the state
    // those controls mirror.
    hooks.mixerSlider = [this](int *minimum, int *maximum, int *value) {
        *minimum = ui.SoundLevel2->minimum();
        *maximum = ui.SoundLevel2->maximum();
        *value = m_core.tvVolume();
    };
    hooks.setMixerVolume = [this](int volume) { m_core.setTvVolume(volume); };
    hooks.imageBars = [this](TForm9::Hooks::Bar bars[4]) {
        TColorControlForm *colors = m_display.colorForm();
        const std::optional<ImageLevels> levels = m_display.imageLevels();
        if (!colors || !levels)
            return;
        QSlider *const sliders[] = {colors->TrackBar1, colors->TrackBar2, colors->TrackBar3,
                                    colors->TrackBar4};
        const int values[] = {levels->brightness, levels->contrast, levels->hue,
                              levels->saturation};
        for (int i = 0; i < 4; ++i)
            bars[i] = {sliders[i]->minimum(), sliders[i]->maximum(), sliders[i]->tickInterval(),
                       values[i]};
    };
    hooks.setImageBar = [this](int bar, int value) { m_display.setImageLevel(bar, value); };
    hooks.checkColorControls = [this] { m_display.CheckColorControlSupport(); };
    hooks.getFormatTv = [this] { return m_core.tv().GetFormatTv(); };
    hooks.putFormatTv = [this](qint32 standard) { m_core.tv().PutFormatTv(standard); };
    hooks.videoSettings = [this] {
        if (!m_core.tv().liveCaptureEngaged()) {
            m_core.services().dialogs->showMessage(kEngageCapture, DialogService::Icon::None,
                                                   m_form9);
            return;
        }
        m_capture.ShowPropPage();
    };
    hooks.exportChannels = [this] { m_tools.ExportZUVPlayerSettings(RegSubtree::Channels); };
    hooks.importChannels = [this] { m_tools.ImportZUVPlayerSettings(RegSubtree::Channels); };
    m_form9->setHooks(std::move(hooks));
    return m_form9;
}

void ChannelCommands::ChannelSetup1Click() {
    TForm9 *form9 = channelSetup();
    if (!form9)
        return;
    form9->PageControl1->setEnabled(m_core.graph().mode() == GraphMode::Capture);
    showChannelSetup();
}

void ChannelCommands::showChannelSetup() {
    TForm9 *form9 = channelSetup();
    if (!form9)
        return;
    form9->show();
    form9->raise();
}

void ChannelCommands::ListBox2DblClick() {
    if (m_core.source().mode() == SourceMode::Fm)
        return;
    ChannelSetup1Click();
}

} // namespace zuv
