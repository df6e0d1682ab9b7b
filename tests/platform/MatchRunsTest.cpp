#include "platform/MatchRuns.h"

#include <gtest/gtest.h>

namespace {

// The bytes a match reads from the first starts of a subject of units code units: each start reads
// to the subject's end, as a pattern that fails late does.
double workOfStarts(qint64 starts, qint64 units, int unitBytes)
{
    const double bytes = double(units) * unitBytes;
    const double read = double(starts) * unitBytes;
    return read * bytes - read * read / 2;
}

// The calls a match that finds nothing makes over units code units when every call comes back at
// once.
int callsOfAQuickMatch(qint64 units, int unitBytes)
{
    const qint64 longest = MatchRuns::kLongestRunBytes / unitBytes;
    qint64 run = MatchRuns::firstRun(units, unitBytes);
    qint64 before = run;
    qint64 from = 0;
    int calls = 0;
    const auto quick = std::chrono::steady_clock::duration::zero();
    while (from < units) {
        ++calls;
        from += run;
        const qint64 next = MatchRuns::nextRun(run, quick, before, quick, longest);
        before = run;
        run = next;
    }
    return calls;
}

} // namespace

// A match of a subject just too short to be cut may read about kUncutWorkBytes; the first run of
// one just long enough reads about as much, so the time before the first answer leaps nowhere at
// the split length, and a quick pattern there takes a call or two, not dozens. From there on the
// first run reads less and less the longer the subject, with no leap, down to about
// kFirstRunWorkBytes, so a Cancel is asked soon on any line.
TEST(MatchRuns, TheFirstRunReadsAboutWhatAWholeMatchJustBelowTheSplitReads)
{
    for (const int unitBytes : {1, 2}) {
        SCOPED_TRACE(testing::Message() << unitBytes << " bytes a unit");
        const qint64 split = MatchRuns::kSplitFromBytes / unitBytes;
        const std::function<bool()> stop = [] { return false; };
        ASSERT_FALSE(MatchRuns::cuts(stop, true, split - 1, unitBytes));
        ASSERT_TRUE(MatchRuns::cuts(stop, true, split, unitBytes));
        const double uncut = workOfStarts(split - 1, split - 1, unitBytes);
        EXPECT_LE(uncut, double(MatchRuns::kUncutWorkBytes));
        const double firstAtSplit = workOfStarts(MatchRuns::firstRun(split, unitBytes), split, unitBytes);
        EXPECT_GE(firstAtSplit, uncut / 2);
        EXPECT_LE(firstAtSplit, double(MatchRuns::kUncutWorkBytes));
        EXPECT_LE(callsOfAQuickMatch(split, unitBytes), 2);

        double before = firstAtSplit;
        for (qint64 units = split + 1; units * unitBytes <= (qint64(1) << 22); units += units / 16 + 1) {
            const double work = workOfStarts(MatchRuns::firstRun(units, unitBytes), units, unitBytes);
            EXPECT_LE(work, double(MatchRuns::kUncutWorkBytes)) << units;
            EXPECT_GE(work, double(MatchRuns::kFirstRunWorkBytes) / 2) << units;
            EXPECT_LT(work, before * 1.15) << units;
            EXPECT_GT(work, before * 0.85) << units;
            before = work;
        }
        // Starts are whole: a subject longer than the work of a first run takes one.
        const qint64 huge = (qint64(1) << 34) / unitBytes;
        EXPECT_EQ(MatchRuns::firstRun(huge, unitBytes), 1);
    }
}
