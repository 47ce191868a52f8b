// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// M4 decimation (Jugel et al., PVLDB 2014): per channel and bucket of records, the first, the
// last, the lowest and the highest record. A 1-pixel aliased line through these points covers
// (nearly) the same pixels as a line through every record: the segments between buckets are the
// very segments of the full line, and inside a bucket the line spans the same values.
//
// QPainter's aliased lines put a steep segment's pixels into column floor(x) but a flat
// segment's into column round(x), so a bucket is half a pixel wide: all records of one bucket
// share both their floor and their round column. With whole-pixel buckets several times more
// pixels differed from the full drawing.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "logfile/LogColumns.h"
#include "plot/MinMaxPyramid.h"
#include "plot/RecordX.h"
#include "plot/XMapping.h"

namespace kx470::plot {

// One point of a line: a record and its value as stored.
struct Point {
    std::uint32_t record;
    std::int16_t value;
    bool operator==(const Point&) const = default;
};

// Hands out storage without zeroing it: a line is sized for its most points, written through a
// pointer and cut to what was written, and a full logger's lines are megabytes a frame that
// value-initialization would write twice.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A channel's line: its points in record order.
using Line = std::vector<Point, UninitializedAllocator<Point>>;

// A pixel column holding this many records or more is decimated whole: the drawing writes such a
// column as one vertical run of pixels. Its points are its first, lowest, highest and last record
// and the first record of its right half, where the line crosses the pixel centre; a line level
// over the column inks its pixel there and nowhere else. They are always five, in record order,
// a record named twice kept twice: a repeated point inks nothing, and with five points to every
// dense column the drawing's pass over them meets a new column at a fixed rhythm, which the
// processor's branch prediction follows. Sparser columns are two half-pixel buckets of their own
// first, lowest, highest and last record each, a record named twice kept once.
inline constexpr std::uint32_t kWholeColumnRecords = 8;

// Which records fall into which half-pixel bucket, shared by all channels.
struct Buckets {
    // starts[b]..starts[b + 1] are the records with b / 2 <= pixel x < (b + 1) / 2;
    // starts has 2 * width + 1 entries.
    std::vector<std::uint32_t> starts;
    // The neighbours outside the view, so the lines leaving it are drawn to the right place.
    bool hasBefore = false;  // record starts.front() - 1
    bool hasAfter = false;   // record starts.back()
};

Buckets BucketRecords(const RecordX& x, const XMapping& mapping);

// Precomputed help for a file that is zoomed and panned repeatedly: whether the run-time axis can
// be used, min/max pyramids of all channels for the value range of any view, and all channels'
// values record by record for scanning a bucket's channels together. The buckets
// themselves are scanned: with a full logger they hold too few records for the pyramid to pay
// (see README). Keeps a pointer to the columns, which must outlive it and stay unchanged.
class DecimationCache {
public:
    explicit DecimationCache(const LogColumns& columns);

    const LogColumns& columns() const { return *m_columns; }
    bool runTimeMonotonic() const { return m_runTimeMonotonic; }
    const MinMaxPyramid& pyramid(std::size_t channel) const { return m_pyramids[channel]; }
    // All channels' values record by record, kRecordLanes a record (the rest zero): a bucket's
    // extremes for every channel at once, without folding each channel's values together.
    static constexpr std::size_t kRecordLanes = 32;
    const std::vector<std::int16_t>& byRecord() const { return m_byRecord; }

private:
    const LogColumns* m_columns;
    bool m_runTimeMonotonic;
    std::array<MinMaxPyramid, kChannelCount> m_pyramids;
    std::vector<std::int16_t> m_byRecord;
};

// The decimated line of one channel, appended to out in record order.
void DecimateChannel(const std::vector<std::int16_t>& values, const Buckets& buckets, Line& out);

using DecimatedLines = std::array<Line, kChannelCount>;

// The decimated lines of the channels in `shown` (the others are emptied) into lines, whose
// memory is reused: a viewer that keeps them from frame to frame allocates nothing. The x axis
// must be the record number or a run time that never goes backwards.
void Decimate(const LogColumns& columns, const std::bitset<kChannelCount>& shown, XAxis axis, const XMapping& mapping,
              DecimatedLines& lines);
DecimatedLines Decimate(const LogColumns& columns, const std::bitset<kChannelCount>& shown, XAxis axis,
                        const XMapping& mapping);
// The same lines from a file's cache: all channels of a bucket scanned together.
void Decimate(const DecimationCache& cache, const std::bitset<kChannelCount>& shown, XAxis axis,
              const XMapping& mapping, DecimatedLines& lines);

// Every record of one channel as a line, for comparison with the decimated one.
Line EveryPoint(const std::vector<std::int16_t>& values);

}  // namespace kx470::plot
