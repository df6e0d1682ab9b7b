/*
 * Asks Linux to populate a large buffer's whole pages ahead of writing; small buffers and failed
 * calls give false.
 */
#include "platform/Prefault.h"

#include <cstdint>
#include <sys/mman.h>

bool prefaultForWriting(void* memory, size_t bytes)
{
    constexpr std::uintptr_t kPage = 4096;
    constexpr size_t kWorthIt = 16 * kPage;
    if (bytes < kWorthIt)
        return false;
    // The start rounds up and the end down: bytes 100 to 70000 give 4096 to 69632.
    const auto begin = (reinterpret_cast<std::uintptr_t>(memory) + kPage - 1) / kPage * kPage;
    const auto end = (reinterpret_cast<std::uintptr_t>(memory) + bytes) / kPage * kPage;
    return end > begin && madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
}
