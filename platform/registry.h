#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct sqlite3;

namespace zuv {

enum class Hive { CurrentUser = 0, LocalMachine = 1 };

// Value types keep the Windows numbering so that exported files and tools agree.
enum class RegType : quint32 {
    None = 0,
    Sz = 1,
    ExpandSz = 2,
    Binary = 3,
    Dword = 4,
    MultiSz = 7,
    Qword = 11,
};

struct RegValue {
    QString name; // empty: the key's default value
    RegType type = RegType::None;
    QByteArray data;
};

QString hiveName(Hive hive);

// The registry kept in one SQLite file. Key and value names compare without regard to case and
// keep the case they were created with. Subkeys list in name order (as the Windows registry
// enumerates them), values in creation order. Each write is one transaction, so a crash leaves
// the last good state and a second running copy never loses a write.
//
// On the UI thread a write never waits long for another program that holds the database: after
// a short wait it is kept and retried on a timer, in order, for a bounded time (value() reads
// the kept writes as if they had landed). On other threads a write waits for the lock instead.
class RegistryStore {
public:
    struct OpenResult {
        std::unique_ptr<RegistryStore> store;
        QString movedAsideTo;   // set when the old file was corrupt and was renamed
        bool persistent = true; // false: nothing will be saved (see problem)
        bool readOnly = false;  // the stored settings are read, but cannot be written
        QString problem;        // why nothing will be saved
    };

    // Opens (or creates) the database. Only a file that SQLite finds corrupt is moved aside
    // under a new name and a fresh one started. A file that cannot be written (permissions, a
    // read-only folder) is opened read-only; one that cannot be read at all is left alone and
    // the store lives in memory. Either way nothing is saved and `problem` says why.
    static OpenResult open(const QString &fileName);
    static std::unique_ptr<RegistryStore> openInMemory();

    ~RegistryStore();
    RegistryStore(const RegistryStore &) = delete;
    RegistryStore &operator=(const RegistryStore &) = delete;

    QString fileName() const { return m_fileName; }
    // True when a write could start now: no other connection holds the write lock. Never
    // waits.
    bool writeLockFree();
    // Writes that met the lock and wait for their retry.
    bool writesWaiting() const;
    // How long a kept write is retried before it is given up (and logged).
    void setWriteRetryBound_ms(int bound_ms);
    // Settings were imported into the store: the values the running program holds are older
    // and must not be written over them.
    void setImported() { m_imported = true; }
    bool imported() const { return m_imported; }
    // False for the store in memory that open() falls back to and for one opened read-only:
    // writes do not outlive the run.
    bool isPersistent() const { return !m_fallback && !m_readOnly; }

    bool keyExists(Hive hive, const QString &keyPath) const;
    bool createKey(Hive hive, const QString &keyPath);
    bool deleteKey(Hive hive, const QString &keyPath); // with all its subkeys and values

    bool setValue(Hive hive, const QString &keyPath, const RegValue &value);
    std::optional<RegValue> value(Hive hive, const QString &keyPath, const QString &name) const;
    bool deleteValue(Hive hive, const QString &keyPath, const QString &name);

    // Names as stored (case kept); empty when the key does not exist.
    QStringList subKeys(Hive hive, const QString &keyPath) const;
    QList<RegValue> values(Hive hive, const QString &keyPath) const;

    // Several writes as one transaction: all of them land or none.
    class Batch {
    public:
        explicit Batch(RegistryStore &store);
        ~Batch(); // rolls back unless committed
        bool commit();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        RegistryStore &m_store;
        bool m_open = false;
    };

private:
    RegistryStore(sqlite3 *db, QString fileName);
    static bool initialise(sqlite3 *db);
    std::optional<qint64> findKey(Hive hive, const QStringList &parts) const;
    std::optional<qint64> ensureKey(Hive hive, const QStringList &parts);
    bool exec(const char *sql) const;
    bool begin();
    bool finish(bool commitChanges);
    struct Deferred;
    struct Write;
    // Keeps the write when the transaction it belongs to is being kept; false when it runs now.
    bool deferring(Write write);
    // Lands the kept transactions, oldest first, waiting at most busy_ms for each; false while
    // the lock is still held.
    bool flushDeferred(int busy_ms);
    bool apply(const Write &write);
    std::optional<std::optional<RegValue>> deferredValue(Hive hive, const QString &keyPath,
                                                         const QString &name) const;
    // Lays the kept writes over the values read from the key.
    void applyDeferred(Hive hive, const QString &keyPath, QList<RegValue> &values) const;

    sqlite3 *m_db = nullptr;
    QString m_fileName;
    bool m_readOnly = false;
    bool m_fallback = false;
    bool m_imported = false;
    int m_batchDepth = 0;
    std::unique_ptr<Deferred> m_deferred;
};

// The value routines addressed by one path: the part after the last backslash is the value name
// (empty: the default value); a path without a backslash fails.
bool WriteRegValue(RegistryStore &store, Hive root, const QString &path, RegType type,
                   const QByteArray &data);
bool WriteRegText(RegistryStore &store, Hive root, const QString &path, const QString &text);
bool WriteRegNumber(RegistryStore &store, Hive root, const QString &path, qint32 number);
std::optional<QByteArray> ReadRegValue(const RegistryStore &store, Hive root, const QString &path,
                                       RegType expectedType);
std::optional<QString> ReadRegText(const RegistryStore &store, Hive root, const QString &path);
bool DeleteRegValue(RegistryStore &store, Hive root, const QString &path);

// Encodings of the value data as the Windows registry holds it.
QByteArray encodeRegText(const QString &text); // UTF-16LE with the terminating zero
QString decodeRegText(const QByteArray &data); // stops at the first zero
QByteArray encodeRegDword(quint32 number);     // little endian
std::optional<quint32> decodeRegDword(const QByteArray &data);

} // namespace zuv
