#pragma once

#include <cstddef>

// Blocks of memory cut from large slabs, each slab held by counting: a block holds its slab, and
// a slab goes with its last block. A run asks for thousands of blocks of a few kilobytes each;
// one allocation each would grow the heap by a system call that every other thread's page faults
// wait for. Blocks may be given back on any thread.
namespace SlabRooms {
// The slabs are this large; a block of more than a quarter of one gets an allocation of its own.
inline constexpr size_t kSlabBytes = size_t(1) << 20;

// A block of `bytes` bytes, aligned for any type the default new aligns, from this thread's slab.
void* take(size_t bytes);
// Gives back a block that take() made; nullptr is let be.
void give(void* block);
} // namespace SlabRooms
