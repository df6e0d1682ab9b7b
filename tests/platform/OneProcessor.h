#pragma once

#include "platform/ParallelFor.h"

#include <gtest/gtest.h>
#include <sched.h>

// Keeps the calling thread, and the threads it starts, on its first processor while it lives.
class OneProcessor
{
public:
    explicit OneProcessor(bool pin)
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
        EXPECT_EQ(scanWorkers(), 1);
    }
    ~OneProcessor()
    {
        if (mPinned)
            sched_setaffinity(0, sizeof mWas, &mWas);
    }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t mWas{};
    bool mPinned = false;
};
