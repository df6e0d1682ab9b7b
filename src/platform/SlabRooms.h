#pragma once

#include <cstddef>

// Blocks of memory cut from large slabs, each slab held by counting: a block holds its slab, and
// a slab goes with its last block. A run asks for thousands of blocks of a few kilobytes each;
// one allocation each would grow the heap by a system call that every other thread's page faults
// wait for. Blocks may be given back on any thread.
namespace SlabRooms {
// The slabs are this large, a few runs' room each (one block that a walk still uses holds the whole
// slab); a block of more than a quarter of one gets an allocation of its own.
inline constexpr size_t kSlabBytes = size_t(256) << 10;

// Lasting slabs are this large; a lasting block of more than a quarter of one gets a slab of its own.
inline constexpr size_t kLastingSlabBytes = size_t(4) << 20;

// A block of `bytes` bytes, aligned for any type the default new aligns, from this thread's slab.
void* take(size_t bytes);
// The same for data that outlives the work around it, from lasting slabs, which are mapped apart
// from the heap: blocks that are freed soon after they are made leave holes in the heap that a
// lasting one would pin, so that the allocator could neither reuse nor give back the room around
// it. A lasting slab goes back to the system with its last block.
void* takeLasting(size_t bytes);
// Gives back a block that take() or takeLasting() made; nullptr is let be.
void give(void* block);
} // namespace SlabRooms
