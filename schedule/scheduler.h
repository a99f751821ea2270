#pragma once

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

class QTimer;

namespace zuv {

class DebugLog;
class RegistryStore;

// Timed tasks: each is one text, "<date-time> | <kind>" or "<date-time> | <kind> | <file>",
// kept in list order under the settings key's Schedule subkey and compared with the clock ten
// times a second. A task fires once, during the second its text names, and is then removed.
class Scheduler : public QObject {
    Q_OBJECT
public:
    // The kinds in the order of "What do you want to do?"; the digit is stored in the task.
    enum Kind {
        CloseProgram = 0,
        ShutdownComputer = 1,
        PlayFile = 2,
        TvMode = 3,
        FmMode = 4,
        TvBroadcast = 5,
        DesktopBroadcast = 6,
        FileBroadcast = 7,
    };
    static constexpr int kKindCount = 8;
    static QString kindCaption(int kind);
    static bool kindHasFile(int kind) { return kind == PlayFile || kind == FileBroadcast; }
    // The typed command a kind runs, the file kinds with the task's file; empty for the shutdown
    // warning, which is not a command.
    static QVariantList kindCommand(int kind, const QString &file = {});

    struct Actions {
        // Runs a typed command as the program's own step; empty on success, else why not.
        std::function<QString(const QVariantList &command)> runCommand;
        std::function<void()> shutdownWarning;
    };

    // checkTimer is the window's 100 ms check timer.
    Scheduler(QTimer &checkTimer, RegistryStore &registry, DebugLog &log, Actions actions,
              QObject *parent = nullptr);

    // The clock and the user's formats; the local time and the system's locale unless set.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setLocale(const QLocale &locale) { m_locale = locale; }
    QDateTime now() const { return m_now(); }
    const QLocale &locale() const { return m_locale; }

    // The user's short date format, a blank and the long time format; the date alone at
    // midnight. To the second.
    QString dateTimeText(const QDateTime &when) const;
    QString taskText(const QDateTime &when, int kind, const QString &file = {}) const;
    // The date and time a task names; nothing when its text does not parse (the formats
    // changed since it was stored, say).
    std::optional<QDateTime> taskDateTime(const QString &task) const;
    // The kind digit after the first "| "; -1 when there is none.
    static int taskKind(const QString &task);

    const QStringList &tasks() const { return m_tasks; }
    void addTask(const QString &task);
    void replaceTask(int index, const QString &task);
    void removeTask(int index);

    // The stored tasks: "entries" (count - 1, -1 for none) and "1".."entries"+1.
    void load();
    void save();

    void startCheck();
    bool checking() const;
    // The check: the first task naming the current second fires; none left, the check stops.
    void Timer6Timer();
    // Removes task `index`, saves the list and runs what the task asks.
    void SchedulerTrigger(int index);

signals:
    void taskAdded(const QString &task);
    void taskReplaced(int index, const QString &task);
    void taskRemoved(int index);

private:
    void run(const QVariantList &command, int kind);

    QTimer &m_checkTimer;
    RegistryStore &m_registry;
    DebugLog &m_log;
    Actions m_actions;
    std::function<QDateTime()> m_now;
    QLocale m_locale;
    QStringList m_tasks;
};

} // namespace zuv
