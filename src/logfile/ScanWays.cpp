/*
 * Keeps one process-wide setting, atomic so that threads may read it during a store.
 */
#include "logfile/ScanWays.h"

#include <atomic>

namespace {
std::atomic<ScanWays> gScanWays{ScanWays::Any};
} // namespace

void setScanWaysForTests(ScanWays ways)
{
    gScanWays.store(ways);
}

ScanWays scanWaysForTests()
{
    return gScanWays.load(std::memory_order_relaxed);
}
