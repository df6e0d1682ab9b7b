#include "platform/Prefault.h"

#include <QtGlobal>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kPage = 4096;

// How many of the pages of [memory, memory + bytes) are resident.
size_t residentPages(void* memory, size_t bytes)
{
    std::vector<unsigned char> resident((bytes + kPage - 1) / kPage);
    if (mincore(memory, bytes, resident.data()) != 0)
        return 0;
    return size_t(
        std::count_if(resident.begin(), resident.end(), [](unsigned char page) { return page & 1; }));
}

} // namespace

TEST(Prefault, MapsFreshPagesAndLeavesWhatTheyHoldAlone)
{
    constexpr size_t kBytes = 64 * kPage;
    void* fresh = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(fresh, MAP_FAILED);
    EXPECT_EQ(residentPages(fresh, kBytes), 0u);
    // Too little to be worth a call: left to be mapped as it is written.
    EXPECT_FALSE(prefaultForWriting(fresh, 8 * kPage));
    EXPECT_EQ(residentPages(fresh, kBytes), 0u);
    // Before Linux 5.14 the system cannot, and says so.
    if (prefaultForWriting(fresh, kBytes)) {
        EXPECT_EQ(residentPages(fresh, kBytes), kBytes / kPage);
    }
    munmap(fresh, kBytes);

    // Room that holds values already, not on page boundaries: only its whole pages are asked for,
    // and every value stays.
    std::vector<quint32> values(100000);
    std::iota(values.begin(), values.end(), 7u);
    prefaultForWriting(values.data() + 3, (values.size() - 3) * sizeof(quint32));
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(values[i], quint32(i + 7)) << i;
}
