#include "schedule/scheduler.h"

#include "model/debuglog.h"
#include "model/program.h"
#include "platform/registry.h"

#include <QLoggingCategory>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcSchedule)

namespace zuv {

using namespace Qt::StringLiterals;

namespace {

const QString kEntries = u"entries"_s;

QString scheduleKey() {
    return settingsSubKeyPath(u"Schedule"_s);
}

// The part of a task the clock is compared with: everything before the blank that precedes
// the first vertical bar.
QString whenPart(const QString &task) {
    const qsizetype bar = task.indexOf(u'|');
    return bar < 1 ? QString() : task.left(bar - 1);
}

// What follows the first vertical bar and the blank after it: the kind digit, then for the
// file kinds " | " and the file.
QString afterFirstBar(const QString &task) {
    const qsizetype bar = task.indexOf(u'|');
    return bar < 0 ? QString() : task.mid(bar + 2);
}

} // namespace

QString Scheduler::kindCaption(int kind) {
    static const char *const captions[kKindCount] = {
        "Close ZUV Player",     "Shutdown the computer",  "Start playing a file",
        "Start TV Mode",        "Start FM Mode",          "Start TV Broadcasting",
        "Start Desktop Broad.", "Start File Broadcasting"};
    return kind >= 0 && kind < kKindCount ? QString::fromLatin1(captions[kind]) : QString();
}

QVariantList Scheduler::kindCommand(int kind, const QString &file) {
    switch (kind) {
    case CloseProgram: // Sources > Exit
        return {u"menu"_s, u"Exit1"_s};
    case PlayFile: // the open command, given the file
        return {u"loadfile"_s, file, u"append-play"_s};
    case TvMode:
        return {u"mode"_s, u"tv"_s};
    case FmMode:
        return {u"mode"_s, u"fm"_s};
    case TvBroadcast:
        return {u"broadcast"_s, u"tv"_s};
    case DesktopBroadcast:
        return {u"broadcast"_s, u"desktop"_s};
    case FileBroadcast:
        return {u"broadcast"_s, u"file"_s, file};
    default:
        return {};
    }
}

Scheduler::Scheduler(QTimer &checkTimer, RegistryStore &registry, DebugLog &log, Actions actions,
                     QObject *parent)
    : QObject(parent), m_checkTimer(checkTimer), m_registry(registry), m_log(log),
      m_actions(std::move(actions)), m_now([] { return QDateTime::currentDateTime(); }),
      m_locale(QLocale::system()) {
    connect(&m_checkTimer, &QTimer::timeout, this, &Scheduler::Timer6Timer);
}

QString Scheduler::dateTimeText(const QDateTime &when) const {
    const QString date = m_locale.dateFormat(QLocale::ShortFormat);
    const QTime time = when.time();
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return m_locale.toString(when.date(), date);
    return m_locale.toString(when, date + u' ' + m_locale.timeFormat(QLocale::LongFormat));
}

QString Scheduler::taskText(const QDateTime &when, int kind, const QString &file) const {
    QString text = dateTimeText(when) + u" | "_s + QString::number(kind);
    if (kindHasFile(kind))
        text += u" | "_s + file;
    return text;
}

std::optional<QDateTime> Scheduler::taskDateTime(const QString &task) const {
    const qsizetype bar = task.indexOf(u'|');
    QString text = bar < 0 ? task : task.left(bar);
    if (text.endsWith(u' '))
        text.chop(1);
    const QString date = m_locale.dateFormat(QLocale::ShortFormat);
    QDateTime when =
        m_locale.toDateTime(text, date + u' ' + m_locale.timeFormat(QLocale::LongFormat));
    if (!when.isValid())
        when = m_locale.toDateTime(text, date); // midnight
    if (!when.isValid())
        return std::nullopt;
    when = when.toLocalTime();
    // Two-digit years read as 19xx; they mean the century around today.
    if (!date.contains(u"yyyy"_s) && date.contains(u"yy"_s)) {
        const int pivot = m_now().date().year() - 50;
        while (when.date().year() <= pivot)
            when = when.addYears(100);
    }
    return when;
}

int Scheduler::taskKind(const QString &task) {
    const QString rest = afterFirstBar(task);
    if (rest.isEmpty() || !rest.front().isDigit())
        return -1;
    return rest.front().digitValue();
}

void Scheduler::addTask(const QString &task) {
    m_tasks.append(task);
    emit taskAdded(task);
}

void Scheduler::replaceTask(int index, const QString &task) {
    if (index < 0 || index >= m_tasks.size())
        return;
    m_tasks[index] = task;
    emit taskReplaced(index, task);
}

void Scheduler::removeTask(int index) {
    if (index < 0 || index >= m_tasks.size())
        return;
    m_tasks.removeAt(index);
    emit taskRemoved(index);
}

void Scheduler::load() {
    const QString key = scheduleKey();
    if (!m_registry.keyExists(Hive::CurrentUser, key))
        return;
    const std::optional<RegValue> entries = m_registry.value(Hive::CurrentUser, key, kEntries);
    const std::optional<quint32> count =
        entries && entries->type == RegType::Dword ? decodeRegDword(entries->data) : std::nullopt;
    if (!count)
        return;
    const qint64 last = qint64(qint32(*count)) + 1; // stored as a signed count minus one
    for (qint64 number = 1; number <= last; ++number) {
        const std::optional<RegValue> task =
            m_registry.value(Hive::CurrentUser, key, QString::number(number));
        // The program writes every number up to the count; a gap means the count is not ours
        // (an imported file, say), and reading on would only list empty tasks.
        if (!task || (task->type != RegType::Sz && task->type != RegType::ExpandSz)) {
            m_log.add(u"scheduler: task %1 of %2 missing, list ends"_s.arg(number).arg(last));
            break;
        }
        addTask(decodeRegText(task->data));
    }
    // Stored tasks of an earlier run are checked from the start, not from the first edit.
    if (!m_tasks.isEmpty())
        startCheck();
}

void Scheduler::save() {
    const QString key = scheduleKey();
    RegistryStore::Batch batch(m_registry);
    bool saved = m_registry.createKey(Hive::CurrentUser, key) &&
                 m_registry.setValue(Hive::CurrentUser, key,
                                     {kEntries, RegType::Dword,
                                      encodeRegDword(quint32(qint32(m_tasks.size()) - 1))});
    for (qsizetype i = 0; saved && i < m_tasks.size(); ++i)
        saved = m_registry.setValue(
            Hive::CurrentUser, key,
            {QString::number(i + 1), RegType::Sz, encodeRegText(m_tasks.at(i))});
    if (!saved || !batch.commit()) {
        qCWarning(lcSchedule) << "the scheduled tasks could not be saved";
        m_log.add(u"scheduler: tasks not saved"_s);
    }
}

void Scheduler::startCheck() {
    m_checkTimer.start();
}

bool Scheduler::checking() const {
    return m_checkTimer.isActive();
}

void Scheduler::Timer6Timer() {
    if (m_tasks.isEmpty()) {
        m_checkTimer.stop();
        return;
    }
    const QString current = dateTimeText(m_now());
    for (qsizetype i = 0; i < m_tasks.size(); ++i) {
        if (whenPart(m_tasks.at(i)) == current) {
            SchedulerTrigger(int(i));
            return;
        }
    }
}

void Scheduler::SchedulerTrigger(int index) {
    if (index < 0 || index >= m_tasks.size())
        return;
    const QString task = m_tasks.at(index);
    removeTask(index);
    save();
    const QString rest = afterFirstBar(task);
    const int kind = taskKind(task);
    switch (kind) {
    case ShutdownComputer:
        if (m_actions.shutdownWarning)
            m_actions.shutdownWarning();
        break;
    case PlayFile:
    case FileBroadcast:
        // The kind digit and " | " go; the rest is the file.
        run(kindCommand(kind, rest.mid(4)), kind);
        break;
    default:
        if (kind < 0 || kind >= kKindCount) {
            m_log.add(u"scheduler: task of no known kind: "_s + task);
            break;
        }
        run(kindCommand(kind), kind);
        break;
    }
}

void Scheduler::run(const QVariantList &command, int kind) {
    // A command that cannot run now spends the task all the same, and says so.
    const QString refusal =
        m_actions.runCommand ? m_actions.runCommand(command) : u"nothing runs commands"_s;
    if (!refusal.isEmpty())
        m_log.add(u"scheduler: task %1 not run: %2"_s.arg(kind).arg(refusal));
}

} // namespace zuv
