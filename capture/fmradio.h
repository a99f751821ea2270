#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace zuv {

class ChannelTuner;
class RegistryStore;

// The FM tuning bar counts 10 kHz steps; its range comes from the tuner's range in hertz.
struct FmBarRange {
    int minimum = 0;
    int maximum = 0;
    bool operator==(const FmBarRange &) const = default;
};
FmBarRange fmBarRange(qint64 minimum_hz, qint64 maximum_hz);
// 10450 -> "104.50": the steps with a point before the last two digits.
QString fmText(int steps);

// A station line: "104.50" or "104.50 - name". Its 10 kHz steps (the frequency without its
// point); nullopt with *error set to the conversion error when the rest is not a number.
std::optional<long> stationSteps(const QString &line, QString *error);
// The two parts the FM Station dialog edits: before " - " and after it.
QString stationFrequencyPart(const QString &line);
QString stationNamePart(const QString &line);
// The dialog's OK: nullopt when the frequency has no point ("Incorrect FM frequency").
std::optional<QString> editedStationLine(const QString &frequency, const QString &name);

// The FMStations subkey: "statii" (the count minus one) and one text value per station.
QStringList readFmStations(const RegistryStore &store, QString *problem = nullptr);
bool writeFmStations(RegistryStore &store, const QStringList &stations);

// Where the stations show: the main window's channel list box, which TV mode shares.
class FmStationView {
public:
    virtual ~FmStationView() = default;
    virtual void showStations(const QStringList &lines) = 0;
    virtual void showSelection(int index) = 0;
};

// The FM radio's own state: the station list (edited in memory until saved), its selection, the
// tuning bar and the frequency text; it tunes the card's tuner in FM mode.
class FmRadio : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<ChannelTuner *()> tuner;       // null while no card is open
        std::function<void(const QString &)> status; // the first status-bar panel
        std::function<void(const QString &)> message;
        std::function<void(const QString &)> log;
    };
    FmRadio(RegistryStore &store, Hooks hooks, QObject *parent = nullptr);

    void setView(FmStationView *view);

    const QStringList &stations() const { return m_stations; }
    int selected() const { return m_selected; }
    // The user selected a line (no tuning: that is ListBox2Click).
    void setSelected(int index);
    // The program selects a line: the list shows it.
    void select(int index);
    // The last FM station index (VALUE271).
    int lastStation() const { return m_lastStation; }
    void setLastStation(int index) { m_lastStation = index; }

    // FM mode runs: the tuning bar shows and the channel list holds the stations.
    bool running() const { return m_running; }
    FmBarRange barRange() const { return m_range; }
    int barPosition() const { return m_position; }
    QString currentText() const { return m_currentText; }

    // Empties the list and loads the stored stations; the "FM Stations" menu follows.
    void ReadStatiiReg();
    // Saves the list as the stored stations.
    bool StatiiREG();
    // FM starts: the bar shows with the tuner's range; a position outside it moves in (and tunes).
    void showBar(FmBarRange range);
    // FM ends: the bar goes and the list belongs to the TV channels again.
    void hideBar();
    // The bar moved (by the user or by a station): tunes its frequency once per new position.
    void moveBar(int steps);
    void TrackBar2Change();
    // Tunes the selected station; false after the conversion error, which is shown, or handed
    // to the caller when it asks for it.
    bool ListBox2Click(QString *conversionError = nullptr);
    // An item of the "FM Stations" menu (tag = index + 1).
    void OnSelectCanale2(int tag);

    // The list's pop-up menu.
    void Add2Click();
    void Delete1Click();
    void Clear2Click();
    void Save1Click();
    // The FM Station dialog's OK with the line it built: replaces the selected line, or appends.
    void acceptEditedLine(const QString &line);

signals:
    void barChanged();
    void runningChanged(bool running);
    // The "FM Stations" menu is rebuilt (only when the stations are read).
    void stationMenuChanged(const QStringList &lines);

private:
    void showList();

    RegistryStore &m_store;
    Hooks m_hooks;
    FmStationView *m_view = nullptr;
    QStringList m_stations;
    int m_selected = -1;
    int m_lastStation = 0;
    bool m_running = false;
    FmBarRange m_range{0, 10};
    int m_position = 0;
    QString m_currentText;
};

} // namespace zuv
