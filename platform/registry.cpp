#include "platform/registry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <unistd.h>
#include <utility>

Q_LOGGING_CATEGORY(lcRegistry, "zuv.registry")

namespace zuv {

namespace {

// How long a write waits for another program's lock: off the UI thread, and on it, where a write
// that is kept waiting is retried on a timer instead.
constexpr int kBusyTimeoutMs = 10000;
constexpr int kUiBusyTimeoutMs = 50;
constexpr int kRetryInterval_ms = 200;
constexpr int kRetryBound_ms = 10000;
// When the store closes with writes still kept: the program is ending, nothing waits on it.
constexpr int kFinalWait_ms = 2000;

bool onUiThread() {
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool isBusy(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Prepared statements of the reads that come by the hundred (the settings at start-up read
// every value through them), kept for each connection between uses: preparing them anew for
// every value was most of the time the settings took to read. A statement in use is taken out,
// so two users, on one thread or two, never share one.
std::mutex idleMutex;
std::multimap<std::pair<sqlite3 *, const char *>, sqlite3_stmt *> idleStatements;

sqlite3_stmt *takeIdle(sqlite3 *db, const char *sql) {
    std::lock_guard lock(idleMutex);
    const auto found = idleStatements.find({db, sql});
    if (found == idleStatements.end())
        return nullptr;
    sqlite3_stmt *stmt = found->second;
    idleStatements.erase(found);
    return stmt;
}

void putIdle(sqlite3 *db, const char *sql, sqlite3_stmt *stmt) {
    std::lock_guard lock(idleMutex);
    idleStatements.emplace(std::pair{db, sql}, stmt);
}

// Before the connection closes: a statement left unfinalised keeps it open.
void finalizeIdle(sqlite3 *db) {
    std::lock_guard lock(idleMutex);
    for (auto it = idleStatements.begin(); it != idleStatements.end();) {
        if (it->first.first == db) {
            sqlite3_finalize(it->second);
            it = idleStatements.erase(it);
        } else {
            ++it;
        }
    }
}

// Statement holder: finalised on every path out, or, for a kept one (`sql` a literal), reset
// and kept for the next use on the same connection.
class Statement {
public:
    enum class Keep { No, Yes };
    Statement(sqlite3 *db, const char *sql, Keep keep = Keep::No)
        : m_db(db), m_sql(sql), m_keep(keep == Keep::Yes) {
        if (m_keep && (m_stmt = takeIdle(db, sql)))
            return;
        if (sqlite3_prepare_v3(db, sql, -1, m_keep ? SQLITE_PREPARE_PERSISTENT : 0, &m_stmt,
                               nullptr) != SQLITE_OK) {
            qCWarning(lcRegistry) << "prepare failed:" << sqlite3_errmsg(db);
            m_stmt = nullptr;
        }
    }
    ~Statement() {
        if (m_keep && m_stmt) {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
            putIdle(m_db, m_sql, m_stmt);
        } else {
            sqlite3_finalize(m_stmt);
        }
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return m_stmt != nullptr; }
    void bind(int index, qint64 v) { sqlite3_bind_int64(m_stmt, index, v); }
    void bind(int index, const QString &text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bindBlob(int index, const QByteArray &bytes) {
        sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE; }
    qint64 int64(int column) const { return sqlite3_column_int64(m_stmt, column); }
    int columnType(int column) const { return sqlite3_column_type(m_stmt, column); }
    QString text(int column) const {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column));
    }
    QByteArray blob(int column) const {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        return QByteArray(p, sqlite3_column_bytes(m_stmt, column));
    }

private:
    sqlite3 *m_db;
    const char *m_sql;
    bool m_keep;
    sqlite3_stmt *m_stmt = nullptr;
};

constexpr const char *kFindKey =
    "SELECT id FROM reg_keys WHERE hive=?1 AND parent=?2 AND folded=?3";
constexpr const char *kFindValue =
    "SELECT name, type, data FROM reg_values WHERE key_id=?1 AND folded=?2";

QString fold(const QString &name) {
    return name.toCaseFolded();
}

QStringList splitKeyPath(const QString &keyPath) {
    QStringList parts = keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts;
}

// A key path as it compares: folded, one separator between parts.
QString comparableKey(const QString &keyPath) {
    QStringList parts = splitKeyPath(keyPath);
    for (QString &part : parts)
        part = fold(part);
    return parts.join(QLatin1Char('\\'));
}

bool isText(RegType type) {
    return type == RegType::Sz || type == RegType::ExpandSz;
}

// Strings are kept as readable text and numbers as integers, so that the database can be read
// with the sqlite3 tool; data that would not survive that conversion is kept as raw bytes.
void bindData(Statement &st, int index, const RegValue &value) {
    if (isText(value.type) && value.data.size() % 2 == 0) {
        const QString text = decodeRegText(value.data);
        // A lone surrogate would not survive the trip through UTF-8.
        if (encodeRegText(text) == value.data && text.isValidUtf16()) {
            st.bind(index, text);
            return;
        }
    }
    if (value.type == RegType::Dword && value.data.size() == 4) {
        st.bind(index, qint64(*decodeRegDword(value.data)));
        return;
    }
    st.bindBlob(index, value.data);
}

QByteArray columnData(const Statement &st, int column) {
    switch (st.columnType(column)) {
    case SQLITE_TEXT:
        return encodeRegText(st.text(column));
    case SQLITE_INTEGER:
        return encodeRegDword(quint32(st.int64(column)));
    case SQLITE_NULL:
        return {};
    default:
        return st.blob(column);
    }
}

sqlite3 *openDatabase(const QString &fileName, int flags) {
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        qCWarning(lcRegistry) << "cannot open" << fileName << ":"
                              << (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return db;
}

} // namespace

QString hiveName(Hive hive) {
    return hive == Hive::CurrentUser ? QStringLiteral("HKEY_CURRENT_USER")
                                     : QStringLiteral("HKEY_LOCAL_MACHINE");
}

QByteArray encodeRegText(const QString &text) {
    QByteArray bytes;
    bytes.resize((text.size() + 1) * 2);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), bytes.data() + i * 2);
    qToLittleEndian<quint16>(0, bytes.data() + text.size() * 2);
    return bytes;
}

QString decodeRegText(const QByteArray &data) {
    QString text;
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const quint16 unit = qFromLittleEndian<quint16>(data.constData() + i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

QByteArray encodeRegDword(quint32 number) {
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(number, bytes.data());
    return bytes;
}

std::optional<quint32> decodeRegDword(const QByteArray &data) {
    if (data.size() != 4)
        return std::nullopt;
    return qFromLittleEndian<quint32>(data.constData());
}

struct RegistryStore::Write {
    enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
    Kind kind = Kind::SetValue;
    Hive hive = Hive::CurrentUser;
    QString keyPath;
    RegValue value; // the value set, or the name of the one deleted
};

struct RegistryStore::Deferred {
    struct Transaction {
        QList<Write> writes;
        QDeadlineTimer deadline;
    };
    QList<Transaction> queue; // oldest first
    bool recording = false;   // the open transaction met the lock and is being kept
    QList<Write> recorded;
    int bound_ms = kRetryBound_ms;
    std::unique_ptr<QTimer> retry;
};

RegistryStore::RegistryStore(sqlite3 *db, QString fileName)
    : m_db(db), m_fileName(std::move(fileName)), m_deferred(std::make_unique<Deferred>()) {}

RegistryStore::~RegistryStore() {
    if (!m_deferred->queue.isEmpty() && !flushDeferred(kFinalWait_ms))
        qCWarning(lcRegistry) << m_deferred->queue.size()
                              << "kept writes lost: the database stayed locked";
    finalizeIdle(m_db);
    sqlite3_close(m_db);
}

bool RegistryStore::initialise(sqlite3 *db) {
    static const char *const schema = R"sql(
        CREATE TABLE IF NOT EXISTS reg_keys (
            id INTEGER PRIMARY KEY,
            hive INTEGER NOT NULL,
            parent INTEGER NOT NULL,
            name TEXT NOT NULL,
            folded TEXT NOT NULL,
            UNIQUE (hive, parent, folded));
        CREATE TABLE IF NOT EXISTS reg_values (
            seq INTEGER PRIMARY KEY AUTOINCREMENT,
            key_id INTEGER NOT NULL,
            name TEXT NOT NULL,
            folded TEXT NOT NULL,
            type INTEGER NOT NULL,
            data,
            UNIQUE (key_id, folded));
    )sql";
    char *error = nullptr;
    if (sqlite3_exec(db, schema, nullptr, nullptr, &error) != SQLITE_OK) {
        qCWarning(lcRegistry) << "schema:" << error;
        sqlite3_free(error);
        return false;
    }
    return true;
}

namespace {

enum class Health { Usable, Corrupt, Unreadable };

// A usable file answers the integrity check and holds (or can hold) our two tables. Only
// SQLite's own verdict of corruption counts as damage; any other failure (permissions, I/O)
// leaves the file as it is.
Health databaseHealth(sqlite3 *db, bool writable) {
    {
        // Finalised before the journal mode changes, which no open statement may hold up.
        Statement check(db, "PRAGMA quick_check");
        const int rc = check.ok() ? check.step() : sqlite3_errcode(db);
        if (rc == SQLITE_ROW) {
            if (check.text(0) != QLatin1String("ok"))
                return Health::Corrupt;
        } else {
            const int primary = sqlite3_errcode(db) & 0xff;
            qCWarning(lcRegistry) << "integrity check:" << sqlite3_errmsg(db);
            return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? Health::Corrupt
                                                                         : Health::Unreadable;
        }
    }
    if (writable) {
        char *error = nullptr;
        // WAL lets a second running copy read while the first writes.
        if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr,
                         nullptr, &error) != SQLITE_OK) {
            qCWarning(lcRegistry) << "journal mode:" << error;
            sqlite3_free(error);
        }
    }
    return Health::Usable;
}

bool folderWritable(const QString &folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace

RegistryStore::OpenResult RegistryStore::open(const QString &fileName) {
    OpenResult result;
    const QFileInfo info(fileName);
    if (!QDir().mkpath(info.absolutePath()))
        qCWarning(lcRegistry) << "cannot create folder" << info.absolutePath();
    const QByteArray encoded = QFile::encodeName(info.absoluteFilePath());
    const bool exists = info.exists();
    const auto inMemory = [&](const QString &problem) {
        qCWarning(lcRegistry) << "registry kept in memory; settings will not be saved:" << problem;
        result.store = openInMemory();
        if (result.store)
            result.store->m_fallback = true;
        result.persistent = false;
        result.problem = problem;
        return std::move(result);
    };

    if (exists && ::access(encoded.constData(), R_OK) != 0)
        return inMemory(QStringLiteral("the file cannot be read (%1)")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
    // Writing needs the file and, for the journal, its folder.
    const bool writable = folderWritable(info.absolutePath()) &&
                          (!exists || ::access(encoded.constData(), W_OK) == 0);
    if (!writable) {
        if (!exists)
            return inMemory(QStringLiteral("the folder %1 cannot be written")
                                .arg(QDir::toNativeSeparators(info.absolutePath())));
        // Immutable: no journal or lock files are needed beside it.
        const QString uri =
            QStringLiteral("file:") +
            QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLocal8Bit(encoded), "/")) +
            QStringLiteral("?immutable=1");
        sqlite3 *db = openDatabase(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        if (db && databaseHealth(db, false) == Health::Usable) {
            result.store.reset(new RegistryStore(db, fileName));
            result.store->m_readOnly = true;
            result.persistent = false;
            result.readOnly = true;
            result.problem = QStringLiteral("the file or its folder cannot be written");
            return result;
        }
        sqlite3_close(db);
        return inMemory(QStringLiteral("the file cannot be read"));
    }

    auto tryOpen = [&](Health *health) -> sqlite3 * {
        sqlite3 *db = openDatabase(fileName, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        *health = db ? databaseHealth(db, true) : Health::Unreadable;
        if (db && *health == Health::Usable && initialise(db))
            return db;
        sqlite3_close(db);
        return nullptr;
    };

    Health health = Health::Unreadable;
    if (sqlite3 *db = tryOpen(&health)) {
        result.store.reset(new RegistryStore(db, fileName));
        return result;
    }
    if (!exists || health != Health::Corrupt)
        return inMemory(QStringLiteral("the file cannot be opened"));

    const QString aside = fileName + QStringLiteral(".broken-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(fileName, aside)) {
        qCWarning(lcRegistry) << "cannot move aside" << fileName;
        return inMemory(QStringLiteral("the file is damaged and cannot be moved aside"));
    }
    QFile::remove(fileName + QStringLiteral("-wal"));
    QFile::remove(fileName + QStringLiteral("-shm"));
    result.movedAsideTo = aside;
    qCWarning(lcRegistry) << "moved damaged registry to" << aside;
    if (sqlite3 *db = tryOpen(&health)) {
        result.store.reset(new RegistryStore(db, fileName));
        return result;
    }
    return inMemory(QStringLiteral("a new file cannot be started"));
}

std::unique_ptr<RegistryStore> RegistryStore::openInMemory() {
    sqlite3 *db = openDatabase(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE);
    if (!db || !initialise(db)) {
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<RegistryStore>(new RegistryStore(db, QString()));
}

bool RegistryStore::exec(const char *sql) const {
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        qCWarning(lcRegistry) << sql << "failed:" << error;
        sqlite3_free(error);
        return false;
    }
    return true;
}

bool RegistryStore::writeLockFree() {
    if (m_batchDepth > 0)
        return true;
    sqlite3_busy_timeout(m_db, 0);
    const bool free = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (free)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(m_db, onUiThread() ? kUiBusyTimeoutMs : kBusyTimeoutMs);
    // Free now: what was kept for the lock lands first.
    return free && flushDeferred(0);
}

bool RegistryStore::writesWaiting() const {
    return !m_deferred->queue.isEmpty();
}

void RegistryStore::setWriteRetryBound_ms(int bound_ms) {
    m_deferred->bound_ms = bound_ms;
}

bool RegistryStore::begin() {
    if (m_batchDepth > 0) {
        ++m_batchDepth;
        return true;
    }
    // Writes land in the order they were made: while older ones wait, a new one waits behind.
    if (!m_deferred->queue.isEmpty() && !flushDeferred(0)) {
        m_batchDepth = 1;
        m_deferred->recording = true;
        return true;
    }
    const bool ui = onUiThread();
    sqlite3_busy_timeout(m_db, ui ? kUiBusyTimeoutMs : kBusyTimeoutMs);
    // IMMEDIATE takes the write lock up front, so two copies queue instead of failing mid-way.
    char *error = nullptr;
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, &error) == SQLITE_OK) {
        m_batchDepth = 1;
        return true;
    }
    const bool busy = isBusy(sqlite3_errcode(m_db));
    if (ui && busy && isPersistent()) {
        qCInfo(lcRegistry) << "database held by another program; the write is retried";
        sqlite3_free(error);
        m_batchDepth = 1;
        m_deferred->recording = true;
        return true;
    }
    qCWarning(lcRegistry) << "BEGIN IMMEDIATE failed:" << error;
    sqlite3_free(error);
    return false;
}

bool RegistryStore::finish(bool commitChanges) {
    if (m_batchDepth == 0)
        return false;
    if (--m_batchDepth > 0)
        return true;
    if (m_deferred->recording) {
        m_deferred->recording = false;
        QList<Write> writes = std::exchange(m_deferred->recorded, {});
        if (!commitChanges)
            return false;
        if (writes.isEmpty())
            return true;
        m_deferred->queue.append({std::move(writes), QDeadlineTimer(m_deferred->bound_ms)});
        if (!m_deferred->retry) {
            m_deferred->retry = std::make_unique<QTimer>();
            m_deferred->retry->setInterval(kRetryInterval_ms);
            QObject::connect(m_deferred->retry.get(), &QTimer::timeout,
                             [this] { flushDeferred(0); });
        }
        m_deferred->retry->start();
        return true;
    }
    if (commitChanges && exec("COMMIT"))
        return true;
    exec("ROLLBACK");
    return false;
}

bool RegistryStore::deferring(Write write) {
    if (!m_deferred->recording)
        return false;
    m_deferred->recorded.append(std::move(write));
    return true;
}

bool RegistryStore::apply(const Write &write) {
    switch (write.kind) {
    case Write::Kind::CreateKey:
        return createKey(write.hive, write.keyPath);
    case Write::Kind::SetValue:
        return setValue(write.hive, write.keyPath, write.value);
    // What is gone already is as good as deleted.
    case Write::Kind::DeleteKey:
        deleteKey(write.hive, write.keyPath);
        return true;
    case Write::Kind::DeleteValue:
        deleteValue(write.hive, write.keyPath, write.value.name);
        return true;
    }
    return false;
}

bool RegistryStore::flushDeferred(int busy_ms) {
    QList<Deferred::Transaction> &queue = m_deferred->queue;
    if (m_batchDepth > 0)
        return queue.isEmpty();
    while (!queue.isEmpty()) {
        sqlite3_busy_timeout(m_db, busy_ms);
        if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            if (isBusy(sqlite3_errcode(m_db)) && !queue.first().deadline.hasExpired())
                return false;
            qCWarning(lcRegistry) << "a write kept for the locked database is given up:"
                                  << sqlite3_errmsg(m_db);
            queue.removeFirst();
            continue;
        }
        const Deferred::Transaction transaction = queue.takeFirst();
        m_batchDepth = 1;
        bool applied = true;
        for (const Write &write : transaction.writes)
            applied = apply(write) && applied;
        m_batchDepth = 0;
        if (!applied || !exec("COMMIT")) {
            qCWarning(lcRegistry) << "a write kept for the locked database failed";
            exec("ROLLBACK");
        }
    }
    sqlite3_busy_timeout(m_db, onUiThread() ? kUiBusyTimeoutMs : kBusyTimeoutMs);
    if (m_deferred->retry)
        m_deferred->retry->stop();
    return true;
}

std::optional<std::optional<RegValue>>
RegistryStore::deferredValue(Hive hive, const QString &keyPath, const QString &name) const {
    if (m_deferred->queue.isEmpty() && m_deferred->recorded.isEmpty())
        return std::nullopt;
    const QString key = comparableKey(keyPath);
    const QString folded = fold(name);
    const auto look = [&](const QList<Write> &writes) -> std::optional<std::optional<RegValue>> {
        for (auto write = writes.crbegin(); write != writes.crend(); ++write) {
            if (write->hive != hive)
                continue;
            const QString at = comparableKey(write->keyPath);
            const bool sameValue = at == key && fold(write->value.name) == folded;
            switch (write->kind) {
            case Write::Kind::SetValue:
                if (sameValue)
                    return std::optional<RegValue>(write->value);
                break;
            case Write::Kind::DeleteValue:
                if (sameValue)
                    return std::optional<RegValue>();
                break;
            case Write::Kind::DeleteKey:
                if (key == at || key.startsWith(at + QLatin1Char('\\')))
                    return std::optional<RegValue>();
                break;
            case Write::Kind::CreateKey:
                break;
            }
        }
        return std::nullopt;
    };
    if (auto found = look(m_deferred->recorded))
        return found;
    for (auto transaction = m_deferred->queue.crbegin(); transaction != m_deferred->queue.crend();
         ++transaction)
        if (auto found = look(transaction->writes))
            return found;
    return std::nullopt;
}

RegistryStore::Batch::Batch(RegistryStore &store) : m_store(store), m_open(store.begin()) {}

RegistryStore::Batch::~Batch() {
    if (m_open)
        m_store.finish(false);
}

bool RegistryStore::Batch::commit() {
    if (!m_open)
        return false;
    m_open = false;
    return m_store.finish(true);
}

std::optional<qint64> RegistryStore::findKey(Hive hive, const QStringList &parts) const {
    qint64 parent = 0;
    for (const QString &part : parts) {
        Statement st(m_db, kFindKey, Statement::Keep::Yes);
        st.bind(1, qint64(hive));
        st.bind(2, parent);
        st.bind(3, fold(part));
        if (st.step() != SQLITE_ROW)
            return std::nullopt;
        parent = st.int64(0);
    }
    return parent;
}

std::optional<qint64> RegistryStore::ensureKey(Hive hive, const QStringList &parts) {
    qint64 parent = 0;
    for (const QString &part : parts) {
        Statement insert(m_db, "INSERT OR IGNORE INTO reg_keys (hive, parent, name, folded) "
                               "VALUES (?1, ?2, ?3, ?4)");
        insert.bind(1, qint64(hive));
        insert.bind(2, parent);
        insert.bind(3, part);
        insert.bind(4, fold(part));
        if (insert.step() != SQLITE_DONE)
            return std::nullopt;
        Statement st(m_db, "SELECT id FROM reg_keys WHERE hive=?1 AND parent=?2 AND folded=?3");
        st.bind(1, qint64(hive));
        st.bind(2, parent);
        st.bind(3, fold(part));
        if (st.step() != SQLITE_ROW)
            return std::nullopt;
        parent = st.int64(0);
    }
    return parent;
}

bool RegistryStore::keyExists(Hive hive, const QString &keyPath) const {
    const QStringList parts = splitKeyPath(keyPath);
    return !parts.isEmpty() && findKey(hive, parts).has_value();
}

bool RegistryStore::createKey(Hive hive, const QString &keyPath) {
    const QStringList parts = splitKeyPath(keyPath);
    if (parts.isEmpty())
        return false;
    Batch batch(*this);
    if (deferring({Write::Kind::CreateKey, hive, keyPath, {}}))
        return batch.commit();
    return ensureKey(hive, parts).has_value() && batch.commit();
}

bool RegistryStore::deleteKey(Hive hive, const QString &keyPath) {
    const QStringList parts = splitKeyPath(keyPath);
    if (parts.isEmpty())
        return false;
    Batch batch(*this);
    if (deferring({Write::Kind::DeleteKey, hive, keyPath, {}}))
        return batch.commit();
    const auto id = findKey(hive, parts);
    if (!id)
        return false;
    Statement st(m_db, R"sql(
        WITH RECURSIVE tree(id) AS (
            SELECT ?1 UNION ALL SELECT k.id FROM reg_keys k JOIN tree t ON k.parent = t.id)
        SELECT id FROM tree)sql");
    st.bind(1, *id);
    QList<qint64> ids;
    while (st.step() == SQLITE_ROW)
        ids.append(st.int64(0));
    for (qint64 key : ids) {
        Statement dv(m_db, "DELETE FROM reg_values WHERE key_id=?1");
        dv.bind(1, key);
        Statement dk(m_db, "DELETE FROM reg_keys WHERE id=?1");
        dk.bind(1, key);
        if (dv.step() != SQLITE_DONE || dk.step() != SQLITE_DONE)
            return false;
    }
    return batch.commit();
}

bool RegistryStore::setValue(Hive hive, const QString &keyPath, const RegValue &value) {
    const QStringList parts = splitKeyPath(keyPath);
    if (parts.isEmpty())
        return false;
    Batch batch(*this);
    if (deferring({Write::Kind::SetValue, hive, keyPath, value}))
        return batch.commit();
    const auto key = ensureKey(hive, parts);
    if (!key)
        return false;
    // An existing value keeps its place in the order and the case of its name.
    Statement st(m_db, "INSERT INTO reg_values (key_id, name, folded, type, data) "
                       "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (key_id, folded) "
                       "DO UPDATE SET type=excluded.type, data=excluded.data");
    st.bind(1, *key);
    st.bind(2, value.name);
    st.bind(3, fold(value.name));
    st.bind(4, qint64(value.type));
    bindData(st, 5, value);
    if (st.step() != SQLITE_DONE) {
        qCWarning(lcRegistry) << "write failed:" << sqlite3_errmsg(m_db);
        return false;
    }
    return batch.commit();
}

std::optional<RegValue> RegistryStore::value(Hive hive, const QString &keyPath,
                                             const QString &name) const {
    if (splitKeyPath(keyPath).isEmpty())
        return std::nullopt;
    if (auto kept = deferredValue(hive, keyPath, name))
        return *kept;
    const auto key = findKey(hive, splitKeyPath(keyPath));
    if (!key)
        return std::nullopt;
    Statement st(m_db, kFindValue, Statement::Keep::Yes);
    st.bind(1, *key);
    st.bind(2, fold(name));
    if (st.step() != SQLITE_ROW)
        return std::nullopt;
    return RegValue{st.text(0), RegType(st.int64(1)), columnData(st, 2)};
}

bool RegistryStore::deleteValue(Hive hive, const QString &keyPath, const QString &name) {
    if (splitKeyPath(keyPath).isEmpty())
        return false;
    Batch batch(*this);
    if (deferring({Write::Kind::DeleteValue, hive, keyPath, RegValue{name, RegType::None, {}}}))
        return batch.commit();
    const auto key = findKey(hive, splitKeyPath(keyPath));
    if (!key)
        return false;
    Statement st(m_db, "DELETE FROM reg_values WHERE key_id=?1 AND folded=?2");
    st.bind(1, *key);
    st.bind(2, fold(name));
    const bool deleted = st.step() == SQLITE_DONE && sqlite3_changes(m_db) > 0;
    return deleted && batch.commit();
}

QStringList RegistryStore::subKeys(Hive hive, const QString &keyPath) const {
    const QStringList parts = splitKeyPath(keyPath);
    const auto key = parts.isEmpty() ? std::optional<qint64>(0) : findKey(hive, parts);
    QStringList names;
    if (!key)
        return names;
    Statement st(m_db, "SELECT name FROM reg_keys WHERE hive=?1 AND parent=?2 ORDER BY folded");
    st.bind(1, qint64(hive));
    st.bind(2, *key);
    while (st.step() == SQLITE_ROW)
        names.append(st.text(0));
    return names;
}

QList<RegValue> RegistryStore::values(Hive hive, const QString &keyPath) const {
    QList<RegValue> result;
    const QStringList parts = splitKeyPath(keyPath);
    if (parts.isEmpty())
        return result;
    const auto key = findKey(hive, parts);
    if (key) {
        Statement st(m_db, "SELECT name, type, data FROM reg_values WHERE key_id=?1 ORDER BY seq");
        st.bind(1, *key);
        while (st.step() == SQLITE_ROW)
            result.append(RegValue{st.text(0), RegType(st.int64(1)), columnData(st, 2)});
    }
    applyDeferred(hive, keyPath, result);
    return result;
}

void RegistryStore::applyDeferred(Hive hive, const QString &keyPath,
                                  QList<RegValue> &values) const {
    if (m_deferred->queue.isEmpty() && m_deferred->recorded.isEmpty())
        return;
    const QString key = comparableKey(keyPath);
    const auto indexOf = [&](const QString &name) {
        const QString folded = fold(name);
        for (qsizetype i = 0; i < values.size(); ++i)
            if (fold(values[i].name) == folded)
                return i;
        return qsizetype(-1);
    };
    const auto apply = [&](const QList<Write> &writes) {
        for (const Write &write : writes) {
            if (write.hive != hive)
                continue;
            const QString at = comparableKey(write.keyPath);
            switch (write.kind) {
            case Write::Kind::SetValue:
                if (at == key) {
                    const qsizetype i = indexOf(write.value.name);
                    if (i < 0)
                        values.append(write.value);
                    else
                        values[i] = write.value;
                }
                break;
            case Write::Kind::DeleteValue:
                if (at == key) {
                    const qsizetype i = indexOf(write.value.name);
                    if (i >= 0)
                        values.removeAt(i);
                }
                break;
            case Write::Kind::DeleteKey:
                if (key == at || key.startsWith(at + QLatin1Char('\\')))
                    values.clear();
                break;
            case Write::Kind::CreateKey:
                break;
            }
        }
    };
    // Oldest first, so that the latest write of a value is the one that stays.
    for (const Deferred::Transaction &transaction : m_deferred->queue)
        apply(transaction.writes);
    apply(m_deferred->recorded);
}

namespace {

struct ValuePath {
    QString key;
    QString name;
};

std::optional<ValuePath> splitValuePath(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    if (slash < 0)
        return std::nullopt;
    return ValuePath{path.left(slash), path.mid(slash + 1)};
}

} // namespace

bool WriteRegValue(RegistryStore &store, Hive root, const QString &path, RegType type,
                   const QByteArray &data) {
    const auto vp = splitValuePath(path);
    return vp && store.setValue(root, vp->key, RegValue{vp->name, type, data});
}

bool WriteRegText(RegistryStore &store, Hive root, const QString &path, const QString &text) {
    return WriteRegValue(store, root, path, RegType::Sz, encodeRegText(text));
}

bool WriteRegNumber(RegistryStore &store, Hive root, const QString &path, qint32 number) {
    return WriteRegValue(store, root, path, RegType::Dword, encodeRegDword(quint32(number)));
}

std::optional<QByteArray> ReadRegValue(const RegistryStore &store, Hive root, const QString &path,
                                       RegType expectedType) {
    const auto vp = splitValuePath(path);
    if (!vp)
        return std::nullopt;
    const auto value = store.value(root, vp->key, vp->name);
    if (!value || value->type != expectedType)
        return std::nullopt;
    return value->data;
}

std::optional<QString> ReadRegText(const RegistryStore &store, Hive root, const QString &path) {
    const auto data = ReadRegValue(store, root, path, RegType::Sz);
    if (!data)
        return std::nullopt;
    return decodeRegText(*data);
}

bool DeleteRegValue(RegistryStore &store, Hive root, const QString &path) {
    const auto vp = splitValuePath(path);
    return vp && store.deleteValue(root, vp->key, vp->name);
}

} // namespace zuv
