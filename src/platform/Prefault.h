#pragma once

#include <cstddef>

// Has the system map the whole pages of [memory, memory + bytes) for writing in one call, without
// changing what they hold: room about to be filled, such as a block of hundreds of kilobytes of
// records, otherwise costs a page fault for each 4 KB. Where the system cannot (before Linux 5.14),
// the pages are mapped as they are first written, as always. True when they were mapped now.
bool prefaultForWriting(void* memory, size_t bytes);
