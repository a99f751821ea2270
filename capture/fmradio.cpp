#include "capture/fmradio.h"
#include "capture/captureresult.h"

#include "capture/channeltuner.h"
#include "model/program.h"
#include "platform/registry.h"

#include <QLoggingCategory>

#include <algorithm>
#include <climits>

namespace zuv {

namespace {

const QString kStatii = QStringLiteral("statii");

QString stationsKey() {
    return settingsSubKeyPath(QStringLiteral("FMStations"));
}

} // namespace

FmBarRange fmBarRange(qint64 minimum_hz, qint64 maximum_hz) {
    return {int(minimum_hz / 10000), int(maximum_hz / 10000)};
}

QString fmText(int steps) {
    QString text = QString::number(steps);
    text.insert(std::max<qsizetype>(text.size() - 2, 0), QLatin1Char('.'));
    return text;
}

std::optional<long> stationSteps(const QString &line, QString *error) {
    QString text = line;
    const qsizetype hyphen = text.indexOf(QLatin1Char('-'));
    if (hyphen >= 0) // the blank before the hyphen goes with it
        text.truncate(std::max<qsizetype>(hyphen - 1, 0));
    // The point of the frequency goes; "104.50" is 10450 steps and "104.5" 1045.
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0)
        text.remove(point, 1);
    bool ok = false;
    const long steps = text.trimmed().toLong(&ok);
    if (!ok || text.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("'%1' is not a valid integer value").arg(text);
        return std::nullopt;
    }
    return steps;
}

QString stationFrequencyPart(const QString &line) {
    const qsizetype hyphen = line.indexOf(QLatin1Char('-'));
    if (hyphen < 0)
        return line;
    return line.left(std::max<qsizetype>(hyphen - 1, 0));
}

QString stationNamePart(const QString &line) {
    const qsizetype hyphen = line.indexOf(QLatin1Char('-'));
    if (hyphen < 0)
        return QString();
    return line.mid(hyphen + 2);
}

std::optional<QString> editedStationLine(const QString &frequency, const QString &name) {
    if (!frequency.contains(QLatin1Char('.')))
        return std::nullopt;
    if (name.isEmpty())
        return frequency;
    return frequency + QStringLiteral(" - ") + name;
}

QStringList readFmStations(const RegistryStore &store, QString *problem) {
    QStringList stations;
    const QString key = stationsKey();
    if (!store.keyExists(Hive::CurrentUser, key))
        return stations;
    const std::optional<RegValue> count = store.value(Hive::CurrentUser, key, kStatii);
    const std::optional<quint32> last =
        count && count->type == RegType::Dword ? decodeRegDword(count->data) : std::nullopt;
    if (!last) {
        if (problem && count)
            *problem = QStringLiteral("fm stations: \"statii\" is not a number, no stations");
        return stations;
    }
    // Stored as a signed count minus one: -1 is an empty list.
    const qint64 n = qint32(*last);
    for (qint64 i = 0; i <= n; ++i) {
        const std::optional<RegValue> station =
            store.value(Hive::CurrentUser, key, QString::number(i));
        // A gap or a value of another type means the count is not ours; the list ends there.
        if (!station || (station->type != RegType::Sz && station->type != RegType::ExpandSz)) {
            if (problem)
                *problem = QStringLiteral("fm stations: station %1 of %2 missing, list ends")
                               .arg(i)
                               .arg(n + 1);
            break;
        }
        stations << decodeRegText(station->data);
    }
    return stations;
}

bool writeFmStations(RegistryStore &store, const QStringList &stations) {
    const QString key = stationsKey();
    RegistryStore::Batch batch(store);
    bool saved = store.createKey(Hive::CurrentUser, key) &&
                 store.setValue(Hive::CurrentUser, key,
                                {kStatii, RegType::Dword,
                                 encodeRegDword(quint32(qint32(stations.size()) - 1))});
    for (qsizetype i = 0; saved && i < stations.size(); ++i)
        saved = store.setValue(Hive::CurrentUser, key,
                               {QString::number(i), RegType::Sz, encodeRegText(stations.at(i))});
    return saved && batch.commit();
}

FmRadio::FmRadio(RegistryStore &store, Hooks hooks, QObject *parent)
    : QObject(parent), m_store(store), m_hooks(std::move(hooks)) {}

void FmRadio::setView(FmStationView *view) {
    m_view = view;
    if (m_view && m_running)
        showList();
}

void FmRadio::showList() {
    if (!m_view)
        return;
    m_view->showStations(m_stations);
    m_view->showSelection(m_selected);
}

void FmRadio::setSelected(int index) {
    m_selected = index >= 0 && index < m_stations.size() ? index : -1;
}

void FmRadio::select(int index) {
    setSelected(index);
    if (m_view)
        m_view->showSelection(m_selected);
}

void FmRadio::ReadStatiiReg() {
    QString problem;
    m_stations = readFmStations(m_store, &problem);
    if (!problem.isEmpty() && m_hooks.log)
        m_hooks.log(problem);
    m_selected = -1;
    showList();
    emit stationMenuChanged(m_stations);
}

bool FmRadio::StatiiREG() {
    const bool saved = writeFmStations(m_store, m_stations);
    if (!saved)
        qCWarning(lcCapture) << "the FM stations could not be saved";
    return saved;
}

void FmRadio::showBar(FmBarRange range) {
    const bool started = !m_running;
    m_running = true;
    m_range = range;
    const int inside =
        std::clamp(m_position, range.minimum, std::max(range.minimum, range.maximum));
    emit barChanged();
    if (started)
        emit runningChanged(true);
    if (inside != m_position)
        moveBar(inside);
}

void FmRadio::hideBar() {
    if (!m_running)
        return;
    m_running = false;
    emit barChanged();
    emit runningChanged(false);
}

void FmRadio::moveBar(int steps) {
    steps = std::clamp(steps, m_range.minimum, std::max(m_range.minimum, m_range.maximum));
    if (steps == m_position)
        return;
    m_position = steps;
    TrackBar2Change();
    emit barChanged();
}

void FmRadio::TrackBar2Change() {
    if (ChannelTuner *tuner = m_hooks.tuner ? m_hooks.tuner() : nullptr)
        tuner->put_Channel(long(m_position) * 10000, 1, 1);
    m_currentText = fmText(m_position);
    if (m_hooks.status)
        m_hooks.status(QStringLiteral("FM: ") + m_currentText);
}

bool FmRadio::ListBox2Click(QString *conversionError) {
    if (m_selected < 0 || m_selected >= m_stations.size())
        return false;
    ChannelTuner *tuner = m_hooks.tuner ? m_hooks.tuner() : nullptr;
    const QString line = m_stations.at(m_selected);
    if (m_hooks.status)
        m_hooks.status(QStringLiteral("FM: ") + line);
    QString error;
    const std::optional<long> steps = stationSteps(line, &error);
    if (!steps) {
        if (conversionError)
            *conversionError = error;
        else if (m_hooks.message)
            m_hooks.message(error);
        return false;
    }
    if (tuner)
        tuner->put_Channel(*steps * 10000, 1, 1);
    moveBar(int(std::clamp<long>(*steps, INT_MIN, INT_MAX)));
    m_lastStation = m_selected;
    return true;
}

void FmRadio::OnSelectCanale2(int tag) {
    select(tag - 1);
    ListBox2Click();
}

void FmRadio::Add2Click() {
    m_stations << m_currentText;
    showList();
}

void FmRadio::Delete1Click() {
    if (m_selected < 0 || m_selected >= m_stations.size())
        return;
    m_stations.removeAt(m_selected);
    m_selected = -1;
    showList();
}

void FmRadio::Clear2Click() {
    m_stations.clear();
    m_selected = -1;
    showList();
}

void FmRadio::Save1Click() {
    if (!StatiiREG()) {
        if (m_hooks.message)
            m_hooks.message(QStringLiteral("The FM stations could not be saved."));
        return;
    }
    if (m_hooks.message)
        m_hooks.message(QStringLiteral("FM stations saved succesfully"));
}

void FmRadio::acceptEditedLine(const QString &line) {
    if (m_selected >= 0 && m_selected < m_stations.size())
        m_stations[m_selected] = line;
    else
        m_stations << line;
    showList();
}

} // namespace zuv
