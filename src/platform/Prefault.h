#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

// Has the system map the whole pages of [memory, memory + bytes) for writing in one call, without
// changing what they hold: room about to be filled, such as a block of hundreds of kilobytes of
// records, otherwise costs a page fault for each 4 KB. Where the system cannot (before Linux 5.14),
// the pages are mapped as they are first written, as always. True when they were mapped now.
inline bool prefaultForWriting(void* memory, size_t bytes)
{
    constexpr std::uintptr_t kPage = 4096;
    constexpr size_t kWorthIt = 16 * kPage;
    if (bytes < kWorthIt)
        return false;
    const auto begin = (reinterpret_cast<std::uintptr_t>(memory) + kPage - 1) / kPage * kPage;
    const auto end = (reinterpret_cast<std::uintptr_t>(memory) + bytes) / kPage * kPage;
    return end > begin && madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
}
