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
