#pragma once

#include "capture/fmradio.h"

#include <QObject>

class QMainWindow;

namespace zuv {

struct MainWindowUi;
class PlayerCore;

// The main window's FM and mixer controls: the station list in the channel list box, the FM
// tuning bar, the "FM Stations" menu and the stations' pop-up menu, the Mute box, Audio Setup
// and the FM Station dialog.
class SoundCommands : public QObject, private FmStationView {
    Q_OBJECT
public:
    SoundCommands(MainWindowUi &ui, QMainWindow &window, PlayerCore &core);
    ~SoundCommands() override;

private:
    void showStations(const QStringList &lines) override;
    void showSelection(int index) override;
    void showBar();
    void buildStationMenu(const QStringList &lines);

    MainWindowUi &m_ui;
    QMainWindow &m_window;
    PlayerCore &m_core;
    bool m_filling = false;
};

} // namespace zuv
