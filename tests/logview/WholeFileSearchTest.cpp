#include "logview/WholeFileSearch.h"
#include "logfile/DynamicBuffer.h"
#include "logview/DynamicBufferSource.h"
#include "platform/Exceptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A real buffer over lines "hit i" (every seventh) and "miss i".
class WholeFileSearchTest : public ::testing::Test
{
protected:
    std::shared_ptr<DynamicBufferSource> open(int count, const QByteArray& extra = {})
    {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes += (i % 7 == 0 ? "hit " : "miss ") + QByteArray::number(i) + '\n';
        bytes += extra;
        const QString path = folder.filePath(QStringLiteral("f.log"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        return std::make_shared<DynamicBufferSource>(std::make_shared<DynamicBuffer>(QFileInfo(path)));
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(WholeFileSearchTest, HitsAreTheLineNumbersOfTheByteScanInOrder)
{
    // Far more lines than a chunk, so the scan's workers each take a part.
    const auto source = open(60000);
    std::vector<qint64> expected;
    for (qint64 i = 0; i < 60000; i += 7)
        expected.push_back(i);
    BackgroundJob::State state;
    const FoundLines found = WholeFileSearch::run(*source, QStringLiteral("^hit"), state);
    EXPECT_EQ(found.lines, expected);
    EXPECT_EQ(found.notice, QString());
    EXPECT_EQ(state.done.load(), 60000);
    EXPECT_EQ(state.total.load(), 60000);
}

TEST_F(WholeFileSearchTest, EmptyFileAndCancel)
{
    BackgroundJob::State state;
    EXPECT_TRUE(WholeFileSearch::run(*open(0), QStringLiteral("hit"), state).lines.empty());
    BackgroundJob::State cancelled;
    cancelled.cancel.store(true);
    EXPECT_TRUE(WholeFileSearch::run(*open(1000), QStringLiteral("hit"), cancelled).lines.empty());
}

TEST_F(WholeFileSearchTest, LinesAMatchFailsOnAreCountedAndTheOthersSearched)
{
    // Forty letters a and a b: PCRE2 gives up on (a+)+$ at its match limit, on lines 1002 and
    // 60003, one in the first chunk and one in a later one; the lines after them match as before.
    const QByteArray runaway = QByteArray(40, 'a') + "b\n";
    QByteArray tail = "x\n" + runaway;
    for (int i = 0; i < 59000; ++i)
        tail += "hit a\n";
    tail += runaway + "hit aaa\n";
    const auto source = open(1000, tail);
    BackgroundJob::State state;
    const FoundLines found = WholeFileSearch::run(*source, QStringLiteral("(a+)+$|^hit \\d"), state);
    std::vector<qint64> expected;
    for (qint64 i = 0; i < 1000; i += 7)
        expected.push_back(i);
    for (qint64 i = 1002; i < 1002 + 59000; ++i)
        expected.push_back(i);
    expected.push_back(60003);
    EXPECT_EQ(found.lines, expected);
    EXPECT_EQ(found.notice,
              QStringLiteral("2 lines could not be searched: match limit exceeded (first at line 1002)"));
}

TEST_F(WholeFileSearchTest, CancelStopsAPatternThatRunsLongOnOneLine)
{
    // Every start on the long line reads on to its end and fails, under PCRE2's match limit each
    // time: the line alone would take many minutes.
    const auto source = open(3, QByteArray(4 * 1024 * 1024, 'a') + '\n');
    BackgroundJob::State state;
    std::thread canceller([&state] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        state.cancel.store(true);
    });
    const FoundLines found = WholeFileSearch::run(*source, QStringLiteral(R"((a|\s)*+Q)"), state);
    canceller.join();
    EXPECT_TRUE(found.lines.empty());
    EXPECT_EQ(found.notice, QString());
}
