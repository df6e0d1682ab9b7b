#pragma once

#include <sched.h>

// Keeps the calling thread, and the threads it starts, on its first processor while it lives.
class PinnedProcessor
{
public:
    explicit PinnedProcessor(bool pin)
    {
        if (!pin || sched_getaffinity(0, sizeof mWas, &mWas) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &mWas)) {
                CPU_SET(cpu, &one);
                break;
            }
        mPinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~PinnedProcessor()
    {
        if (mPinned)
            sched_setaffinity(0, sizeof mWas, &mWas);
    }
    PinnedProcessor(const PinnedProcessor&) = delete;
    PinnedProcessor& operator=(const PinnedProcessor&) = delete;

    bool pinned() const { return mPinned; }

private:
    cpu_set_t mWas{};
    bool mPinned = false;
};
