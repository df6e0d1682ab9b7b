#include "platform/SlabRooms.h"

#include <atomic>
#include <new>
#include <sys/mman.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKELVANE_SLABS_FROM_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SKELVANE_SLABS_FROM_HEAP 1
#endif

namespace {

constexpr size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// At the start of a slab: how many hold it (its blocks, and the thread still cutting from it), and
// the bytes of its mapping when it has one of its own (0: from the heap).
struct alignas(kAlign) Slab
{
    std::atomic<size_t> holders{1};
    size_t mapped = 0;
};

// A slab of `bytes`, mapped on its own when lasting. Under the address sanitizer it comes from the
// heap, so that a slab never given back is reported.
Slab* makeSlab(size_t bytes, bool lasting)
{
#if !defined(SKELVANE_SLABS_FROM_HEAP)
    if (lasting) {
        void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            throw std::bad_alloc();
        Slab* slab = new (at) Slab;
        slab->mapped = bytes;
        return slab;
    }
#else
    (void)lasting;
#endif
    return new (::operator new(bytes)) Slab;
}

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
        const size_t mapped = slab->mapped;
        slab->~Slab();
        if (mapped)
            munmap(static_cast<void*>(slab), mapped);
        else
            ::operator delete(static_cast<void*>(slab));
    }
}

// The slab this thread cuts from, held by the thread until it is used up or the thread ends.
struct Cutter
{
    const size_t slabBytes;
    const bool lasting;
    Slab* slab = nullptr;
    size_t used = 0;

    ~Cutter()
    {
        if (slab)
            release(slab);
    }

    void* cut(size_t size)
    {
        if (!slab || used + size > slabBytes) {
            Slab* made = makeSlab(slabBytes, lasting);
            if (slab)
                release(slab);
            slab = made;
            used = sizeof(Slab);
        }
        void* at = reinterpret_cast<char*>(slab) + used;
        used += size;
        slab->holders.fetch_add(1, std::memory_order_relaxed);
        return new (at) Header{slab};
    }
};

thread_local Cutter tCutter{SlabRooms::kSlabBytes, false};
thread_local Cutter tLastingCutter{SlabRooms::kLastingSlabBytes, true};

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

void* SlabRooms::takeLasting(size_t bytes)
{
    const size_t size = sizeof(Header) + roundUp(bytes);
    if (size > kLastingSlabBytes / 4) {
        // A slab of its own, which its one block holds.
        Slab* slab = makeSlab(sizeof(Slab) + size, true);
        return new (reinterpret_cast<char*>(slab) + sizeof(Slab)) Header{slab} + 1;
    }
    return static_cast<Header*>(tLastingCutter.cut(size)) + 1;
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
