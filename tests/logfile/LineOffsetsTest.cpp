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
