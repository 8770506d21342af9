#pragma once

// What the processor the program runs on can do beyond what it was built
// for, asked of it once: code built for more is called only where it can run.
namespace ProcessorFeatures {

inline bool hasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

} // namespace ProcessorFeatures
