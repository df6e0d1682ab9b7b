#include "logview/WholeFileSearch.h"
#include "MemoryLineSource.h"
#include "platform/Exceptions.h"
#include "platform/Pcre2Regex.h"

#include <gtest/gtest.h>

namespace {

// Fails every read past a given line, as a file that shrank under the reader would.
class FailingSource : public MemoryLineSource
{
public:
    using MemoryLineSource::MemoryLineSource;
    bool scanLines(qint64 first, qint64 last, const std::function<bool(qint64, const QString&)>& visit,
                   const std::atomic<bool>& cancel) const override
    {
        if (last > 500)
            throw IOException(QStringLiteral("read failed"));
        return MemoryLineSource::scanLines(first, last, visit, cancel);
    }
};

QStringList lines(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(i % 7 == 0 ? QStringLiteral("hit %1").arg(i) : QStringLiteral("miss %1").arg(i));
    return out;
}

} // namespace

TEST(WholeFileSearchTest, HitsComeBackAscendingWhateverTheThreads)
{
    const MemoryLineSource source(lines(1000));
    std::vector<qint64> expected;
    for (qint64 i = 0; i < 1000; i += 7)
        expected.push_back(i);
    for (int threads : {1, 3, 8}) {
        BackgroundJob::State state;
        EXPECT_EQ(WholeFileSearch::run(source, Pcre2Regex::compile(QStringLiteral("^hit")), state, threads),
                  expected);
        EXPECT_EQ(state.done.load(), 1000);
    }
}

TEST(WholeFileSearchTest, EmptyFileCancelAndReadFailure)
{
    BackgroundJob::State state;
    const auto regex = Pcre2Regex::compile(QStringLiteral("hit"));
    EXPECT_TRUE(WholeFileSearch::run(MemoryLineSource({}), regex, state).empty());
    BackgroundJob::State cancelled;
    cancelled.cancel.store(true);
    EXPECT_TRUE(WholeFileSearch::run(MemoryLineSource(lines(1000)), regex, cancelled, 2).empty());
    BackgroundJob::State failing;
    EXPECT_THROW(WholeFileSearch::run(FailingSource(lines(1000)), regex, failing, 2), IOException);
}
