#include "platform/Disposal.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Notes where and in which order it was destroyed.
struct Traced
{
    struct Log
    {
        std::mutex mutex;
        std::vector<int> order;
        std::vector<std::thread::id> threads;
    };

    Traced(Log& into, int number) : log(into), id(number) {}
    ~Traced()
    {
        std::lock_guard lock(log.mutex);
        log.order.push_back(id);
        log.threads.push_back(std::this_thread::get_id());
    }

    Log& log;
    int id;
};

// Whole areas of the allocator among the private writable mappings /proc/self/maps lists: an area is
// placed on a multiple of its size, and the system joins areas that lie side by side into one mapping.
int wholeAreaMappings()
{
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        fields >> range >> perms >> offset >> device >> inode >> path;
        const auto dash = range.find('-');
        const unsigned long long start = std::stoull(range.substr(0, dash), nullptr, 16);
        const unsigned long long end = std::stoull(range.substr(dash + 1), nullptr, 16);
        constexpr unsigned long long kArea = 64ULL << 20;
        if (perms == "rw-p" && inode == "0" && path.empty() && start % kArea == 0 &&
            (end - start) % kArea == 0)
            count += int((end - start) / kArea);
    }
    return count;
}

long residentKiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

TEST(Disposal, DestroysWhatItIsHandedOnAThreadOfItsOwnInTheOrderHandedOver)
{
    Traced::Log log;
    for (int i = 0; i < 200; ++i)
        Disposal::deleteLater<Traced>(new Traced(log, i));
    // An array goes as an array: each element's destructor runs.
    Disposal::deleteLater<Traced[]>(new Traced[2]{{log, 200}, {log, 201}});
    Disposal::waitUntilDone();

    std::lock_guard lock(log.mutex);
    ASSERT_EQ(log.order.size(), 202u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(log.order[size_t(i)], i);
    if (Disposal::hasItsOwnThread()) {
        for (const std::thread::id& thread : log.threads)
            EXPECT_NE(thread, std::this_thread::get_id());
    }
}

TEST(Disposal, ASharedPointersDeleterDestroysApartWhenTheLastReferenceGoes)
{
    Traced::Log log;
    std::shared_ptr<Traced> kept(new Traced(log, 1), Disposal::Deleter<Traced>{});
    {
        std::shared_ptr<Traced> apart(new Traced(log, 2), Disposal::Deleter<Traced>{});
        std::shared_ptr<Traced[]> many(new Traced[2]{{log, 3}, {log, 4}}, Disposal::Deleter<Traced[]>{});
        std::shared_ptr<Traced> other = kept;
    }
    Disposal::waitUntilDone();
    {
        std::lock_guard lock(log.mutex);
        // The one still referenced is not destroyed; an array goes as an array.
        ASSERT_EQ(log.order.size(), 3u);
        EXPECT_EQ(std::count(log.order.begin(), log.order.end(), 1), 0);
        for (size_t i = 0; i < log.order.size(); ++i)
            if (Disposal::hasItsOwnThread()) {
                EXPECT_NE(log.threads[i], std::this_thread::get_id()) << log.order[i];
            }
    }
    kept.reset();
    Disposal::waitUntilDone();
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.order.size(), 4u);
}

TEST(Disposal, ThingsHandedOverFromManyThreadsAreAllDestroyed)
{
    Traced::Log log;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 500; ++i)
                Disposal::deleteLater<Traced>(new Traced(log, t * 1000 + i));
        });
    for (std::thread& thread : threads)
        thread.join();
    Disposal::waitUntilDone();
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.order.size(), 8u * 500u);
}

TEST(Disposal, AWaitCoversWhatTheDestroyedThingsLetGoOfInTurn)
{
    // A block's table lets go of its runs, and the runs of their lines, each handed over in turn.
    struct Holder
    {
        Traced::Log& log;
        ~Holder() { Disposal::deleteLater<Traced>(new Traced(log, 2)); }
    };
    Traced::Log log;
    for (int i = 0; i < 50; ++i)
        Disposal::deleteLater<Holder>(new Holder{log});
    Disposal::waitUntilDone();
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.order.size(), 50u);
}

TEST(Disposal, AProgramThatEndsLeavesWhatIsStillQueuedToTheSystem)
{
    if (!Disposal::hasItsOwnThread())
        GTEST_SKIP() << "destroyed where let go under this build";
    // A fresh process of its own, not a fork of one whose disposal thread may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first item holds the disposal thread until the program ends;
    // the second is never destroyed, and the end does not wait for it.
    static std::atomic<bool> ending{false};
    struct Holding
    {
        ~Holding()
        {
            while (!ending.load())
                std::this_thread::yield();
        }
    };
    struct Telling
    {
        ~Telling() { std::fprintf(stderr, "the second was destroyed\n"); }
    };
    EXPECT_EXIT(
        {
#if defined(__SANITIZE_ADDRESS__)
            // What is left to the system is not freed by design.
            __lsan_disable();
#endif
            Disposal::deleteLater<Holding>(new Holding);
            Disposal::deleteLater<Telling>(new Telling);
            Disposal::leaveTheRestAtExit();
            ending = true;
            std::exit(0);
        },
        testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("the second was destroyed")));
}

TEST(Disposal, ALargeLetGoGivesTheFreedMemoryBackCountingWhatTheItemsHeld)
{
    if (!Disposal::hasItsOwnThread())
        GTEST_SKIP() << "without the disposal thread things are destroyed where they are let go";
    // One item that holds many, as a block of hits holds its runs: only the block is handed over.
    struct Block
    {
        std::vector<std::shared_ptr<int>> runs;
    };
    const auto letGoOfABlockOf = [](unsigned long long runs) {
        auto* block = new Block;
        for (unsigned long long i = 0; i < runs; ++i)
            block->runs.emplace_back(new int(int(i)), Disposal::Deleter<int>{});
        Disposal::deleteLater<Block>(block);
        Disposal::waitUntilDone();
        return Disposal::trimsSoFar();
    };
    const unsigned long long before = Disposal::trimsSoFar();
    const unsigned long long afterLarge = letGoOfABlockOf(Disposal::trimAfter());
    EXPECT_GT(afterLarge, before) << "a block's runs count towards giving memory back";
    EXPECT_EQ(letGoOfABlockOf(10), afterLarge) << "a small let-go does not";
    const unsigned long long afterSecond = letGoOfABlockOf(Disposal::trimAfter());
    EXPECT_GT(afterSecond, afterLarge);
    // A measurement that keeps freed memory in the process gets none given back.
    Disposal::keepFreedMemory(true);
    EXPECT_EQ(letGoOfABlockOf(Disposal::trimAfter()), afterSecond);
    Disposal::keepFreedMemory(false);
}

// A destructor on the disposal thread that lets go of its parts itself (as a block's table frees
// what its settled runs kept) counts them towards giving memory back; one elsewhere counts nothing.
TEST(Disposal, PartsADestructorLetsGoOfItselfCountTowardsGivingMemoryBack)
{
    if (!Disposal::hasItsOwnThread())
        GTEST_SKIP() << "without the disposal thread things are destroyed where they are let go";
    struct Block
    {
        unsigned long long parts;
        ~Block() { Disposal::countDestroyedHere(parts); }
    };
    // From a fresh count: as many things as give memory back, handed over one by one.
    for (unsigned long long i = 0; i < Disposal::trimAfter(); ++i)
        Disposal::deleteLater<int>(new int(0));
    Disposal::waitUntilDone();
    const unsigned long long before = Disposal::trimsSoFar();
    Disposal::deleteLater<Block>(new Block{Disposal::trimAfter()});
    Disposal::waitUntilDone();
    const unsigned long long afterLarge = Disposal::trimsSoFar();
    EXPECT_GT(afterLarge, before);
    {
        const Block here{Disposal::trimAfter()};
    }
    Disposal::deleteLater<Block>(new Block{1});
    Disposal::waitUntilDone();
    EXPECT_EQ(Disposal::trimsSoFar(), afterLarge) << "parts let go of on another thread are not counted";
}

TEST(Disposal, AtStartTheAreasOfAPassOpenWholeAndWhatAWorkerFreesStillGoesBack)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator keeps areas of its own";
#endif
    // A fresh process: the allocator's settings are the program's, set once at its start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Areas the process had before keep their size; the new ones open whole.
            const int wholeBefore = wholeAreaMappings();
            Disposal::returnFreedMemoryPromptly();
            const int whole = wholeAreaMappings();
            // A worker fills its area with pieces the size of a chunk's hits, then lets go of them.
            const long before = residentKiB();
            long filled = 0;
            std::thread([&filled] {
                constexpr size_t kPiece = 100 << 10;
                std::vector<char*> pieces;
                for (int i = 0; i < 400; ++i) {
                    pieces.push_back(static_cast<char*>(std::malloc(kPiece)));
                    std::memset(pieces.back(), 1, kPiece);
                }
                filled = residentKiB();
                for (char* piece : pieces)
                    std::free(piece);
            }).join();
            const long after = residentKiB();
            const bool opened = whole > wholeBefore;
            const bool givenBack = filled - before > 30000 && after - before < 8000;
            if (!opened || !givenBack)
                std::fprintf(stderr,
                             "whole areas %d before, %d after; resident %ld KiB, filled %ld, after %ld\n",
                             wholeBefore, whole, before, filled, after);
            std::exit(opened && givenBack ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
