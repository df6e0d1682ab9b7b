/*
 * Checks the record through which a run reports its progress: its empty state, the statistics line
 * it formats, and how "Done" is recognised. No thread or window takes part; each test sets the
 * record and reads it back directly.
 */
#include "RunTestSupport.h"

#include "logfile/searchStats.h"
#include "run/ProgressMsgDesc.h"

namespace {

TEST(ProgressMsgDesc, ANewRecordIsEmpty)
{
    ProgressMsgDesc record;
    EXPECT_EQ(record.msg(), "");
    EXPECT_TRUE(record.errs().isEmpty());
    EXPECT_FALSE(record.stats());
    EXPECT_FALSE(record.isDone());
    EXPECT_THROW(record.getMsg(), NilObjectException);
    record.setStats(std::make_shared<searchStats>());
    // Statistics without a start time have no line either.
    EXPECT_THROW(record.getMsg(), NilObjectException);
}

TEST(ProgressMsgDesc, TheStatisticsLineShowsMinutesAndSecondsAndTheCounters)
{
    searchStats stats;
    stats.incLineCnt(1200);
    stats.incRgxOps(3);
    struct Case
    {
        qint64 elapsedMs;
        QString expected;
    };
    // Milliseconds are cut off, not rounded, and nothing is padded: 59999 gives 0:59 and 65000
    // gives 1:5. Minutes start again at each hour: 3723000 ms is 62 minutes and 3 seconds, shown
    // as 2:3.
    const Case cases[] = {
        {0, "Time: 0:0, #Lines: 1200, #Rgx Ops: 3, #Actions: 0"},
        {59999, "Time: 0:59, #Lines: 1200, #Rgx Ops: 3, #Actions: 0"},
        {60000, "Time: 1:0, #Lines: 1200, #Rgx Ops: 3, #Actions: 0"},
        {65000, "Time: 1:5, #Lines: 1200, #Rgx Ops: 3, #Actions: 0"},
        {3723000, "Time: 2:3, #Lines: 1200, #Rgx Ops: 3, #Actions: 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressMsgDesc::formatStatistics(stats, c.elapsedMs), c.expected) << c.elapsedMs;
}

TEST(ProgressMsgDesc, DoneIsPublishedTogetherWithTheStatisticsAndTheErrorLines)
{
    ProgressMsgDesc record;
    record.setMsg(ProgressMsgDesc::kExecutingMsg);
    EXPECT_FALSE(record.isDone());
    auto stats = std::make_shared<searchStats>();
    record.publishDone(stats, {"one", "two"});
    EXPECT_TRUE(record.isDone());
    EXPECT_EQ(record.stats(), stats);
    EXPECT_EQ(record.errs(), QStringList({"one", "two"}));
    EXPECT_EQ(record.phase(), ProgressMsgDesc::Phase::Finished);

    struct Case
    {
        QString msg;
        bool done;
    };
    // The whole message must be "Done", in either case. A later setMsg also takes effect after
    // publishDone, so "Done." makes the record not done again.
    const Case cases[] = {{"Done", true}, {"done", true}, {"DONE", true}, {"Done.", false}, {"", false}};
    for (const Case& c : cases) {
        record.setMsg(c.msg);
        EXPECT_EQ(record.isDone(), c.done) << c.msg.toStdString();
    }
}

} // namespace
