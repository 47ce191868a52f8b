// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Clears the upper halves of the 256-bit vector registers before a run of SSE2 code.
//
// Code built for AVX elsewhere in the process (a library's own fast paths) may return with the
// upper halves in use. Every SSE2 instruction after that pays for keeping them: the point
// conversion of the line drawing ran five times slower after the painter had filled a
// rectangle (measured on this project's build machines). `vzeroupper` ends that state; on a
// processor without AVX there is no such state and nothing is done.

// Where code for AVX2 can be built beside the baseline and picked at run time.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KX470_AVX2_DISPATCH 1
#include <immintrin.h>
#endif

namespace kx470::plot {

// The vectors the decimation's scan and the line drawing's point conversion use: the widest the
// processor has (AVX2, checked at run time; the build targets baseline x86-64), or SSE2 alone.
// The same results either way; the tests run both.
enum class VectorWidth { Widest, Sse2 };
void SetVectorWidth(VectorWidth width);
// Whether the AVX2 code is to be used: the processor has it and SSE2 alone is not asked for.
bool UseAvx2();

inline void ClearUpperVectorState() {
#if defined(KX470_AVX2_DISPATCH) && !defined(__AVX__)
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx) asm volatile("vzeroupper");
#endif
}

}  // namespace kx470::plot
