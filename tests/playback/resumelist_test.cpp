/*
 * Checks which playback positions are remembered when a film is left, and how they are stored and
 * found again. Each test works on an in-memory registry store, so nothing outlives it; the second
 * also reads the stored values directly to pin their layout.
 */
#include "platform/registry.h"
#include "playback/resumelist.h"

#include <gtest/gtest.h>

using namespace zuv;

namespace {
// In units of 100 nanoseconds. Twelve minutes is 7,200,000,000 units, more than 32 bits hold, so
// the arithmetic must stay 64 bits wide.
constexpr qint64 kMinute = 60LL * 10000000LL;
}

TEST(ResumeList, ExitPositionRule) {
    struct Case {
        const char *name;
        qint64 current;
        qint64 stop;
        bool recorded;
    };
    // At the same position of 12:00 a film of 30 minutes is refused and one of 34 is taken, so the
    // length counts as well as the position.
    const Case cases[] = {
        {"0:05 of 40 minutes", 5 * 10000000LL, 40 * kMinute, false},
        {"12:00 of 40 minutes", 12 * kMinute, 40 * kMinute, true},
        {"12:00 of 20 minutes", 12 * kMinute, 20 * kMinute, false},
        {"at the end of 40 minutes", 40 * kMinute, 40 * kMinute, false},
        {"12:00 of 30 minutes", 12 * kMinute, 30 * kMinute, false},
        {"12:00 of 34 minutes", 12 * kMinute, 34 * kMinute, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each case keeps the count at 0 or 1.
        auto store = RegistryStore::openInMemory();
        ResumeList list(*store, 0);
        EXPECT_EQ(list.record(QStringLiteral("/films/long.mkv"), c.current, c.stop), c.recorded);
        EXPECT_EQ(list.count(), c.recorded ? 1 : 0);
    }
}

TEST(ResumeList, SameFileNameInTwoFoldersSharesOneEntry) {
    auto store = RegistryStore::openInMemory();
    ResumeList list(*store, 0);
    EXPECT_TRUE(list.record(QStringLiteral("/a/film.mkv"), 12 * kMinute, 40 * kMinute));
    // False here means that no entry was added, not that nothing happened: entry 1 keeps its first
    // path but takes the new position of 13 minutes, as the checks below show.
    EXPECT_FALSE(list.record(QStringLiteral("/b/film.mkv"), 13 * kMinute, 40 * kMinute));
    EXPECT_TRUE(list.record(QStringLiteral("/b/other.mkv"), 13 * kMinute, 40 * kMinute));
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.name(1), QStringLiteral("/a/film.mkv"));
    EXPECT_EQ(ReadRegText(*store, Hive::CurrentUser,
                          QStringLiteral("Software\\Marlowen\\ZUVPlayer\\Positions\\1")),
              QString::number(13 * kMinute));
    EXPECT_EQ(decodeRegDword(*ReadRegValue(*store, Hive::CurrentUser,
                                           QStringLiteral("Software\\Marlowen\\ZUVPlayer\\VALUE16"),
                                           RegType::Dword)),
              2u);
    // A stored Windows path matches by file name too.
    WriteRegText(*store, Hive::CurrentUser,
                 QStringLiteral("Software\\Marlowen\\ZUVPlayer\\Names\\3"),
                 QStringLiteral("C:\\Films\\win.avi"));
    // Only the name was written, so VALUE16 still says 2; the 3 given to the constructor covers
    // the added entry.
    EXPECT_EQ(ResumeList(*store, 3).find(QStringLiteral("/x/win.avi")), 3);
}
