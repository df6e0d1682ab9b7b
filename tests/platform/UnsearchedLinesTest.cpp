/*
 * Checks a tally of lines that a search could not cover. Zero-based line numbers go in one by one
 * or as another tally, and one message comes out with the count, the lowest line numbered from
 * one, and that line's own error.
 */
#include "platform/UnsearchedLines.h"

#include <gtest/gtest.h>

TEST(UnsearchedLines, CountsEveryLineAndNamesTheLowestWithItsError)
{
    UnsearchedLines none;
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.message(), QString());

    UnsearchedLines one;
    one.add(4, QStringLiteral("match limit exceeded"));
    EXPECT_EQ(one.message(),
              QStringLiteral("1 line could not be searched: match limit exceeded (at line 5)"));

    // Parts of one search found on several threads come together in any order.
    UnsearchedLines later;
    later.add(9, QStringLiteral("depth limit exceeded"));
    later.add(12, QStringLiteral("match limit exceeded"));
    UnsearchedLines earlier;
    earlier.add(0, QStringLiteral("match limit exceeded"));
    // Merging compares line numbers rather than arrival: 0 comes last here and still replaces 9,
    // along with its error.
    later.add(earlier);
    later.add(UnsearchedLines());
    EXPECT_EQ(later.count(), 3);
    EXPECT_EQ(later.firstLine(), 0);
    EXPECT_EQ(later.message(),
              QStringLiteral("3 lines could not be searched: match limit exceeded (first at line 1)"));

    const UnsearchedLines counted(2, 7, QStringLiteral("JIT stack limit reached"));
    EXPECT_EQ(counted.message(),
              QStringLiteral("2 lines could not be searched: JIT stack limit reached (first at line 8)"));
    EXPECT_TRUE(UnsearchedLines(0, 7, QStringLiteral("x")).isEmpty());
}
