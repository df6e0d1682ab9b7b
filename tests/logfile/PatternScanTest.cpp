#include "logfile/PatternScan.h"
#include "platform/PatternTokens.h"
#include "platform/Pcre2Bytes.h"

#include <gtest/gtest.h>

// A code PCRE2 anchors tries the scan's position alone: over a chunk it would read from each line's
// start through the rest of the chunk and find its match there, so that every line reads all the
// lines after it again (\p{Any}*auth over 20 MB: seconds instead of milliseconds, with no look at
// Cancel). Such a pattern is matched line by line; one like it that PCRE2 does not anchor, over the
// chunk at once.
TEST(PatternScan, APatternPcre2AnchorsIsNeverMatchedOverAChunk)
{
    struct Case
    {
        const char* pattern;
        bool anchored;
    };
    const Case cases[] = {
        {"\\p{Any}*auth", true},  {"(?:\\p{Any}*)auth", true}, {"(\\p{Any}*)auth", true},
        {"\\p{Any}+auth", false}, {"\\p{L}*auth", false},      {".*auth", false},
    };
    for (const Case& c : cases) {
        const QString pattern = QString::fromUtf8(c.pattern);
        const PatternScan scan = PatternScan::of(pattern, true, QByteArray("user=auth\n"));
        ASSERT_TRUE(PatternScan::chunkScanIsSafe(PatternTokens(pattern))) << c.pattern;
        EXPECT_EQ(Pcre2Bytes::compile(pattern, PCRE2_MULTILINE)->plan().compiledStarts().anchored, c.anchored)
            << c.pattern;
        EXPECT_EQ(scan.chunk == nullptr, c.anchored) << c.pattern;
    }
}
