/*
 * Fills page buffers from a line index over small files on disk, and checks that start, end and
 * size report the range asked for, even where the file holds fewer lines.
 */
#include "logfile/PageBuffer.h"
#include "TestFiles.h"
#include "logfile/LineIndex.h"

TEST(PageBuffer, RecordsTheRangeAskedFor)
{
    TestFiles files;
    LineIndex index;
    index.setupLineIndex(files.numbered("f.log", 100));

    PageBuffer fresh;
    EXPECT_FALSE(fresh.areLinesInsideBuffer(0, 0));

    PageBuffer page(QStringLiteral("CurrentPage"));
    EXPECT_TRUE(page.populateBuffer(index, 0, 20000).isEmpty());
    EXPECT_EQ(page.lineCount(), 100);
    EXPECT_EQ(page.getStartLine(), 0);
    EXPECT_EQ(page.getEndLine(), 20000);
    EXPECT_EQ(page.getBufferSizeLines(), 20000);
    // The end is exclusive: 19999 counts as inside although the file has only 100 lines, so this
    // tests the range, not the lines held.
    EXPECT_TRUE(page.areLinesInsideBuffer(0, 19999));
    EXPECT_FALSE(page.areLinesInsideBuffer(0, 20000));
    EXPECT_FALSE(page.areLinesInsideBuffer(-1, 10));
    // Cut to the lines held, 90 to 99, hence 10.
    const LineList lines = page.getLines(90, 200);
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.front()->lineNumber, 90);
    EXPECT_EQ(lines.front().get(), page.getBuffer()[90].get());
    EXPECT_TRUE(page.getLines(5, 4).isEmpty());

    PageBuffer wide;
    // A negative start is kept, not clamped to 0: 20000 - (-10000) = 30000.
    wide.populateBuffer(index, -10000, 20000);
    EXPECT_EQ(wide.getStartLine(), -10000);
    EXPECT_EQ(wide.getBufferSizeLines(), 30000);
    EXPECT_EQ(wide.lineCount(), 100);

    PageBuffer copy;
    copy.cloneFromBuffer(page);
    EXPECT_EQ(copy.getBuffer()[5].get(), page.getBuffer()[5].get());
    // The clone shares the line objects but not the range, whose end is 20000 in the source.
    EXPECT_EQ(copy.getEndLine(), 0);

    page.clearBuffer();
    EXPECT_EQ(page.getStartLine(), -1);
    EXPECT_EQ(page.getEndLine(), -1);
    // Size is -1 here too, not end minus start, which would be 0.
    EXPECT_EQ(page.getBufferSizeLines(), -1);
    EXPECT_TRUE(page.getLines(0, 10).isEmpty());
}

TEST(PageBuffer, EmptyFileKeepsTheAskedRange)
{
    TestFiles files;
    LineIndex index;
    index.setupLineIndex(files.write("empty.log", ""));
    PageBuffer page;
    // A non-empty return does not stop the range from being recorded.
    EXPECT_FALSE(page.populateBuffer(index, 0, 20000).isEmpty());
    EXPECT_EQ(page.getEndLine(), 20000);
    EXPECT_TRUE(page.getLines(0, 49).isEmpty());
}
