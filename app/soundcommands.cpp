#include "app/soundcommands.h"

#include "app/audiosetup.h"
#include "app/fmstation.h"
#include "app/mainwindow_ui.h"
#include "capture/soundmixer.h"
#include "core/playercore.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>

namespace zuv {

SoundCommands::SoundCommands(MainWindowUi &ui, QMainWindow &window, PlayerCore &core)
    : QObject(&window), m_ui(ui), m_window(window), m_core(core) {
    FmRadio &fm = core.fmRadio();
    fm.setView(this);
    connect(ui.ListBox2, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_filling && m_core.fmRadio().running())
            m_core.fmRadio().setSelected(chosenRow(*m_ui.ListBox2));
    });
    connect(ui.ListBox2, &QListWidget::itemClicked, this, [this] {
        if (m_core.fmRadio().running())
            m_core.fmRadio().ListBox2Click();
    });
    connect(&fm, &FmRadio::barChanged, this, [this] { showBar(); });
    connect(ui.TrackBar2, &QSlider::valueChanged, this, [this](int steps) {
        if (!m_filling)
            m_core.fmRadio().moveBar(steps);
    });
    connect(&fm, &FmRadio::stationMenuChanged, this,
            [this](const QStringList &lines) { buildStationMenu(lines); });

    CommandTable &commands = core.commands();
    connect(ui.CheckBox3, &QCheckBox::clicked, this, [this](bool checked) {
        m_core.commands().setChecked(QStringLiteral("Mute1"), checked);
        m_core.commands().run(QStringLiteral("Mute1"));
    });
    connect(&commands, &CommandTable::checkedChanged, this, [this](const QString &id, bool on) {
        if (id == QLatin1String("Mute1")) {
            const QSignalBlocker blocker(m_ui.CheckBox3);
            m_ui.CheckBox3->setChecked(on);
        }
    });
    commands.bind(QStringLiteral("AudioOptions1"), [this] {
        if (auto *setup = m_window.findChild<TForm14 *>()) {
            setup->show();
            setup->raise();
        }
    });
    commands.bind(QStringLiteral("Edit1"), [this] {
        if (auto *station = m_window.findChild<TForm12 *>())
            station->Edit1Click();
    });
}

SoundCommands::~SoundCommands() {
    m_core.fmRadio().setView(nullptr);
}

void SoundCommands::showStations(const QStringList &lines) {
    m_filling = true;
    m_ui.ListBox2->clear();
    m_ui.ListBox2->addItems(lines);
    m_filling = false;
}

void SoundCommands::showSelection(int index) {
    m_filling = true;
    m_ui.ListBox2->setCurrentRow(index);
    m_filling = false;
}

void SoundCommands::showBar() {
    const FmRadio &fm = m_core.fmRadio();
    m_filling = true;
    m_ui.TrackBar2->setRange(fm.barRange().minimum, fm.barRange().maximum);
    m_ui.TrackBar2->setValue(fm.barPosition());
    m_filling = false;
    if (fm.running()) {
        m_ui.DSTrackBar1->hide();
        m_ui.RxSlider1->hide();
        m_ui.TrackBar2->show();
    } else {
        m_ui.TrackBar2->hide();
    }
}

void SoundCommands::buildStationMenu(const QStringList &lines) {
    QMenu *menu = m_ui.menu(QStringLiteral("Stations1"));
    if (!menu)
        return;
    menu->clear();
    auto *group = new QActionGroup(menu);
    for (int i = 0; i < lines.size(); ++i) {
        QAction *item = menu->addAction(lines.at(i));
        item->setCheckable(true);
        item->setActionGroup(group);
        const int tag = i + 1;
        connect(item, &QAction::triggered, this,
                [this, tag] { m_core.fmRadio().OnSelectCanale2(tag); });
    }
}

} // namespace zuv
