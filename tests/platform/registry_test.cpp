#include "platform/registry.h"
#include "support/app_fixture.h"
#include "support/tickprobe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zuv;

namespace {

const QString kKey = QStringLiteral("Software\\Marlowen\\ZUVPlayer");

QString dbPath(const QTemporaryDir &dir) {
    return dir.filePath(QStringLiteral("registry.sqlite"));
}

} // namespace

TEST(RegistryStore, TypedValuesRoundTripWithCaseInsensitiveNames) {
    auto store = RegistryStore::openInMemory();
    ASSERT_TRUE(store);
    const QByteArray binary = QByteArray::fromHex("00ff10");
    ASSERT_TRUE(WriteRegText(*store, Hive::CurrentUser, kKey + QStringLiteral("\\VALUE0"),
                             QStringLiteral("0.66")));
    ASSERT_TRUE(WriteRegNumber(*store, Hive::CurrentUser, kKey + QStringLiteral("\\VALUE86"), -1));
    ASSERT_TRUE(WriteRegValue(*store, Hive::CurrentUser, kKey + QStringLiteral("\\Blob"),
                              RegType::Binary, binary));
    ASSERT_TRUE(WriteRegValue(*store, Hive::CurrentUser, kKey + QStringLiteral("\\Path"),
                              RegType::ExpandSz, encodeRegText(QStringLiteral("%HOME%\\x"))));

    const QString other = QStringLiteral("SOFTWARE\\marlowen\\zuvplayer\\");
    EXPECT_EQ(ReadRegText(*store, Hive::CurrentUser, other + QStringLiteral("value0")),
              QStringLiteral("0.66"));
    EXPECT_EQ(decodeRegDword(*ReadRegValue(*store, Hive::CurrentUser,
                                           other + QStringLiteral("VALUE86"), RegType::Dword)),
              0xFFFFFFFFu);
    EXPECT_EQ(
        ReadRegValue(*store, Hive::CurrentUser, other + QStringLiteral("blob"), RegType::Binary),
        binary);
    // A value of another type than asked for is a failed read, not a conversion.
    EXPECT_FALSE(ReadRegText(*store, Hive::CurrentUser, other + QStringLiteral("VALUE86")));
    EXPECT_FALSE(ReadRegText(*store, Hive::CurrentUser, other + QStringLiteral("Path")));
    // Hives are separate.
    EXPECT_FALSE(ReadRegText(*store, Hive::LocalMachine, kKey + QStringLiteral("\\VALUE0")));

    // The REG_SZ size counts the terminating zero.
    EXPECT_EQ(store->value(Hive::CurrentUser, kKey, QStringLiteral("VALUE0"))->data.size(), 10);

    // Text data that is not text comes back byte for byte: no terminator, an odd size, a lone
    // surrogate.
    for (const QByteArray &data :
         {QByteArray("a\0", 2), QByteArray("a\0b", 3), QByteArray("a\0\x00\xd8\0\0", 6)}) {
        ASSERT_TRUE(WriteRegValue(*store, Hive::CurrentUser, kKey + QStringLiteral("\\Odd"),
                                  RegType::Sz, data));
        EXPECT_EQ(store->value(Hive::CurrentUser, kKey, QStringLiteral("Odd"))->data.toHex(),
                  data.toHex());
    }
}

TEST(RegistryStore, PathRules) {
    auto store = RegistryStore::openInMemory();
    EXPECT_FALSE(WriteRegText(*store, Hive::CurrentUser, QStringLiteral("NoBackslash"),
                              QStringLiteral("x")));
    EXPECT_FALSE(ReadRegText(*store, Hive::CurrentUser, QStringLiteral("NoBackslash")));
    EXPECT_FALSE(DeleteRegValue(*store, Hive::CurrentUser, QStringLiteral("NoBackslash")));

    // An empty last part addresses the key's default value.
    ASSERT_TRUE(WriteRegText(*store, Hive::CurrentUser, kKey + QStringLiteral("\\"),
                             QStringLiteral("default")));
    const auto def = store->value(Hive::CurrentUser, kKey, QString());
    ASSERT_TRUE(def);
    EXPECT_TRUE(def->name.isEmpty());

    EXPECT_TRUE(DeleteRegValue(*store, Hive::CurrentUser, kKey + QStringLiteral("\\")));
    EXPECT_FALSE(DeleteRegValue(*store, Hive::CurrentUser, kKey + QStringLiteral("\\")));
    EXPECT_FALSE(DeleteRegValue(*store, Hive::CurrentUser, QStringLiteral("Missing\\Key\\v")));
}

TEST(RegistryStore, EnumerationOrderAndRewriteKeepsPlaceAndCase) {
    auto store = RegistryStore::openInMemory();
    for (const char *name : {"zeta", "Alpha", "mid"})
        store->setValue(Hive::CurrentUser, kKey,
                        RegValue{QString::fromLatin1(name), RegType::Dword, encodeRegDword(1)});
    store->setValue(
        Hive::CurrentUser, kKey,
        RegValue{QStringLiteral("ALPHA"), RegType::Sz, encodeRegText(QStringLiteral("x"))});
    for (const char *sub : {"Schedule", "channels", "Names"})
        store->createKey(Hive::CurrentUser, kKey + QLatin1Char('\\') + QString::fromLatin1(sub));

    const auto values = store->values(Hive::CurrentUser, kKey);
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[0].name, QStringLiteral("zeta"));
    EXPECT_EQ(values[1].name, QStringLiteral("Alpha"));
    EXPECT_EQ(values[1].type, RegType::Sz);
    EXPECT_EQ(values[2].name, QStringLiteral("mid"));
    EXPECT_EQ(store->subKeys(Hive::CurrentUser, kKey),
              (QStringList{QStringLiteral("channels"), QStringLiteral("Names"),
                           QStringLiteral("Schedule")}));

    EXPECT_TRUE(store->deleteKey(Hive::CurrentUser, QStringLiteral("Software\\Marlowen")));
    EXPECT_FALSE(store->keyExists(Hive::CurrentUser, kKey));
    EXPECT_TRUE(store->values(Hive::CurrentUser, kKey).isEmpty());
    EXPECT_TRUE(store->keyExists(Hive::CurrentUser, QStringLiteral("Software")));
}

TEST(RegistryStore, TwoWritersAtOnceLoseNothing) {
    QTemporaryDir dir;
    auto first = RegistryStore::open(dbPath(dir)).store;
    auto second = RegistryStore::open(dbPath(dir)).store;
    ASSERT_TRUE(first && second);
    constexpr int kCount = 200;
    auto writer = [](RegistryStore *store, const QString &prefix) {
        for (int i = 0; i < kCount; ++i)
            ASSERT_TRUE(WriteRegNumber(*store, Hive::CurrentUser,
                                       kKey + QLatin1Char('\\') + prefix + QString::number(i), i));
    };
    std::thread a(writer, first.get(), QStringLiteral("a"));
    std::thread b(writer, second.get(), QStringLiteral("b"));
    a.join();
    b.join();
    auto reader = RegistryStore::open(dbPath(dir)).store;
    EXPECT_EQ(reader->values(Hive::CurrentUser, kKey).size(), 2 * kCount);
}

// On the UI thread a write that meets another program's lock returns at once and lands, in
// order, once the lock is let go; reads meanwhile see it; past the bound it is given up.
TEST(RegistryStore, AWriteThatMeetsALockIsRetriedWithoutStoppingTheUiThread) {
    QTemporaryDir dir;
    auto store = RegistryStore::open(dbPath(dir)).store;
    auto other = RegistryStore::open(dbPath(dir)).store; // another program on the same file
    auto reader = RegistryStore::open(dbPath(dir)).store;
    ASSERT_TRUE(store && other && reader);
    const QString first = kKey + QStringLiteral("\\VALUE0");
    const QString second = kKey + QStringLiteral("\\VALUE1");
    ASSERT_TRUE(WriteRegText(*store, Hive::CurrentUser, first, QStringLiteral("old")));

    std::optional<RegistryStore::Batch> held;
    held.emplace(*other);
    test::TickProbe probe;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(WriteRegText(*store, Hive::CurrentUser, first, QStringLiteral("kept")));
    {
        RegistryStore::Batch batch(*store);
        EXPECT_TRUE(WriteRegText(*store, Hive::CurrentUser, second, QStringLiteral("a")));
        EXPECT_TRUE(WriteRegText(*store, Hive::CurrentUser, first, QStringLiteral("newest")));
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_LT(clock.elapsed(), 1000); // a blocking write waits 10 s for the lock
    EXPECT_TRUE(store->writesWaiting());
    EXPECT_EQ(ReadRegText(*store, Hive::CurrentUser, first), QStringLiteral("newest"));
    EXPECT_EQ(ReadRegText(*store, Hive::CurrentUser, second), QStringLiteral("a"));
    EXPECT_EQ(ReadRegText(*reader, Hive::CurrentUser, first), QStringLiteral("old"));
    // The key's listing (the settings read it whole) shows them too, each value once.
    {
        QStringList listed;
        for (const RegValue &value : store->values(Hive::CurrentUser, kKey))
            listed << value.name + QLatin1Char('=') + decodeRegText(value.data);
        EXPECT_EQ(listed,
                  QStringList({QStringLiteral("VALUE0=newest"), QStringLiteral("VALUE1=a")}));
    }

    QTimer::singleShot(400, [&] { held.reset(); });
    ASSERT_TRUE(test::waitFor([&] { return !store->writesWaiting(); }, 5000));
    EXPECT_LT(probe.worstLateness_ms(), 100);
    EXPECT_EQ(ReadRegText(*reader, Hive::CurrentUser, first), QStringLiteral("newest"));
    EXPECT_EQ(ReadRegText(*reader, Hive::CurrentUser, second), QStringLiteral("a"));

    // Held past the bound: given up, and the stored value reads again.
    store->setWriteRetryBound_ms(300);
    held.emplace(*other);
    EXPECT_TRUE(WriteRegText(*store, Hive::CurrentUser, first, QStringLiteral("lost")));
    EXPECT_TRUE(test::waitFor([&] { return !store->writesWaiting(); }, 3000));
    held.reset();
    EXPECT_EQ(ReadRegText(*store, Hive::CurrentUser, first), QStringLiteral("newest"));
    EXPECT_EQ(ReadRegText(*reader, Hive::CurrentUser, first), QStringLiteral("newest"));
}

TEST(RegistryStore, WriteCutShortByACrashLeavesTheLastGoodState) {
    QTemporaryDir dir;
    {
        auto store = RegistryStore::open(dbPath(dir)).store;
        WriteRegText(*store, Hive::CurrentUser, kKey + QStringLiteral("\\VALUE0"),
                     QStringLiteral("good"));
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = RegistryStore::open(dbPath(dir)).store;
        RegistryStore::Batch batch(*store);
        WriteRegText(*store, Hive::CurrentUser, kKey + QStringLiteral("\\VALUE0"),
                     QStringLiteral("half"));
        WriteRegText(*store, Hive::CurrentUser, kKey + QStringLiteral("\\VALUE1"),
                     QStringLiteral("half"));
        _exit(0); // dies inside the batch
    }
    int status = 0;
    waitpid(child, &status, 0);
    auto result = RegistryStore::open(dbPath(dir));
    EXPECT_TRUE(result.movedAsideTo.isEmpty());
    EXPECT_EQ(ReadRegText(*result.store, Hive::CurrentUser, kKey + QStringLiteral("\\VALUE0")),
              QStringLiteral("good"));
    EXPECT_FALSE(ReadRegText(*result.store, Hive::CurrentUser, kKey + QStringLiteral("\\VALUE1")));
}

TEST(RegistryStore, CorruptFileIsMovedAsideAndAFreshOneStarted) {
    QTemporaryDir dir;
    {
        QFile file(dbPath(dir));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    }
    auto result = RegistryStore::open(dbPath(dir));
    ASSERT_TRUE(result.store);
    EXPECT_TRUE(result.persistent);
    ASSERT_FALSE(result.movedAsideTo.isEmpty());
    EXPECT_TRUE(QFile::exists(result.movedAsideTo));
    EXPECT_TRUE(WriteRegNumber(*result.store, Hive::CurrentUser, kKey + QStringLiteral("\\v"), 1));
    EXPECT_EQ(RegistryStore::open(dbPath(dir)).store->values(Hive::CurrentUser, kKey).size(), 1);
}

TEST(RegistryStore, UnopenableLocationFallsBackToMemory) {
    auto result = RegistryStore::open(QStringLiteral("/proc/zuv-no-such-place/registry.sqlite"));
    ASSERT_TRUE(result.store);
    EXPECT_FALSE(result.persistent);
    EXPECT_TRUE(WriteRegNumber(*result.store, Hive::CurrentUser, kKey + QStringLiteral("\\v"), 7));
}

namespace {

// Runs the body in a child process without root's way around file permissions; the child's
// exit code is the number of failed checks.
int inUnprivilegedChild(const std::function<int()> &body) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

} // namespace

// Only a file that SQLite finds corrupt is moved aside. One the user may not read is left alone;
// one that may only be read gives its settings; either way nothing is written and we say why.
TEST(RegistryStore, FilesWithoutPermissionAreLeftAloneAndNothingIsWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::Permissions(0x7755)));
    {
        auto store = RegistryStore::open(dbPath(dir)).store;
        ASSERT_TRUE(WriteRegText(*store, Hive::CurrentUser, kKey + QStringLiteral("\\VALUE0"),
                                 QStringLiteral("kept")));
    }
    const QByteArray before = [&] {
        QFile file(dbPath(dir));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const QString folder = dir.path();
    const struct {
        const char *what;
        QFile::Permissions file;
        QFile::Permissions folder;
        bool readsStoredValues;
    } cases[] = {
        {"unreadable file", QFile::Permissions(), QFile::Permissions(0x7755), false},
        {"read-only file", QFile::Permissions(0x4444), QFile::Permissions(0x7755), true},
        {"read-only folder", QFile::Permissions(0x6666), QFile::Permissions(0x5555), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QFile::setPermissions(dbPath(dir), c.file));
        ASSERT_TRUE(QFile::setPermissions(folder, c.folder));
        const bool readsStored = c.readsStoredValues;
        const int failures = inUnprivilegedChild([&] {
            auto result = RegistryStore::open(dbPath(dir));
            int failed = 0;
            failed += !result.store;
            failed += result.persistent;
            failed += !result.movedAsideTo.isEmpty();
            failed += result.problem.isEmpty();
            if (!result.store)
                return failed;
            failed += result.store->isPersistent();
            const auto value =
                ReadRegText(*result.store, Hive::CurrentUser, kKey + QStringLiteral("\\VALUE0"));
            failed += readsStored != (value == QStringLiteral("kept"));
            // Writes do not reach the file.
            WriteRegText(*result.store, Hive::CurrentUser, kKey + QStringLiteral("\\VALUE1"),
                         QStringLiteral("new"));
            return failed;
        });
        EXPECT_EQ(failures, 0);
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::Permissions(0x7755)));
        ASSERT_TRUE(QFile::setPermissions(dbPath(dir), QFile::Permissions(0x6644)));
        QFile file(dbPath(dir));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.broken-*")}).size(), 0);
    }
}
