// The main window's playlist box, position bar, Auto Resume question, playlist editor, timeline and
// audio renderer menu: each shows the core's state and hands the user's choice to it.
#include "app/mainwindow.h"

#include "app/secondarywindows.h"
#include "platform/dialogs.h"
#include "platform/filtergraph.h"
#include "platform/filterplaceholder.h"
#include "platform/processes.h"
#include "playback/autoresumedialog.h"
#include "playback/playlisteditor.h"
#include "playback/positionbar.h"
#include "playback/resumelist.h"
#include "playback/timedisplay.h"
#include "playback/timelinewindow.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

namespace zuv {

void TForm1::wirePlayback() {
    Playlist &playlist = m_core->playback().file->playlist();
    connect(&playlist, &Playlist::appended, ui.ListBox1,
            [this](const TPlayListItem &entry) { ui.ListBox1->addItem(entry.name); });
    connect(&playlist, &Playlist::cleared, ui.ListBox1, &QListWidget::clear);
    connect(&playlist, &Playlist::selectionChanged, ui.ListBox1,
            [this](int index) { ui.ListBox1->setCurrentRow(index); });
    connect(ui.ListBox1, &QListWidget::currentRowChanged, &playlist, &Playlist::select);
    m_positionBar = std::make_unique<PositionBar>(ui.DSTrackBar1, graph());
    connect(m_positionBar.get(), &PositionBar::ticked, this, [this] { DSTrackBar1Timer(); });

    // The "Repeat" box, like its menu item, mirrors the option.
    PlayerOptions &options = m_core->options();
    ui.CheckBox1->setChecked(options.repeat());
    connect(ui.CheckBox1, &QCheckBox::clicked, &options, &PlayerOptions::setRepeat);
    connect(&options, &PlayerOptions::repeatChanged, ui.CheckBox1, &QCheckBox::setChecked);

    connect(ui.PopupMenu2, &QMenu::aboutToShow, this, [this] {
        ui.action(QStringLiteral("Clear1"))
            ->setEnabled(!m_core->playback().file->playlist().isEmpty());
    });
    ui.ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui.ListBox1, &QListWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        ui.PopupMenu2->popup(ui.ListBox1->viewport()->mapToGlobal(at));
    });
    connect(ui.ListBox1, &QListWidget::itemDoubleClicked, m_core->playback().file.get(),
            &FileSession::ListBox1DblClick);
}

void TForm1::openRecentFile(int entry) {
    m_core->playback().file->OnSelectFilm(
        ResumeList(*m_services.registry, settings().resumeCount).name(entry));
}

void TForm1::askResume(std::function<void(FilePlaybackHost::ResumeAnswer)> answered) {
    using Answer = FilePlaybackHost::ResumeAnswer;
    auto *form10 = findChild<TForm10 *>();
    const PlayerOptions &options = m_core->options();
    if (!options.autoResume() && form10) {
        connect(form10, &TForm10::answered, this, &TForm1::resumeOptionsAnswered,
                Qt::UniqueConnection);
        // Closing the question unanswered abandons it.
        form10->ask(options.offerAutoResume(), [form10, answered = std::move(answered)](bool ok) {
            if (!ok)
                return answered(Answer::Abandoned);
            answered(form10->resumeChosen() ? Answer::Resume : Answer::FromStart);
        });
        return;
    }
    const bool resume = form10 ? form10->resumeChosen() : true;
    answered(resume ? Answer::Resume : Answer::FromStart);
}

void TForm1::resumeOptionsAnswered(bool offerAutoResume, bool autoResume) {
    m_core->options().setOfferAutoResume(offerAutoResume);
    m_core->options().setAutoResume(autoResume);
}

// --- Playlist editor, position and timeline -----------------------------------------------------

void TForm1::PlaylistEditor1Click() {
    auto *editor = findChild<TForm16 *>();
    if (!editor)
        return;
    TForm16::Wiring wiring;
    wiring.dialogs = m_services.dialogs;
    wiring.programFolder = m_services.paths.programFolder();
    wiring.mediaFilter = mediaFileFilter();
    wiring.mainPlaylist = [this] {
        QStringList lines;
        for (const TPlayListItem &entry : m_core->playback().file->playlist().entries())
            lines.append(entry.folder + entry.name);
        return lines;
    };
    wiring.accept = [this](const QStringList &lines) {
        m_core->playback().file->acceptEditedPlaylist(lines);
    };
    editor->setWiring(std::move(wiring));
    editor->FormShow();
    editor->open(); // OK hands the edited lines over through the wiring
}

void TForm1::DSTrackBar1Timer() {
    // Hand-built graphs (custom files, devices, streams) and discs keep the panels to themselves.
    if (graph().mode() != GraphMode::Normal)
        return;
    ui.Panel2->hide();
    const TimeTexts texts = timeTexts(graph().currentPosition_100ns(), graph().stopPosition_100ns(),
                                      commands().isChecked(QStringLiteral("Elapsed1")));
    setStatusPanel(1, texts.first);
    setStatusPanel(2, texts.total);
}

void TForm1::imeline1Click() {
    auto *timeline = findChild<TForm18 *>();
    if (!timeline)
        return;
    if (!m_timelineBound) {
        m_timelineBound = true;
        const QList<QIcon> pictures{ui.SpeedButton1->icon(),  ui.SpeedButton2->icon(),
                                    ui.SpeedButton3->icon(),  ui.SpeedButton6->icon(),
                                    ui.SpeedButton11->icon(), ui.SpeedButton14->icon(),
                                    ui.SpeedButton12->icon(), ui.SpeedButton7->icon()};
        const auto run = [this](const char *id) {
            return [this, id] { commands().run(QString::fromLatin1(id)); };
        };
        timeline->FormCreate(graph(), pictures,
                             {run("Play1"), run("Pause1"), run("Stop1"), run("SpeedButton6"),
                              run("SpeedButton11"), run("SpeedButton14"), run("SpeedButton12"),
                              run("SpeedButton7")});
        timeline->left = settings().timelineLeft;
        timeline->top = settings().timelineTop;
        connect(timeline, &TForm18::placeRemembered, this, [this](int left, int top) {
            settings().timelineLeft = left;
            settings().timelineTop = top;
        });
    }
    timeline->FormShow();
}

// --- Capture devices and audio renderers
// ----------------------------------------------------------

void TForm1::buildDeviceMenus() {
    const auto fill = [this](QMenu *menu, QActionGroup *group, const QList<CaptureDevice> &devices,
                             void (CaptureDeviceChoice::*select)(int)) {
        for (int index = 0; index < devices.size(); ++index) {
            QAction *item = menu->addAction(devices.at(index).name);
            item->setCheckable(true);
            item->setData(index);
            group->addAction(item);
            connect(item, &QAction::triggered, m_core.get(),
                    [this, select, index] { (m_core->captureDevices().*select)(index); });
        }
    };
    fill(ui.Devices, ui.videoDeviceGroup, m_core->captureDevices().videoCaptureDevices(),
         &CaptureDeviceChoice::OnSelectDevice);
    fill(ui.Devices2, ui.audioDeviceGroup, m_core->captureDevices().audioCaptureDevices(),
         &CaptureDeviceChoice::OnSelectDevice2);

    const QList<AudioRendererDevice> &renderers = m_core->playback().renderers->devices();
    for (int index = 0; index < renderers.size(); ++index) {
        QAction *item = ui.Devices3->addAction(renderers.at(index).name);
        item->setCheckable(true);
        ui.audioRendererGroup->addAction(item);
        connect(item, &QAction::triggered, m_core.get(),
                [this, index] { m_core->playback().renderers->OnSelectDevice3(index); });
    }
    const int stored = settings().audioRendererItem;
    if (stored >= 0 && stored < renderers.size()) {
        ui.Devices3->actions().at(stored)->setChecked(true);
        m_core->playback().renderers->OnSelectDevice3(stored);
    }
}

void TForm1::reselectCaptureDevices() {
    const RestoredDeviceChoice &restored = m_core->captureDevices().restoredDeviceChoice();
    if (restored.checkedVideoItem)
        ui.Devices->actions().at(*restored.checkedVideoItem)->setChecked(true);
    if (restored.checkedAudioItem)
        ui.Devices2->actions().at(*restored.checkedAudioItem)->setChecked(true);
    m_core->captureDevices().reselectDevices();
}

} // namespace zuv
