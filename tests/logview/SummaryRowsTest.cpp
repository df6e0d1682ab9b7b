/*
 * Pins down the arithmetic that maps file lines to pixel rows of the overview strip and back, as
 * plain calls with no window. A row is the line times height over line count, cut down; the
 * inverse uses the same ratio.
 */
#include "logview/SummaryRows.h"

#include <gtest/gtest.h>
#include <numeric>

TEST(SummaryRowsTest, ScaleOfTheStrip)
{
    struct Case
    {
        double width;
        qint64 maxLength;
        double scale;
    };
    // 62 / 6200 is just 0.01; one character more falls below that and the scale becomes 0.1. A
    // longest line of 0 gives 0, with no division.
    const Case cases[] = {{62, 200, 0.31}, {62, 6200, 0.01}, {62, 6201, 0.1}, {62, 0, 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(SummaryRows::lengthScale(c.width, c.maxLength), c.scale) << c.maxLength;
}

TEST(SummaryRowsTest, LineUnderThePointer)
{
    struct Case
    {
        double y;
        qint64 line;
    };
    // 380 rows for 1000 lines is 0.38 rows a line, so row 190 gives 500, and 379 / 0.38 is cut to
    // 997.
    const Case cases[] = {{190, 500}, {379, 997}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SummaryRows::lineAtY(c.y, 380, 1000), c.line);
    EXPECT_EQ(SummaryRows::lineAtY(100, 380, 0), 0);
    EXPECT_EQ(SummaryRows::rowOfLine(500, 1000, 380), 190);
    EXPECT_EQ(SummaryRows::rowOfLine(999, 1000, 380), 379);
}

TEST(SummaryRowsTest, EveryRowKeepsItsLongestLine)
{
    // Ten lines on four rows: rows get lines {0,1,2}, {3,4}, {5,6,7}, {8,9}.
    const std::vector<qint64> lengths = {1, 9, 3, 4, 2, 0, 0, 0, 7, 8};
    const QList<qint64> rows =
        SummaryRows::rowMaxLengths(qint64(lengths.size()), 4, [&](qint64 k) { return lengths[size_t(k)]; });
    EXPECT_EQ(rows, (QList<qint64>{9, 4, 0, 8}));
    // Fewer lines than rows leaves rows without a line.
    const QList<qint64> sparse = SummaryRows::rowMaxLengths(2, 6, [](qint64 k) { return k + 1; });
    // -1 marks a row without a line, apart from 0 for a row of empty lines.
    EXPECT_EQ(sparse, (QList<qint64>{1, -1, -1, 2, -1, -1}));
    EXPECT_EQ(SummaryRows::rowMaxLengths(0, 3, [](qint64) { return 1; }), (QList<qint64>{-1, -1, -1}));
}

TEST(SummaryRowsTest, HitsOnOneRowStack)
{
    const QList<int> rows = SummaryRows::rowHitCounts(1000, 380, {0, 1, 500, 999});
    EXPECT_EQ(rows[0], 2);
    EXPECT_EQ(rows[190], 1);
    EXPECT_EQ(rows[379], 1);
    // Two marks of 0.5 leave 0.5 * 0.5 uncovered, hence 0.75.
    EXPECT_NEAR(SummaryRows::stackedOpacity(0.5, 2), 0.75, 1e-12);
    EXPECT_EQ(SummaryRows::stackedOpacity(0.5, 0), 0);
}

// Hits kept from a longer file than the one open lie below the strip and mark no row, the last
// one least of all.
TEST(SummaryRowsTest, HitsPastTheEndOfTheFileMarkNoRow)
{
    for (const qint64 line : {qint64(1000), qint64(1001), qint64(5000), qint64(-1)})
        EXPECT_EQ(SummaryRows::rowOfLine(line, 1000, 380), -1) << line;
    const QList<int> rows = SummaryRows::rowHitCounts(1000, 380, {998, 1000, 4000});
    EXPECT_EQ(rows[379], 1);
    EXPECT_EQ(std::accumulate(rows.begin(), rows.end(), 0), 1);
}

TEST(SummaryRowsTest, CancelStopsTheWalk)
{
    // Cancelled from the start, so the result is empty rather than a list of -1 rows.
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(SummaryRows::rowMaxLengths(
                    1'000'000, 100, [](qint64) { return 1; }, &cancel)
                    .isEmpty());
}
