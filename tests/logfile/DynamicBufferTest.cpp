/*
 * Exercises a buffer that serves the lines of a file from pages: a current page, and at times a
 * next page fetched ahead. A request inside the current page is answered from it, one near its end
 * also fetches the next page, and one that no page holds fills a new page around the request. The
 * tests follow this through swaps, long ranges, a held loading lock, reloads, read errors and
 * changes of the page size. They compare line numbers, which count from 0.
 */
#include "logfile/DynamicBuffer.h"
#include "TestFiles.h"
#include "platform/Exceptions.h"

#include <QThread>
#include <atomic>
#include <future>
#include <limits>

namespace {

// Keeps the order and any repeats, so a comparison with range also catches gaps, duplicates and
// lines out of order.
QList<qint64> numbers(const LineList& lines)
{
    QList<qint64> result;
    for (const auto& line : lines)
        result.append(line->lineNumber);
    return result;
}

// Both ends are included, as in getLines; the list is empty when first is past last.
QList<qint64> range(qint64 first, qint64 last)
{
    QList<qint64> result;
    for (qint64 i = first; i <= last; ++i)
        result.append(i);
    return result;
}

} // namespace

TEST(DynamicBuffer, SmallFileIsServedFromTheFirstPage)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.numbered("f.log", 100)));
    EXPECT_EQ(buffer.bufferSizeInLines(), 20000);
    EXPECT_EQ(buffer.getMaxFileLine(), 100);
    EXPECT_EQ(buffer.getMinFileLine(), 0);
    EXPECT_EQ(buffer.getKillSearch(), 0);
    EXPECT_FALSE(buffer.nextPage());
    const auto page = buffer.currentPage();
    EXPECT_EQ(page->getStartLine(), 0);
    // The end is the page's nominal bound, exclusive and not cut to the file: 20000 here, with
    // only 100 lines held.
    EXPECT_EQ(page->getEndLine(), 20000);
    EXPECT_EQ(page->getBuffer().size(), 100);
    EXPECT_EQ(numbers(buffer.getLines(90, 200)), range(90, 99));
    EXPECT_TRUE(buffer.getLines(10, 9).isEmpty());
    for (qint64 line : {0, 50, 99}) {
        EXPECT_FALSE(buffer.isLineWithinEndThreshold(line));
        EXPECT_FALSE(buffer.isLineWithinStartThreshold(line));
    }
    // The page hands out its own records.
    EXPECT_EQ(buffer.getLines(5, 5).front().get(), buffer.getLines(5, 5).front().get());
    EXPECT_EQ(buffer.currentPage(), page);
}

TEST(DynamicBuffer, PrefetchSwapAndRecentre)
{
    constexpr qint64 Z = 2000;
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.numbered("f.log", 5 * Z)), Z);
    EXPECT_TRUE(buffer.isLineWithinEndThreshold(Z - 499));
    EXPECT_FALSE(buffer.isLineWithinEndThreshold(Z - 500));
    EXPECT_FALSE(buffer.isLineWithinEndThreshold(Z));

    EXPECT_EQ(numbers(buffer.getLines(Z - 1000, Z - 1)), range(Z - 1000, Z - 1));
    auto next = buffer.nextPage();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->getStartLine(), Z - 500);
    EXPECT_EQ(next->getEndLine(), 2 * Z - 500);

    EXPECT_EQ(numbers(buffer.getLines(Z, Z + 999)), range(Z, Z + 999));
    EXPECT_EQ(buffer.currentPage(), next);

    EXPECT_EQ(numbers(buffer.getLines(2 * Z - 1000, 2 * Z - 1)), range(2 * Z - 1000, 2 * Z - 1));
    EXPECT_EQ(buffer.currentPage()->getStartLine(), 2 * Z - 1000 - Z / 2);
    EXPECT_EQ(buffer.currentPage()->getEndLine(), 3 * Z - 1000);

    // A page handed out earlier is not changed by the fills after it.
    EXPECT_EQ(next->getStartLine(), Z - 500);
    EXPECT_EQ(next->getBuffer().front()->lineNumber, Z - 500);

    // The page's start is not cut to the file either: it becomes -1005, while the lines served
    // begin at 0.
    EXPECT_EQ(numbers(buffer.getLines(-5, 10)), range(0, 10));
    EXPECT_EQ(buffer.currentPage()->getStartLine(), -5 - Z / 2);
}

TEST(DynamicBuffer, EveryLineOfALongRequestIsServed)
{
    // Pages smaller than the chunks that searches ask for.
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.numbered("f.log", 12000)), 700);
    struct Case
    {
        qint64 first;
        qint64 last;
        qint64 servedFirst;
        qint64 servedLast;
    };
    const Case cases[] = {
        {0, 4999, 0, 4999},     {5000, 9999, 5000, 9999}, {10000, 14999, 10000, 11999},
        {650, 1300, 650, 1300}, {-100, 200, 0, 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numbers(buffer.getLines(c.first, c.last)), range(c.servedFirst, c.servedLast)) << c.first;
    // A range across the start of the page, within the start threshold.
    buffer.getLines(5000, 5010);
    const qint64 start = buffer.currentPage()->getStartLine();
    EXPECT_EQ(numbers(buffer.getLines(start + 1, start + 690)), range(start + 1, start + 690));
}

TEST(DynamicBuffer, UiThreadIsServedFromTheCurrentPageWhileTheLockIsHeld)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.numbered("f.log", 50000)));
    // The first promise tells that the lock is held before any request is made; the second keeps
    // it held until the checks are done.
    std::promise<void> locked;
    std::promise<void> release;
    auto holder = std::async(std::launch::async, [&] {
        const auto lock = buffer.holdPageLoading();
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    // Outside the page: no fill, the lines of the current page only, and no wait.
    EXPECT_TRUE(buffer.getLines(40000, 40059).isEmpty());
    // Checks made before the release must not return early, as ASSERT does: the destructor of
    // holder would wait for a release that never comes.
    EXPECT_EQ(numbers(buffer.getLines(10, 12)), range(10, 12));
    release.set_value();
    holder.get();
    EXPECT_EQ(numbers(buffer.getLines(40000, 40059)), range(40000, 40059));

    // A worker waits for the lock and then gets every line.
    auto worker = std::async(std::launch::async, [&] { return numbers(buffer.getLines(30000, 30004)); });
    EXPECT_EQ(worker.get(), range(30000, 30004));
}

TEST(DynamicBuffer, ReloadRereadsAndDropsThePrefetchedPage)
{
    TestFiles files;
    const QString path = files.numbered("f.log", 3000, "old ");
    DynamicBuffer buffer(QFileInfo(path), 1000);
    buffer.getLines(600, 900);
    ASSERT_TRUE(buffer.nextPage());
    files.numbered("f.log", 4000, "new ");
    buffer.reloadFile();
    EXPECT_FALSE(buffer.nextPage());
    EXPECT_EQ(buffer.getMaxFileLine(), 4000);
    EXPECT_EQ(buffer.getLines(950, 950).front()->lineText, QStringLiteral("new 950"));
    EXPECT_EQ(buffer.getLines(3999, 3999).front()->lineText, QStringLiteral("new 3999"));
}

TEST(DynamicBuffer, CountsReadWhileAWorkerReloads)
{
    // The window paints during a reload: the line count and the longest line are read on the UI
    // thread while the worker swaps in the new index.
    TestFiles files;
    const QString path = files.numbered("f.log", 2000, "old ");
    DynamicBuffer buffer(QFileInfo(path), 500);
    files.numbered("f.log", 3000, "a longer new line ");
    std::atomic<bool> done{false};
    auto reloader = std::async(std::launch::async, [&] {
        for (int i = 0; i < 20; ++i)
            buffer.reloadFile();
        done = true;
    });
    while (!done) {
        const qint64 lines = buffer.getMaxFileLine();
        // A reader sees the old index or the new one whole, never a count in between.
        EXPECT_TRUE(lines == 2000 || lines == 3000) << lines;
        // The longest old line, "old 1999", has 8 characters and the new ones are longer, so the
        // bound holds for either index.
        EXPECT_GE(buffer.getMaxLineLength(), 8);
        EXPECT_EQ(buffer.getMinFileLine(), 0);
    }
    reloader.get();
    EXPECT_EQ(buffer.getMaxFileLine(), 3000);
    EXPECT_EQ(buffer.getLines(2999, 2999).front()->lineText, QStringLiteral("a longer new line 2999"));
}

TEST(DynamicBuffer, FailuresAndCleanUp)
{
    TestFiles files;
    EXPECT_THROW(DynamicBuffer(QFileInfo(files.path("missing.log"))), IOException);

    QStringList reported;
    // An empty file still opens, unlike a missing one. Its first read fails before a handler can
    // be set, so that message is read from lastReadError.
    DynamicBuffer empty(QFileInfo(files.write("empty.log", "")));
    EXPECT_EQ(empty.getMaxFileLine(), 0);
    EXPECT_TRUE(empty.currentPage()->getBuffer().isEmpty());
    EXPECT_EQ(empty.currentPage()->getEndLine(), 20000);
    EXPECT_TRUE(empty.lastReadError().startsWith(QStringLiteral("Issuing with scanning the file [0:0]")));
    empty.setReadErrorHandler([&](const QString& message) { reported.append(message); });
    EXPECT_TRUE(empty.getLines(0, 49).isEmpty());
    empty.reloadFile();
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].startsWith(QStringLiteral("Issuing with scanning the file [0:0]")));

    DynamicBuffer buffer(QFileInfo(files.numbered("f.log", 10)));
    // A second cleanUp is harmless. Afterwards requests for lines throw, but the file's name can
    // still be asked for.
    buffer.cleanUp();
    buffer.cleanUp();
    EXPECT_THROW(buffer.getLines(0, 5), NilObjectException);
    EXPECT_TRUE(buffer.getFileName().filePath().endsWith(QStringLiteral("f.log")));
}

TEST(DynamicBuffer, PageSizeFollowsItsSource)
{
    TestFiles files;
    const QString path = files.numbered("f.log", 12000);
    qint64 preference = 5000;
    // The source is shared by all buffers and refers to a local variable, so it must be reset
    // before this test returns.
    DynamicBuffer::setPageSizeSource([&] { return preference; });
    // Braces are needed here: with parentheses this line would declare a function taking a
    // QFileInfo named path.
    DynamicBuffer buffer{QFileInfo(path)};
    EXPECT_EQ(buffer.currentPage()->getEndLine(), 5000);
    EXPECT_EQ(buffer.currentPage()->getBuffer().size(), 5000);
    preference = 3000;
    EXPECT_EQ(buffer.bufferSizeInLines(), 3000);
    // While a source is set, its value wins over a size set on the buffer.
    buffer.setBufferSizeInLines(10);
    EXPECT_EQ(buffer.bufferSizeInLines(), 3000);
    // The preference is stored as typed; a page keeps to sizes it can hold.
    preference = 0;
    EXPECT_EQ(buffer.bufferSizeInLines(), 20000);
    preference = -1;
    EXPECT_EQ(buffer.bufferSizeInLines(), 20000);
    preference = std::numeric_limits<qint64>::max();
    EXPECT_EQ(buffer.bufferSizeInLines(), 10'000'000);
    EXPECT_EQ(buffer.getLines(11990, 11999).size(), 10);
    EXPECT_EQ(buffer.getLines(0, 0).size(), 1);
    DynamicBuffer::setPageSizeSource(nullptr);
}

TEST(DynamicBuffer, LinesPastTheEndAreAbsentWhateverTheRange)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.numbered("f.log", 100)), 20);
    struct Case
    {
        qint64 a;
        qint64 b;
        QList<qint64> lines;
    };
    const Case cases[] = {
        {100, 500, {}}, // longer than a page, wholly past the end
        {150, 160, {}}, // within a page's length, past the end
        {95, 500, range(95, 99)}, {-10, 2, range(0, 2)}, {99, 99, {99}},
    };
    // The cases share one buffer, so each starts from the page the one before it left.
    for (const Case& c : cases)
        EXPECT_EQ(numbers(buffer.getLines(c.a, c.b)), c.lines) << c.a << ".." << c.b;
}
