#include "plot/Decimate.h"

#include <algorithm>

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
        if (r != previous) *p++ = {r, v[r]};
        previous = r;
    };
    if (buckets.hasBefore) emit(buckets.starts.front() - 1);
    for (std::size_t c = 0; c + 1 < buckets.starts.size(); ++c) {
        const std::uint32_t first = buckets.starts[c];
        const std::uint32_t end = buckets.starts[c + 1];
        if (first == end) continue;
        emit(first);
        if (end - first > 2) {
            const Extremes e = ScanExtremes(v, first, end);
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
