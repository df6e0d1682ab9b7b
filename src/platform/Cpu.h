#pragma once

// Whether the processor has AVX2, asked once: the hot loops with a form for it choose at run time.
inline bool hasAvx2()
{
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

// Asks the memory for the cache line at p, to be read soon; any address, also none or one past an
// end. An asm statement, not the compiler's builtin: GCC drops the builtin as dead code where the
// address comes from a text's size and data, so a walk that asks for texts ahead got nothing.
inline void prefetchLine(const void* p)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 (%0)" : : "r"(p));
#else
    __builtin_prefetch(p);
#endif
}
