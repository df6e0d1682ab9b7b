#pragma once

#include <type_traits>

// Destroys what it is handed on a thread of its own. Letting go of a million hits (their records,
// texts and spans) takes longer than the run that found them, and the window that lets go of them
// must not stall for it.
namespace Disposal {

// Calls destroy(item) on the disposal thread, in the order things were handed over. Once the
// program is ending (after the disposal thread has been stopped) the item is destroyed at once.
void later(void* item, void (*destroy)(void*));

// Deletes the object (or, for T an array type, the array) on the disposal thread.
template <class T> void deleteLater(std::remove_extent_t<T>* item)
{
    using Element = std::remove_extent_t<T>;
    if constexpr (std::is_array_v<T>)
        later(static_cast<void*>(item), [](void* p) { delete[] static_cast<Element*>(p); });
    else
        later(static_cast<void*>(item), [](void* p) { delete static_cast<Element*>(p); });
}

// A shared pointer's deleter for a large structure: destroyed on the disposal thread.
template <class T> struct Deleter
{
    void operator()(std::remove_extent_t<T>* item) const { deleteLater<T>(item); }
};

// Whether things handed over go to a thread of their own; otherwise they are destroyed at once.
bool hasItsOwnThread();

// For a program about to end: the disposal thread stops after the item in hand, and what is still
// to destroy is left to the system, which takes it back at once. Anything handed over later waits
// with it, and a wait no longer waits.
void leaveTheRestAtExit();

// Returns once everything handed over before the call has been destroyed.
void waitUntilDone();

// Counts things that a destructor running on the disposal thread let go of itself, without handing
// them over (a table of a block's runs), towards giving memory back; elsewhere it counts nothing.
void countDestroyedHere(unsigned long long things);

// How often the disposal thread has given freed memory back to the system: it does once the
// queue is empty after trimAfter() things or more were destroyed, counting what they held.
unsigned long long trimsSoFar();
unsigned long long trimAfter();
// For a measurement without page faults: freed memory stays in the process for the next use.
void keepFreedMemory(bool keep);

// Called once at start, before other threads: memory freed at the end of a worker thread's area
// goes back to the system once more than a few megabytes lie free there. The allocator's own
// limit grows to 64 MB an area, and a trim does not reach those ends, so a closed window's hits
// would stay in the process up to that much for every area the workers used. The areas of a
// parallel pass's threads are opened whole here, so that filling them changes no mappings.
void returnFreedMemoryPromptly();

} // namespace Disposal
