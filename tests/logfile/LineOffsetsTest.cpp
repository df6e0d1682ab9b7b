#include "logfile/LineOffsets.h"

#include <gtest/gtest.h>
#include <vector>

// Every count of lines across block edges, each block's room filling up at a different line: the
// last block, full to its last start when the end comes, must keep the end as well.
TEST(LineOffsets, EveryLineCountKeepsEveryStartAndTheEnd)
{
    for (int count = 1; count <= 3 * LineOffsets::kBlockLines + 2; ++count) {
        SCOPED_TRACE(count);
        LineOffsets offsets;
        std::vector<qint64> starts;
        qint64 at = 1000;
        for (int i = 0; i < count; ++i) {
            starts.push_back(at);
            offsets.append(at);
            at += 1 + (i * 37) % 300;
        }
        offsets.finish(at);
        ASSERT_EQ(offsets.size(), count);
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(offsets.start(i), starts[size_t(i)]) << i;
            ASSERT_EQ(offsets.stop(i), i + 1 < count ? starts[size_t(i) + 1] : at) << i;
            ASSERT_EQ(offsets.find(starts[size_t(i)]), i);
        }
    }
}

// A cursor over ascending offsets finds what find finds, whatever the steps between them: every
// byte, every start, hits a few lines apart, far apart, and an offset before the last one asked.
TEST(LineOffsets, ACursorOverAscendingOffsetsFindsWhatFindFinds)
{
    LineOffsets offsets;
    std::vector<qint64> starts;
    qint64 at = 500;
    quint32 seed = 11;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // Runs of lines of each distance width, with empty lines (distance 1) among the short ones.
    const qint64 widths[] = {1, 255, 256, 60, 70000, 200, qint64(1) << 33, 3};
    for (int run = 0; run < 32; ++run) {
        const qint64 width = widths[run % 8];
        const int count = int(next() % 200) + 1;
        for (int i = 0; i < count; ++i) {
            starts.push_back(at);
            offsets.append(at);
            at += 1 + qint64(next()) % width;
        }
    }
    const qint64 end = at;
    offsets.finish(end);
    struct Case
    {
        const char* name;
        std::vector<qint64> asked;
    };
    std::vector<Case> cases = {{"every start", starts},
                               {"every byte of the first lines", {}},
                               {"a few lines apart", {}},
                               {"far apart", {}},
                               {"back to an earlier one", {}}};
    for (qint64 o = starts.front() - 3; o < starts[300]; ++o)
        cases[1].asked.push_back(o);
    for (size_t i = 0; i < starts.size(); i += 1 + next() % 12)
        cases[2].asked.push_back(starts[i] + (i % 3 == 0 ? 1 : 0));
    for (size_t i = 0; i < starts.size(); i += 150 + next() % 900)
        cases[3].asked.push_back(starts[i]);
    cases[3].asked.push_back(end + 5);
    cases[4].asked = {starts[900], starts[901], starts[10], starts[11], starts[2000]};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineOffsets::Cursor cursor(offsets);
        for (const qint64 offset : c.asked) {
            qint64 start = -7;
            const qint64 line = cursor.find(offset, start);
            ASSERT_EQ(line, offsets.find(offset)) << offset;
            if (line >= 0) {
                ASSERT_EQ(start, offsets.start(line)) << offset;
            }
        }
    }
}
