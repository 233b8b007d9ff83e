#pragma once
// The row passes that have a form for AVX2 pick it at run time when the
// processor has it; every other host runs the portable form, which gives
// the same bytes (the tests hold each pair to that).

#if defined(__x86_64__) || defined(__i386__)
#define TARV_AVX2_FORMS 1
#endif

inline bool avx2Available()
{
#ifdef TARV_AVX2_FORMS
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return available;
#else
    return false;
#endif
}

// The AVX2 form of a pass when the processor has it, else the portable one.
template <class Pass>
Pass* fastestForm(Pass* avx2, Pass* portable)
{
    return avx2Available() ? avx2 : portable;
}
