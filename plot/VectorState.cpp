// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/VectorState.h"

#include <atomic>

namespace kx470::plot {

namespace {
// Combines a process-wide width setting, which can change between calls, with a processor check
// made once.
std::atomic<VectorWidth> g_width{VectorWidth::Widest};
}  // namespace

// Relaxed order is enough: the width publishes no other data.
void SetVectorWidth(VectorWidth width) { g_width.store(width, std::memory_order_relaxed); }

bool UseAvx2() {
#if defined(KX470_AVX2_DISPATCH)
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2 && g_width.load(std::memory_order_relaxed) == VectorWidth::Widest;
#else
    return false;
#endif
}

}  // namespace kx470::plot
