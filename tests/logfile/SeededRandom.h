#pragma once

#include <cstddef>
#include <cstdint>

// A xorshift generator: the same seed gives the same patterns and logs on every machine.
struct SeededRandom
{
    uint64_t state;
    uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    uint64_t below(uint64_t n) { return next() % n; }
    bool chance(int percent) { return below(100) < uint64_t(percent); }
    template <typename T, size_t N> const T& pick(const T (&items)[N]) { return items[below(N)]; }
};
