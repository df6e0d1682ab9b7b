#include "platform/SlabRooms.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>
#include <thread>
#include <vector>

namespace {

struct Taken
{
    unsigned char* block;
    size_t bytes;
    unsigned char mark;
};

// Both kinds of block, each with the slab size that its sizes are chosen around.
struct Kind
{
    const char* name;
    void* (*take)(size_t);
    size_t slabBytes;
    // Enough to fill several slabs with blocks of every size.
    int rounds;
};
const Kind kKinds[] = {{"short-lived", &SlabRooms::take, SlabRooms::kSlabBytes, 40},
                       {"lasting", &SlabRooms::takeLasting, SlabRooms::kLastingSlabBytes, 10}};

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
    for (const Kind& kind : kKinds) {
        const size_t slab = kind.slabBytes;
        const size_t sizes[] = {1, 15, 16, 17, 4000, 17424, slab / 4 - 16, slab / 4 + 1, slab, 2 * slab};
        std::vector<Taken> taken;
        for (int round = 0; round < kind.rounds; ++round)
            for (size_t bytes : sizes) {
                auto* block = static_cast<unsigned char*>(kind.take(bytes));
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u)
                    << kind.name << " " << bytes;
                const auto mark = static_cast<unsigned char>(taken.size() % 251 + 1);
                std::memset(block, mark, bytes);
                taken.push_back({block, bytes, mark});
            }
        for (const Taken& t : taken)
            EXPECT_TRUE(holdsMark(t)) << kind.name << " " << t.bytes;
        for (const Taken& t : taken)
            SlabRooms::give(t.block);
    }
    SlabRooms::give(nullptr);
}

// Blocks cut on several threads, which then end, are given back on another: a slab stays until its
// last block goes (the address sanitizer's build tells a slab freed early or never).
TEST(SlabRooms, BlocksOutliveTheirThreadAndGoBackOnAnother)
{
    constexpr int kThreads = 4;
    constexpr int kBlocks = 300;
    for (const Kind& kind : kKinds) {
        std::vector<std::vector<Taken>> made(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&made, &kind, t] {
                for (int i = 0; i < kBlocks; ++i) {
                    const size_t bytes = size_t(1000 + 97 * i);
                    auto* block = static_cast<unsigned char*>(kind.take(bytes));
                    const auto mark = static_cast<unsigned char>(t * 50 + i % 50 + 1);
                    std::memset(block, mark, bytes);
                    made[size_t(t)].push_back({block, bytes, mark});
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        std::thread giver([&made, &kind] {
            for (auto& list : made)
                for (const Taken& t : list) {
                    EXPECT_TRUE(holdsMark(t)) << kind.name;
                    SlabRooms::give(t.block);
                }
        });
        giver.join();
    }
}

// Lasting blocks made between blocks that are freed at once, as a walk keeps a little of each run
// whose records it then frees, take nothing of the heap: the room the freed blocks leave stays whole
// for the next ones, and no lasting block pins it.
TEST(SlabRooms, LastingBlocksTakeNoRoomOfTheHeap)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own account";
#else
    constexpr int kBlocks = 400;
    constexpr size_t kLastingBytes = 17000;
    const size_t inUseBefore = mallinfo2().uordblks;
    std::vector<void*> lasting;
    for (int i = 0; i < kBlocks; ++i) {
        auto* shortLived = static_cast<unsigned char*>(::operator new(40000));
        std::memset(shortLived, 1, 40000);
        lasting.push_back(SlabRooms::takeLasting(kLastingBytes));
        std::memset(lasting.back(), 2, kLastingBytes);
        ::operator delete(shortLived);
    }
    // Well below what the lasting blocks hold: the list of them and little else.
    EXPECT_LT(mallinfo2().uordblks, inUseBefore + kBlocks * kLastingBytes / 10);
    for (void* block : lasting)
        SlabRooms::give(block);
#endif
}
