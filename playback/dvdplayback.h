#pragma once

#include "model/sourcemode.h"
#include "playback/dvdbookmark.h"
#include "playback/dvdtimecode.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QWidget;
typedef struct _GstElement GstElement;
typedef struct _GstEvent GstEvent;

namespace zuv {

class DialogService;
class FilterGraph;
class ModeSwitch;
struct OpenResult;

// Plays DVD-Video discs and folders through GStreamer's DVD navigator (rsndvdbin).
//
// Opening never blocks the window: PlayDVD hands the navigator to the graph, which opens it in
// the background, and returns; the disc runs once it has prerolled, or the failure is
// reported, from the event loop. While the disc plays,
// a one-second tick reads title, chapter and time from the navigator and reports changes
// (FilterGraph1DVDTitleChange, FilterGraph1DVDChapterStart, FilterGraph1DVDCurrentHMSFTime).
class DvdPlayback : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(int, const QString &)> setStatusPanel;
        std::function<QString()> bookmarkFile;  // the program folder's bookmark.bmk
        std::function<bool()> vmr9Chosen;       // the VMR9 renderer, which plays no disc
        std::function<QWidget *()> dialogOwner; // where Open DVD is centred; null: the screen
        std::function<void()> fileLayout;       // the main window's file layout
    };

    static const QString kPlayError;
    static const QString kRenderFail;
    static const QString kDecNotEnough;
    static const QString kInvalidArg;
    static const QString kVolInvalid;
    static const QString kVolUnknown;
    static const QString kStreamsFailed;

    DvdPlayback(SourceState &state, FilterGraph &graph, ModeSwitch &cleanup, DialogService &dialogs,
                Hooks hooks, QObject *parent = nullptr);
    ~DvdPlayback() override;

    // Open DVD: asks for a VIDEO_TS.IFO and plays it in the file layout.
    void DVD1Click();
    // path: the chosen VIDEO_TS.IFO, or empty for the default drive (or to resume a loaded disc).
    void PlayDVD(const QString &path);
    // Lets go of a disc that is still opening; nothing is reported.
    void cancel();
    bool isOpening() const;
    // The graph holds a disc this unit opened.
    bool discLoaded() const;
    void setOpenTimeout_ms(int timeout_ms) { m_openTimeout_ms = timeout_ms; }
    // The drive opened for an empty path.
    void setDefaultDevice(const QString &device) { m_defaultDevice = device; }

    // DVD Controls. Each acts only while a disc is loaded; a refusal has no visible effect.
    void FrameStep1Click();
    void RootMenu1Click();
    void itleMenu1Click();
    void NextChapter1Click();
    void PreviousChapter1Click();
    void FastForward1Click();
    void Rewind1Click();
    void SaveBookmark1Click();
    void RestoreBookmark1Click();

    // The slider was released at this value (seconds into the title).
    void RxSlider1MouseUp(int value);
    // Pointer over the picture, in the disc's video pixels: highlights or activates the menu
    // button there.
    void DSVideoWindowEx1MouseMove(QPoint videoPosition);
    void DSVideoWindowEx1MouseDown(QPoint videoPosition);

    // The navigator's current place; nothing when no disc is loaded.
    std::optional<DvdNavigatorState> currentState() const;
    double playSpeed() const { return m_speed; }

    // Reads the navigator now, as the one-second tick does.
    void poll();

signals:
    void FilterGraph1DVDTitleChange(int title);
    void FilterGraph1DVDChapterStart(int chapter);
    void FilterGraph1DVDCurrentHMSFTime(zuv::DvdTimeCode current);
    // The DVD items in place of the file's: Timeline hidden, DVD Controls shown, Panel2 hidden.
    void itemsRequested();
    // The title-time slider: its range and place, in seconds; and back at 0, shown.
    void sliderChanged(int maximum, int value);
    void sliderReset();
    // The disc plays.
    void started();
    // The disc could not be rendered; the messages were shown.
    void failed(const QStringList &messages);

private:
    GstElement *pipeline() const;
    GstElement *titlePipeline() const;
    bool sendNavigationCommand(int command);
    bool seekChapterBy(int step);
    bool playAtSpeed(double speed);
    // One step of rewinding: back by the speed's worth of a step, at normal rate.
    void rewindStep();
    // The rate seeks ask of the navigator, which cannot play backwards.
    double navigatorRate() const { return m_speed > 0 ? m_speed : 1.0; }
    bool seekTitleTime(qint64 position_ns);
    void onOpened(quint64 token, const OpenResult &result);
    void finishOpening();
    void runRefused();
    void failOpening(const QStringList &messages, const QString &reason);
    void dropPending();
    // True when the events were handed to the graph's worker.
    bool sendToNavigator(std::vector<GstEvent *> events);

    SourceState &m_state;
    FilterGraph &m_graph;
    ModeSwitch &m_cleanup;
    DialogService &m_dialogs;
    Hooks m_hooks;

    int m_openTimeout_ms = 15000;
    QString m_defaultDevice = QStringLiteral("/dev/dvd");
    QString m_device;
    bool m_defaultDrive = false;
    bool m_pending = false;                // the graph is opening a disc this unit handed it
    const GstElement *m_opening = nullptr; // that pipeline, for comparison only
    GstElement *m_loaded = nullptr;        // the pipeline the graph took from us, borrowed
    quint64 m_token = 0; // raised by every PlayDVD and cancel, to drop older outcomes
    QTimer m_tick;
    QTimer m_rewind; // runs while rewinding
    bool DvdSeeking = false;
    double m_speed = 1.0;
    double m_takenSpeed = 1.0;    // the last speed the navigator took
    qint64 m_lastPosition_ns = 0; // the navigator's last known place in the title
    int m_title = -1;
    int m_chapter = -1;
};

} // namespace zuv
