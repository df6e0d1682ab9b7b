#include "platform/SlabRooms.h"

#include <atomic>
#include <new>

namespace {

constexpr size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// At the start of a slab: how many hold it (its blocks, and the thread still cutting from it).
struct alignas(kAlign) Slab
{
    std::atomic<size_t> holders{1};
};

// Before every block: the slab it was cut from, or nullptr for a block of its own.
struct alignas(kAlign) Header
{
    Slab* slab;
};

constexpr size_t roundUp(size_t bytes)
{
    return (bytes + kAlign - 1) / kAlign * kAlign;
}

void release(Slab* slab)
{
    if (slab->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        slab->~Slab();
        ::operator delete(static_cast<void*>(slab));
    }
}

// The slab this thread cuts from, held by the thread until it is used up or the thread ends.
struct Cutter
{
    Slab* slab = nullptr;
    size_t used = 0;

    ~Cutter()
    {
        if (slab)
            release(slab);
    }

    void* cut(size_t size)
    {
        if (!slab || used + size > SlabRooms::kSlabBytes) {
            if (slab)
                release(slab);
            slab = new (::operator new(SlabRooms::kSlabBytes)) Slab;
            used = sizeof(Slab);
        }
        void* at = reinterpret_cast<char*>(slab) + used;
        used += size;
        slab->holders.fetch_add(1, std::memory_order_relaxed);
        return new (at) Header{slab};
    }
};

thread_local Cutter tCutter;

} // namespace

void* SlabRooms::take(size_t bytes)
{
    const size_t size = sizeof(Header) + roundUp(bytes);
    Header* header = nullptr;
    if (size > kSlabBytes / 4)
        header = new (::operator new(size)) Header{nullptr};
    else
        header = static_cast<Header*>(tCutter.cut(size));
    return header + 1;
}

void SlabRooms::give(void* block)
{
    if (!block)
        return;
    Header* header = static_cast<Header*>(block) - 1;
    Slab* slab = header->slab;
    if (!slab) {
        ::operator delete(static_cast<void*>(header));
        return;
    }
    release(slab);
}
