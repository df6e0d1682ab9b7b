#include "platform/Disposal.h"

#include "platform/ParallelFor.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <latch>
#include <malloc.h>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// What the disposal thread lets go of while destroying something goes at once: it is on its own
// thread already, and a wait for what was handed over covers what that held.
thread_local bool tDisposing = false;
// How many things the disposal thread destroyed in place while destroying what it was handed.
thread_local unsigned long long tDestroyedInPlace = 0;
std::atomic<bool> gKeepFreedMemory{false};

class Disposer
{
public:
    static Disposer& instance()
    {
        // Never destroyed: something may still be handed over while statics go. The thread is
        // stopped, and what it holds destroyed, when the program ends.
        static Disposer* disposer = [] {
            auto* made = new Disposer;
            std::atexit([] { Disposer::instance().stop(); });
            return made;
        }();
        return *disposer;
    }

    void hand(void* item, void (*destroy)(void*))
    {
        if (tDisposing || !Disposal::hasItsOwnThread()) {
            destroy(item);
            if (tDisposing)
                ++tDestroyedInPlace;
            return;
        }
        // Called from deleters, which must not throw: without a thread or room in the queue the
        // item is destroyed here after all.
        try {
            std::unique_lock lock(mMutex);
            if (!mStopped) {
                if (!mRunning) {
                    mThread = std::thread([this] { work(); });
                    mRunning = true;
                }
                mQueue.emplace_back(item, destroy);
                ++mHanded;
                lock.unlock();
                mWake.notify_one();
                return;
            }
        } catch (...) {
        }
        destroy(item);
    }

    void waitUntilDone()
    {
        std::unique_lock lock(mMutex);
        const unsigned long long target = mHanded;
        mDoneChanged.wait(lock,
                          [&] { return mDone >= target || mLeaveTheRest.load(std::memory_order_relaxed); });
    }

    void leaveTheRest()
    {
        std::lock_guard lock(mMutex);
        mLeaveTheRest.store(true, std::memory_order_relaxed);
        // No wait is for what will never be destroyed.
        mDoneChanged.notify_all();
    }

    // Things (a block's runs, lines and records) of about a hundred hits each.
    static constexpr unsigned long long kTrimAfter = 4096;

    unsigned long long trims() const { return mTrims.load(std::memory_order_relaxed); }

    void stop()
    {
        bool running = false;
        {
            std::lock_guard lock(mMutex);
            mStopped = true;
            running = mRunning;
        }
        mWake.notify_one();
        // Only stop() touches the thread once the flag is set, and it runs once, at the end.
        if (running)
            mThread.join();
    }

private:
    void work()
    {
        tDisposing = true;
        unsigned long long sinceTrim = 0;
        std::vector<std::pair<void*, void (*)(void*)>> batch;
        std::unique_lock lock(mMutex);
        for (;;) {
            mWake.wait(lock, [&] { return !mQueue.empty() || mStopped; });
            if (mQueue.empty())
                return;
            batch.swap(mQueue);
            lock.unlock();
            for (const auto& [item, destroy] : batch) {
                // The program is ending: what is left goes with the process, and faster.
                if (mLeaveTheRest.load(std::memory_order_relaxed))
                    return;
                destroy(item);
            }
            const unsigned long long count = batch.size();
            batch.clear();
            // After a large let-go the freed pages go back to the system, not only to the
            // allocator: a multi-gigabyte result replaced by another must not keep both. A handed
            // item is mostly a whole block of hits whose runs go with it, so they count too.
            sinceTrim += count + std::exchange(tDestroyedInPlace, 0);
            if (sinceTrim >= kTrimAfter) {
                lock.lock();
                const bool more = !mQueue.empty();
                lock.unlock();
                if (!more && !gKeepFreedMemory.load(std::memory_order_relaxed)) {
                    malloc_trim(0);
                    mTrims.fetch_add(1, std::memory_order_relaxed);
                    sinceTrim = 0;
                }
            }
            lock.lock();
            mDone += count;
            mDoneChanged.notify_all();
        }
    }

    std::atomic<unsigned long long> mTrims{0};

    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mDoneChanged;
    std::vector<std::pair<void*, void (*)(void*)>> mQueue;
    std::thread mThread;
    unsigned long long mHanded = 0;
    unsigned long long mDone = 0;
    bool mStopped = false;
    bool mRunning = false;
    std::atomic<bool> mLeaveTheRest{false};
};

} // namespace

void Disposal::later(void* item, void (*destroy)(void*))
{
    if (item)
        Disposer::instance().hand(item, destroy);
}

void Disposal::countDestroyedHere(unsigned long long things)
{
    if (tDisposing)
        tDestroyedInPlace += things;
}

bool Disposal::hasItsOwnThread()
{
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer does not see every hand-over that comes before a last reference (the
    // line-search library's own locks, a thread that has started a process), and would report
    // each object destroyed here: under it, things are destroyed where they are let go.
    return false;
#else
    return true;
#endif
}

void Disposal::leaveTheRestAtExit()
{
    Disposer::instance().leaveTheRest();
}

void Disposal::waitUntilDone()
{
    Disposer::instance().waitUntilDone();
}

unsigned long long Disposal::trimsSoFar()
{
    return Disposer::instance().trims();
}

namespace {

// Each thread that allocates while others do gets an area of the allocator of its own, and the area
// of an ended thread goes to the next one that starts. An area opens a few pages at a time as it
// fills, and each widening changes the process's mappings, holding up every other thread's page
// faults meanwhile: a search on all cores whose lines are mostly hits spent a tenth of its time so.
// The areas of as many threads as a parallel pass runs are opened whole once, here: while they open,
// the room kept beyond a request is an area's largest size; after, it is the default again, so that
// freed memory still goes back. Only address space is taken until the areas are used.
void openWorkerAreasWhole()
{
    constexpr int kDefaultTopPad = 128 << 10;
    constexpr int kWholeArea = 64 << 20;
    // The workers of a pass, the thread that runs it and the one that shows it.
    const int count = affinityCpuCount() + 1;
    mallopt(M_TOP_PAD, kWholeArea);
    {
        std::latch allHaveOne(count);
        std::vector<std::thread> threads;
        threads.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&allHaveOne] {
                // Its first allocation gives the thread its area; all hold theirs at once, so that
                // none takes over another's.
                void* first = std::malloc(1);
                allHaveOne.arrive_and_wait();
                std::free(first);
            });
        for (auto& thread : threads)
            thread.join();
    }
    mallopt(M_TOP_PAD, kDefaultTopPad);
}

} // namespace

void Disposal::returnFreedMemoryPromptly()
{
    // Setting the trim limit fixes the mapping limit too, so both are set: blocks this large or
    // larger get mappings of their own, which go back to the system as soon as they are freed.
    constexpr int kLimit = 4 << 20;
    mallopt(M_MMAP_THRESHOLD, kLimit);
    mallopt(M_TRIM_THRESHOLD, kLimit);
    openWorkerAreasWhole();
}

void Disposal::keepFreedMemory(bool keep)
{
    gKeepFreedMemory.store(keep, std::memory_order_relaxed);
}

unsigned long long Disposal::trimAfter()
{
    return Disposer::kTrimAfter;
}
