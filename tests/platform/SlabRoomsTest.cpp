#include "platform/SlabRooms.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct Taken
{
    unsigned char* block;
    size_t bytes;
    unsigned char mark;
};

bool holdsMark(const Taken& taken)
{
    for (size_t i = 0; i < taken.bytes; ++i)
        if (taken.block[i] != taken.mark)
            return false;
    return true;
}

} // namespace

// Blocks of every size, from small to more than a slab, are aligned and never overlap: each keeps
// what was written into it while all the others are written too.
TEST(SlabRooms, BlocksAreAlignedAndApart)
{
    const size_t sizes[] = {1, 15, 16, 17, 4000, 17424, SlabRooms::kSlabBytes / 4 - 16,
                            SlabRooms::kSlabBytes / 4 + 1, SlabRooms::kSlabBytes, 2 * SlabRooms::kSlabBytes};
    std::vector<Taken> taken;
    for (int round = 0; round < 40; ++round)
        for (size_t bytes : sizes) {
            auto* block = static_cast<unsigned char*>(SlabRooms::take(bytes));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u) << bytes;
            const auto mark = static_cast<unsigned char>(taken.size() % 251 + 1);
            std::memset(block, mark, bytes);
            taken.push_back({block, bytes, mark});
        }
    for (const Taken& t : taken)
        EXPECT_TRUE(holdsMark(t)) << t.bytes;
    for (const Taken& t : taken)
        SlabRooms::give(t.block);
    SlabRooms::give(nullptr);
}

// Blocks cut on several threads, which then end, are given back on another: a slab stays until its
// last block goes (the address sanitizer's build tells a slab freed early or never).
TEST(SlabRooms, BlocksOutliveTheirThreadAndGoBackOnAnother)
{
    constexpr int kThreads = 4;
    constexpr int kBlocks = 300;
    std::vector<std::vector<Taken>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kBlocks; ++i) {
                const size_t bytes = size_t(1000 + 97 * i);
                auto* block = static_cast<unsigned char*>(SlabRooms::take(bytes));
                const auto mark = static_cast<unsigned char>(t * 50 + i % 50 + 1);
                std::memset(block, mark, bytes);
                made[size_t(t)].push_back({block, bytes, mark});
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::thread giver([&made] {
        for (auto& list : made)
            for (const Taken& t : list) {
                EXPECT_TRUE(holdsMark(t));
                SlabRooms::give(t.block);
            }
    });
    giver.join();
}
