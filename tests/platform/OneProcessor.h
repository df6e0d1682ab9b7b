#pragma once

#include "platform/ParallelFor.h"
#include "platform/PinnedProcessor.h"

#include <gtest/gtest.h>

// Keeps the calling thread, and the threads it starts, on its first processor while it lives, and
// checks that a scan then takes one worker.
class OneProcessor : public PinnedProcessor
{
public:
    explicit OneProcessor(bool pin) : PinnedProcessor(pin)
    {
        if (pinned()) {
            EXPECT_EQ(scanWorkers(), 1);
        }
    }
};
