// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/Decimate.h"

#include <algorithm>
#include <array>
#include <cstdint>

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
        // Boundaries lie a few records apart: gallop from the last one to bracket the next,
        // then halve the bracket, instead of halving the whole rest of the file.
        std::size_t lo = from;
        std::size_t hi = from;
        for (std::size_t step = 1; hi < count && mapping.ToPixel(x.At(hi)) < 0.5 * c; step *= 2) {
            lo = hi + 1;
            hi = std::min(count, hi + step);
        }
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
    const std::size_t count = columns.size();
    m_byRecord.assign(count * kRecordLanes, 0);
    for (std::size_t c = 0; c < kChannelCount; ++c) {
        const std::vector<std::int16_t>& v = columns.channels[c];
        for (std::size_t r = 0; r < count; ++r) m_byRecord[r * kRecordLanes + c] = v[r];
    }
}

namespace {

// The same answer as ScanExtremes (the first record of the lowest and of the highest value), in
// two passes: the values' minimum and maximum, kBlock at a time (a loop of fixed length, which
// the compiler turns into vector instructions), then the first record holding each. A bucket's
// records lie in one or two cache lines, so the second pass costs little, and neither pass
// carries a record number through every step.
Extremes BucketExtremes(const std::int16_t* v, std::size_t begin, std::size_t end) {
    constexpr std::size_t kBlock = 8;
    std::int16_t lo = v[begin];
    std::int16_t hi = lo;
    std::size_t i = begin + 1;
    if (end - begin >= kBlock) {
        std::array<std::int16_t, kBlock> blockLo;
        std::array<std::int16_t, kBlock> blockHi;
        for (std::size_t k = 0; k < kBlock; ++k) blockLo[k] = blockHi[k] = v[begin + k];
        for (i = begin + kBlock; i < end; i += kBlock) {
            // The last block overlaps what was seen: the minimum and maximum do not mind.
            const std::int16_t* block = v + std::min(i, end - kBlock);
            for (std::size_t k = 0; k < kBlock; ++k) {
                const std::int16_t x = block[k];
                blockLo[k] = std::min(blockLo[k], x);
                blockHi[k] = std::max(blockHi[k], x);
            }
        }
        lo = *std::min_element(blockLo.begin(), blockLo.end());
        hi = *std::max_element(blockHi.begin(), blockHi.end());
    }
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

namespace {

// Calls bucket(first, end, centre, whole) for every bucket that holds records, left to right:
// each half of a sparse column, or a whole dense column (whole true) with centre its right
// half's first record (end when that half is empty); a half bucket's centre is end.
template <class Bucket>
void ForEachBucket(const Buckets& buckets, Bucket&& bucket) {
    const std::vector<std::uint32_t>& s = buckets.starts;
    for (std::size_t c = 0; c + 2 < s.size(); c += 2) {
        if (s[c + 2] - s[c] >= kWholeColumnRecords) {
            bucket(s[c], s[c + 2], s[c + 1], true);
            continue;
        }
        if (s[c] != s[c + 1]) bucket(s[c], s[c + 1], s[c + 1], false);
        if (s[c + 1] != s[c + 2]) bucket(s[c + 1], s[c + 2], s[c + 2], false);
    }
}

// The lowest and the highest record and the centre (unless it is the bucket's end) in record
// order, so the line runs through them as it runs through the records. Without branches: the
// order is data; a centre left out repeats the lowest, which the emitter drops as a repeat.
template <class Emit>
[[gnu::always_inline]] inline void EmitInOrder(std::uint32_t minAt, std::uint32_t maxAt, std::uint32_t centre,
                                               std::uint32_t end, Emit&& emit) {
    const std::uint32_t lo = std::min(minAt, maxAt);
    const std::uint32_t hi = std::max(minAt, maxAt);
    const std::uint32_t c = centre < end ? centre : lo;
    emit(std::min(c, lo));
    emit(std::max(lo, std::min(c, hi)));
    emit(std::max(c, hi));
}

}  // namespace

void DecimateChannel(const std::vector<std::int16_t>& values, const Buckets& buckets, Line& out) {
    const std::int16_t* v = values.data();
    // Written through a pointer into room made beforehand: push_back's checks cost more than
    // the rest of a bucket's work.
    const std::size_t base = out.size();
    out.resize(base + 4 * (buckets.starts.size() - 1) + 2);
    Point* p = out.data() + base;
    std::uint32_t previous = UINT32_MAX;
    bool keepRepeats = false;
    // Records come in increasing order; a record named twice (first and lowest) is kept once,
    // except in a whole column (see kWholeColumnRecords).
    auto emit = [&](std::uint32_t r) {
        *p = {r, v[r]};
        p += r != previous || keepRepeats ? 1 : 0;  // no branch: whether it repeats is data, not pattern
        previous = r;
    };
    if (buckets.hasBefore) emit(buckets.starts.front() - 1);
    ForEachBucket(buckets, [&](std::uint32_t first, std::uint32_t end, std::uint32_t centre, bool whole) {
        keepRepeats = whole;
        emit(first);
        if (end - first > 2) {
            const Extremes e = BucketExtremes(v, first, end);
            EmitInOrder(static_cast<std::uint32_t>(e.minAt), static_cast<std::uint32_t>(e.maxAt), centre, end, emit);
        }
        emit(end - 1);
        keepRepeats = false;
    });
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

namespace {

// The first record of the lowest and of the highest value of every channel over
// [begin, begin + count), from the cache's values record by record; count <= 65536, so a
// record's offset in the bucket fits 16 bits. The same records as BucketExtremes. The loop over
// a record's lanes has a fixed length and no branches (which record is kept is a mask), so the
// compiler does it with vector instructions.
void AllExtremes(const std::int16_t* byRecord, std::size_t begin, std::size_t count,
                 std::array<std::uint16_t, DecimationCache::kRecordLanes>& minAt,
                 std::array<std::uint16_t, DecimationCache::kRecordLanes>& maxAt) {
    constexpr std::size_t kLanes = DecimationCache::kRecordLanes;
    const std::int16_t* row = byRecord + begin * kLanes;
    std::array<std::int16_t, kLanes> lo;
    std::array<std::int16_t, kLanes> hi;
    std::array<std::uint16_t, kLanes> loAt{};
    std::array<std::uint16_t, kLanes> hiAt{};
    for (std::size_t c = 0; c < kLanes; ++c) lo[c] = hi[c] = row[c];
    for (std::size_t r = 1; r < count; ++r) {
        row += kLanes;
        const auto at = static_cast<std::uint16_t>(r);
        for (std::size_t c = 0; c < kLanes; ++c) {
            const std::int16_t v = row[c];
            // Strictly lower or higher only: the first record of the extreme stays.
            const auto lower = static_cast<std::uint16_t>(-static_cast<int>(v < lo[c]));
            const auto higher = static_cast<std::uint16_t>(-static_cast<int>(v > hi[c]));
            loAt[c] = static_cast<std::uint16_t>((at & lower) | (loAt[c] & ~lower));
            hiAt[c] = static_cast<std::uint16_t>((at & higher) | (hiAt[c] & ~higher));
            lo[c] = std::min(lo[c], v);
            hi[c] = std::max(hi[c], v);
        }
    }
    minAt = loAt;
    maxAt = hiAt;
}

// Buckets holding this many records on average are scanned for all channels together.
constexpr std::size_t kAllChannelsBucket = 8;

}  // namespace

void Decimate(const DecimationCache& cache, const std::bitset<kChannelCount>& shown, XAxis axis,
              const XMapping& mapping, DecimatedLines& lines) {
    const LogColumns& columns = cache.columns();
    const Buckets buckets = BucketRecords(RecordX(columns, axis), mapping);
    const std::size_t bucketCount = buckets.starts.size() - 1;
    if (buckets.starts.back() - buckets.starts.front() < kAllChannelsBucket * bucketCount) {
        // Few records a bucket (zoomed in): all 32 lanes for a record or two cost more than
        // each shown channel's own scan.
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            lines[c].clear();
            if (shown[c]) DecimateChannel(columns.channels[c], buckets, lines[c]);
        }
        return;
    }
    std::array<Point*, kChannelCount> out{};
    std::array<std::size_t, kChannelCount> shownChannels{};
    std::size_t shownCount = 0;
    for (std::size_t c = 0; c < kChannelCount; ++c) {
        lines[c].clear();
        if (!shown[c]) continue;
        // Written through pointers into room made beforehand, as DecimateChannel does.
        lines[c].resize(4 * (buckets.starts.size() - 1) + 2);
        out[c] = lines[c].data();
        shownChannels[shownCount++] = c;
    }
    // A record's values for all channels lie in one row of the cache: first, centre and last
    // come from one cache line instead of one for each channel.
    const std::int16_t* byRecord = cache.byRecord().data();
    auto valueAt = [byRecord](std::size_t c, std::uint32_t r) {
        return byRecord[std::size_t{r} * DecimationCache::kRecordLanes + c];
    };
    auto emitAll = [&](std::uint32_t r) {
        for (std::size_t i = 0; i < shownCount; ++i) {
            const std::size_t c = shownChannels[i];
            *out[c]++ = {r, valueAt(c, r)};
        }
    };
    std::array<std::uint16_t, DecimationCache::kRecordLanes> minAt{};
    std::array<std::uint16_t, DecimationCache::kRecordLanes> maxAt{};
    if (buckets.hasBefore) emitAll(buckets.starts.front() - 1);
    ForEachBucket(buckets, [&](std::uint32_t first, std::uint32_t end, std::uint32_t centre, bool whole) {
        const bool scan = end - first > 2;
        const bool together = scan && end - first <= 65536;
        if (together) AllExtremes(byRecord, first, end - first, minAt, maxAt);
        // Each channel's points of the bucket in one go. A record named twice (first and lowest)
        // is kept once, except in a whole column; records of different buckets never coincide.
        for (std::size_t i = 0; i < shownCount; ++i) {
            const std::size_t c = shownChannels[i];
            Point* p = out[c];
            std::uint32_t previous = UINT32_MAX;
            auto emit = [&](std::uint32_t r) {
                *p = {r, valueAt(c, r)};
                p += r != previous || whole ? 1 : 0;  // repeats kept in a whole column
                previous = r;
            };
            emit(first);
            if (together) {
                EmitInOrder(first + minAt[c], first + maxAt[c], centre, end, emit);
            } else if (scan) {
                const Extremes e = BucketExtremes(columns.channels[c].data(), first, end);
                EmitInOrder(static_cast<std::uint32_t>(e.minAt), static_cast<std::uint32_t>(e.maxAt), centre, end,
                            emit);
            }
            emit(end - 1);
            out[c] = p;
        }
    });
    if (buckets.hasAfter) emitAll(buckets.starts.back());
    for (std::size_t i = 0; i < shownCount; ++i) {
        const std::size_t c = shownChannels[i];
        lines[c].resize(static_cast<std::size_t>(out[c] - lines[c].data()));
    }
}

DecimatedLines Decimate(const LogColumns& columns, const std::bitset<kChannelCount>& shown, XAxis axis,
                        const XMapping& mapping) {
    DecimatedLines lines;
    Decimate(columns, shown, axis, mapping, lines);
    return lines;
}

Line EveryPoint(const std::vector<std::int16_t>& values) {
    Line points(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) points[i] = {static_cast<std::uint32_t>(i), values[i]};
    return points;
}

}  // namespace kx470::plot
