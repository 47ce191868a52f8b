#include "plot/Decimate.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kx470::plot {

Buckets BucketRecords(const RecordX& x, const XMapping& mapping) {
    // A record lies in bucket b or further right exactly when ToPixel(x) >= b / 2 (halves are
    // exact in binary, so this is the test floor and round make); x never decreases along the
    // records, so a binary search per boundary finds them without touching the records between.
    Buckets b;
    const std::size_t count = x.size();
    const int buckets = 2 * mapping.width();
    b.starts.resize(static_cast<std::size_t>(buckets) + 1);
    std::size_t from = 0;
    for (int c = 0; c <= buckets; ++c) {
        std::size_t lo = from;
        std::size_t hi = count;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (mapping.ToPixel(x.At(mid)) < 0.5 * c)
                lo = mid + 1;
            else
                hi = mid;
        }
        b.starts[static_cast<std::size_t>(c)] = static_cast<std::uint32_t>(lo);
        from = lo;
    }
    b.hasBefore = b.starts.front() > 0;
    b.hasAfter = b.starts.back() < count;
    return b;
}

DecimationCache::DecimationCache(const LogColumns& columns)
    : m_columns(&columns), m_runTimeMonotonic(RunTimeIsMonotonic(columns.runtime)) {
    for (std::size_t c = 0; c < kChannelCount; ++c) m_pyramids[c] = MinMaxPyramid(columns.channels[c]);
}

namespace {

// The same answer as ScanExtremes (the first record of the lowest and of the highest value), in
// two passes: the values' minimum and maximum, eight at a time where SSE2 is there, then the
// first record holding each. A bucket's records lie in one or two cache lines, so the second
// pass costs little, and neither pass carries a record number through every step.
Extremes BucketExtremes(const std::int16_t* v, std::size_t begin, std::size_t end) {
    std::size_t i = begin;
    std::int16_t lo = v[begin];
    std::int16_t hi = lo;
#if defined(__SSE2__)
    if (end - begin >= 8) {
        __m128i vlo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + begin));
        __m128i vhi = vlo;
        for (i = begin + 8; i + 8 <= end; i += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
            vlo = _mm_min_epi16(vlo, x);
            vhi = _mm_max_epi16(vhi, x);
        }
        if (i < end) {  // the last eight, overlapping what was seen: min and max do not mind
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + end - 8));
            vlo = _mm_min_epi16(vlo, x);
            vhi = _mm_max_epi16(vhi, x);
            i = end;
        }
        // Fold the eight lanes into one.
        vlo = _mm_min_epi16(vlo, _mm_shuffle_epi32(vlo, _MM_SHUFFLE(1, 0, 3, 2)));
        vhi = _mm_max_epi16(vhi, _mm_shuffle_epi32(vhi, _MM_SHUFFLE(1, 0, 3, 2)));
        vlo = _mm_min_epi16(vlo, _mm_shuffle_epi32(vlo, _MM_SHUFFLE(2, 3, 0, 1)));
        vhi = _mm_max_epi16(vhi, _mm_shuffle_epi32(vhi, _MM_SHUFFLE(2, 3, 0, 1)));
        vlo = _mm_min_epi16(vlo, _mm_shufflelo_epi16(vlo, _MM_SHUFFLE(2, 3, 0, 1)));
        vhi = _mm_max_epi16(vhi, _mm_shufflelo_epi16(vhi, _MM_SHUFFLE(2, 3, 0, 1)));
        lo = static_cast<std::int16_t>(_mm_cvtsi128_si32(vlo));
        hi = static_cast<std::int16_t>(_mm_cvtsi128_si32(vhi));
        // The first record of each: eight compared at once, the last eight overlapping again
        // (a hit there lies past the records already compared, which held none).
        vlo = _mm_set1_epi16(lo);
        vhi = _mm_set1_epi16(hi);
        std::size_t minAt = SIZE_MAX;
        std::size_t maxAt = SIZE_MAX;
        for (std::size_t at = begin;; at += 8) {
            if (at + 8 > end) at = end - 8;
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + at));
            const auto lows = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(x, vlo)));
            const auto highs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(x, vhi)));
            if (minAt == SIZE_MAX && lows != 0) minAt = at + static_cast<std::size_t>(__builtin_ctz(lows)) / 2;
            if (maxAt == SIZE_MAX && highs != 0) maxAt = at + static_cast<std::size_t>(__builtin_ctz(highs)) / 2;
            if (minAt != SIZE_MAX && maxAt != SIZE_MAX) return {minAt, maxAt};
        }
    }
#endif
    for (; i < end; ++i) {
        lo = std::min(lo, v[i]);
        hi = std::max(hi, v[i]);
    }
    Extremes e{begin, begin};
    while (v[e.minAt] != lo) ++e.minAt;
    while (v[e.maxAt] != hi) ++e.maxAt;
    return e;
}

}  // namespace

void DecimateChannel(const std::vector<std::int16_t>& values, const Buckets& buckets, std::vector<Point>& out) {
    const std::int16_t* v = values.data();
    // Written through a pointer into room made beforehand: push_back's checks cost more than
    // the rest of a bucket's work.
    const std::size_t base = out.size();
    out.resize(base + 4 * (buckets.starts.size() - 1) + 2);
    Point* p = out.data() + base;
    std::uint32_t previous = UINT32_MAX;
    // Records come in increasing order; a record named twice (first and lowest) is kept once.
    auto emit = [&](std::uint32_t r) {
        *p = {r, v[r]};
        p += r != previous ? 1 : 0;  // no branch: whether it repeats is data, not pattern
        previous = r;
    };
    if (buckets.hasBefore) emit(buckets.starts.front() - 1);
    for (std::size_t c = 0; c + 1 < buckets.starts.size(); ++c) {
        const std::uint32_t first = buckets.starts[c];
        const std::uint32_t end = buckets.starts[c + 1];
        if (first == end) continue;
        emit(first);
        if (end - first > 2) {
            const Extremes e = BucketExtremes(v, first, end);
            // In record order, so the line runs through them as it runs through the records.
            emit(static_cast<std::uint32_t>(std::min(e.minAt, e.maxAt)));
            emit(static_cast<std::uint32_t>(std::max(e.minAt, e.maxAt)));
        }
        emit(end - 1);
    }
    if (buckets.hasAfter) emit(buckets.starts.back());
    out.resize(static_cast<std::size_t>(p - out.data()));
}

void Decimate(const LogColumns& columns, const std::bitset<kChannelCount>& shown, XAxis axis, const XMapping& mapping,
              DecimatedLines& lines) {
    const Buckets buckets = BucketRecords(RecordX(columns, axis), mapping);
    for (std::size_t c = 0; c < kChannelCount; ++c) {
        lines[c].clear();
        if (!shown[c]) continue;
        DecimateChannel(columns.channels[c], buckets, lines[c]);
    }
}

DecimatedLines Decimate(const LogColumns& columns, const std::bitset<kChannelCount>& shown, XAxis axis,
                        const XMapping& mapping) {
    DecimatedLines lines;
    Decimate(columns, shown, axis, mapping, lines);
    return lines;
}

std::vector<Point> EveryPoint(const std::vector<std::int16_t>& values) {
    std::vector<Point> points(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) points[i] = {static_cast<std::uint32_t>(i), values[i]};
    return points;
}

}  // namespace kx470::plot
