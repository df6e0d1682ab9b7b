#include "platform/MappedFile.h"
#include "platform/FaultDeath.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr qint64 kPage = 4096;

QByteArray pagesOf(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count * kPage; ++i)
        bytes += char('a' + i % 26);
    return bytes;
}

// A file of the given bytes in a folder of its own, open for reading.
struct WrittenFile
{
    explicit WrittenFile(const QByteArray& bytes) : path(dir.filePath("mapped.log"))
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        file.close();
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    }
    ~WrittenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool cutTo(qint64 size) const { return ::truncate(QFile::encodeName(path).constData(), size) == 0; }

    QTemporaryDir dir;
    QString path;
    int fd = -1;
};

} // namespace

TEST(MappedFile, AFileCutShortUnderItsMappingReadsAsZerosThereAndSaysSo)
{
    const QByteArray bytes = pagesOf(4) + "tail";
    const WrittenFile file(bytes);
    ASSERT_GE(file.fd, 0);
    const int guardedBefore = MappedFile::guardedCount();
    {
        const auto mapping = MappedFile::map(file.fd, bytes.size());
        ASSERT_TRUE(mapping);
        EXPECT_EQ(MappedFile::guardedCount(), guardedBefore + 1);
        EXPECT_EQ(QByteArray(mapping->data(), bytes.size()), bytes);
        EXPECT_EQ(mapping->readable(10), bytes.size() - 10);
        EXPECT_FALSE(mapping->changed());

        ASSERT_TRUE(file.cutTo(kPage));
        // Told before any read: the rest is no longer to be read through the mapping.
        EXPECT_EQ(mapping->readable(10), kPage - 10);
        EXPECT_EQ(mapping->readable(2 * kPage), 0);
        // A read past the new end, as by a reader that asked before the cut: zeros, and no fault.
        const volatile char* past = mapping->data() + 2 * kPage + 5;
        EXPECT_EQ(*past, 0);
        EXPECT_TRUE(mapping->changed());
        EXPECT_EQ(mapping->readable(10), 0);
        EXPECT_EQ(*(mapping->data() + 3 * kPage + 1), 0);
        EXPECT_EQ(mapping->data()[7], bytes[7]);
    }
    EXPECT_EQ(MappedFile::guardedCount(), guardedBefore);
}

TEST(MappedFile, PagesLetGoOfReadAgainAsTheyWere)
{
    const QByteArray bytes = pagesOf(8) + "end";
    const WrittenFile file(bytes);
    const auto mapping = MappedFile::map(file.fd, bytes.size());
    ASSERT_TRUE(mapping);
    ASSERT_EQ(QByteArray(mapping->data(), bytes.size()), bytes);
    mapping->release(kPage + 10, 3 * kPage);
    mapping->release(-5, 1 << 30);
    EXPECT_EQ(QByteArray(mapping->data(), bytes.size()), bytes);
    EXPECT_FALSE(mapping->changed());
}

TEST(MappedFile, NothingIsMappedOfAnEmptyFileOrNoFile)
{
    const WrittenFile file{QByteArray()};
    EXPECT_FALSE(MappedFile::map(file.fd, 0));
    EXPECT_FALSE(MappedFile::map(-1, 100));
}

// The guard answers only for its own mappings: any other fault ends the process as it would have.
TEST(MappedFileDeathTest, AFaultOutsideTheMappingsStillEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A guarded mapping stays while the fault comes; its file's folder goes before.
            WrittenFile file(pagesOf(3));
            const auto mapping = MappedFile::map(file.fd, 3 * kPage);
            if (!mapping || !file.dir.remove())
                std::_Exit(7);
            faultOutsideEveryGuardedMapping();
        },
        kEndedByTheFault, kFaultReport);
}

namespace {

// The kilobytes of a mapping the process holds in memory now, as the system counts them.
qint64 residentKiBOf(const char* data)
{
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    const auto at = quintptr(data);
    bool inside = false;
    for (QByteArray line = maps.readLine(); !line.isEmpty(); line = maps.readLine()) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        if (dash > 0 && space > dash && !line.startsWith("Rss")) {
            bool ok = false;
            const quintptr begin = line.left(dash).toULongLong(&ok, 16);
            const quintptr end = line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16);
            if (ok)
                inside = at >= begin && at < end;
        } else if (inside && line.startsWith("Rss:")) {
            return line.mid(4).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

qint64 sumOf(const char* data, qint64 size)
{
    qint64 sum = 0;
    for (qint64 i = 0; i < size; i += kPage)
        sum += data[i];
    return sum;
}

} // namespace

// Pages given to let go of soon stay mapped while a walk runs and for a while after, so that a
// search after another does not map them again; then they no longer count as the process's.
TEST(MappedFile, PagesLetGoOfSoonStayWhileWalksRunAndGoAfter)
{
    const QByteArray bytes = pagesOf(64);
    const WrittenFile file(bytes);
    auto mapping = MappedFile::map(file.fd, bytes.size());
    ASSERT_TRUE(mapping);
    const qint64 sum = sumOf(mapping->data(), bytes.size());
    ASSERT_GE(residentKiBOf(mapping->data()), 64 * kPage / 1024);
    {
        const MappedFile::Walk walk;
        mapping->releaseSoon(0, bytes.size());
        EXPECT_GE(residentKiBOf(mapping->data()), 64 * kPage / 1024);
    }
    MappedFile::releaseLingering();
    EXPECT_EQ(residentKiBOf(mapping->data()), 0);
    EXPECT_EQ(sumOf(mapping->data(), bytes.size()), sum);

    // Left alone, the pages go once no walk has run for a while.
    mapping->releaseSoon(0, bytes.size());
    for (int tries = 0; tries < 200 && residentKiBOf(mapping->data()) > 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(residentKiBOf(mapping->data()), 0);

    // A file unmapped with pages still to let go of: nothing is let go of in its place later.
    EXPECT_EQ(sumOf(mapping->data(), bytes.size()), sum);
    mapping->releaseSoon(0, bytes.size());
    mapping.reset();
    MappedFile::releaseLingering();
    const auto again = MappedFile::map(file.fd, bytes.size());
    ASSERT_TRUE(again);
    EXPECT_EQ(QByteArray(again->data(), bytes.size()), bytes);
}
