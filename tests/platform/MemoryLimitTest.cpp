/*
 * Feeds MemoryLimit::availableBytes with made-up system files and checks the bytes it says may
 * still be taken. Each case is a table of path and content, handed over through a reader function,
 * so the result does not depend on the machine. The last two tests check stopBelow, which turns
 * such a figure into a floor, and one call that reads the real system.
 */
#include "platform/MemoryLimit.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kMiB = qint64(1) << 20;

const QByteArray kMeminfo = "MemTotal:       24680000 kB\n"
                            "MemFree:         1000000 kB\n"
                            "MemAvailable:    8388608 kB\n"; // 8 GiB

} // namespace

// What may still be taken is the smallest of the system's available memory and each control
// group's limit less what the group holds beyond the page cache it can drop.
TEST(MemoryLimit, TheSmallestRoomOfTheSystemAndEveryControlGroupLevel)
{
    struct Case
    {
        const char* name;
        // A path left out reads as empty bytes, so leaving out an entry is how a case says that
        // the file cannot be read.
        QHash<QString, QByteArray> files;
        // Bytes, with 0 for nothing left and -1 for no figure at all; the two must stay apart.
        qint64 expected;
    };
    // Worked through, the first group has 4096 - (3500 - 1000) = 1596 MiB left, by
    // total_inactive_file and not the 5 of inactive_file. The parent in the next case leaves 1024
    // - 900 = 124, and the version 2 parent 2048 - (1800 - 300) = 548. A limit of 100 with 150 in
    // use gives 0, not -50.
    const Case cases[] = {
        {"the system only", {{"/proc/meminfo", kMeminfo}}, 8192 * kMiB},
        {"version 1: limit less usage without the inactive page cache",
         {{"/proc/meminfo", kMeminfo},
          {"/proc/self/cgroup", "4:memory:/app\n0::/\n"},
          {"/sys/fs/cgroup/memory/app/memory.limit_in_bytes", QByteArray::number(4096 * kMiB)},
          {"/sys/fs/cgroup/memory/app/memory.usage_in_bytes", QByteArray::number(3500 * kMiB)},
          {"/sys/fs/cgroup/memory/app/memory.stat",
           "cache 1\ninactive_file 5\ntotal_inactive_file " + QByteArray::number(1000 * kMiB) + "\n"},
          {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
          {"/sys/fs/cgroup/memory/memory.usage_in_bytes", QByteArray::number(20000 * kMiB)}},
         1596 * kMiB},
        {"version 1: a parent's limit is tighter",
         {{"/proc/meminfo", kMeminfo},
          {"/proc/self/cgroup", "4:cpu,memory:/a/b\n"},
          {"/sys/fs/cgroup/memory/a/b/memory.limit_in_bytes", "9223372036854771712"},
          {"/sys/fs/cgroup/memory/a/b/memory.usage_in_bytes", QByteArray::number(100 * kMiB)},
          {"/sys/fs/cgroup/memory/a/memory.limit_in_bytes", QByteArray::number(1024 * kMiB)},
          {"/sys/fs/cgroup/memory/a/memory.usage_in_bytes", QByteArray::number(900 * kMiB)}},
         124 * kMiB},
        {"version 2: \"max\" at the group, a number above it",
         {{"/proc/meminfo", kMeminfo},
          {"/proc/self/cgroup", "0::/user/app\n"},
          {"/sys/fs/cgroup/user/app/memory.max", "max\n"},
          {"/sys/fs/cgroup/user/app/memory.current", QByteArray::number(700 * kMiB)},
          {"/sys/fs/cgroup/user/memory.max", QByteArray::number(2048 * kMiB)},
          {"/sys/fs/cgroup/user/memory.current", QByteArray::number(1800 * kMiB)},
          {"/sys/fs/cgroup/user/memory.stat", "anon 1\ninactive_file " + QByteArray::number(300 * kMiB)}},
         548 * kMiB},
        {"more in use than the limit: nothing left",
         {{"/proc/self/cgroup", "0::/x\n"},
          {"/sys/fs/cgroup/x/memory.max", QByteArray::number(100 * kMiB)},
          {"/sys/fs/cgroup/x/memory.current", QByteArray::number(150 * kMiB)}},
         0},
        {"nothing readable", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = [&c](const QString& path) { return c.files.value(path); };
        EXPECT_EQ(MemoryLimit::availableBytes(read), c.expected);
    }
}

TEST(MemoryLimit, ARunStopsBelowAGigabyteOrAQuarterOfWhatWasFree)
{
    // A quarter of 8192 MiB is 2048, above the gigabyte, so 1024 holds; a quarter of 2000 is 500,
    // below it. The unknown figure -1 gives 0, a floor that no amount of free memory falls below.
    EXPECT_EQ(MemoryLimit::stopBelow(8192 * kMiB), 1024 * kMiB);
    EXPECT_EQ(MemoryLimit::stopBelow(2000 * kMiB), 500 * kMiB);
    EXPECT_EQ(MemoryLimit::stopBelow(-1), 0);
}

TEST(MemoryLimit, ThisMachineGivesAFigure)
{
    EXPECT_GT(MemoryLimit::availableBytes(), 0);
}
