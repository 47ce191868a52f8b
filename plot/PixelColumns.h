// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A view's records pixel column by pixel column, and how the line through a channel's records is
// drawn there: in each column that holds records, a vertical stroke over the column's range of
// values (its records' lowest and highest, and where the line to the records before and after it
// crosses the column's edges); across columns without records, a polyline through the records
// on either side. The work grows with
// the view's width, not with its records: a column's extremes come from the channel's min/max
// pyramid (or a scan of the column's records where there is none, for a single picture).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plot/MinMaxPyramid.h"
#include "plot/RecordX.h"
#include "plot/XMapping.h"

namespace kx470::plot {

// Where the records of a view lie among its pixel columns and how the line through them is
// drawn: the same for every channel.
struct LinePlan {
    // starts[c] .. starts[c + 1] are the records whose x lies in column c, [ToX(c), ToX(c + 1));
    // width + 1 entries. Record starts.front() - 1 and record starts.back(), where the file has
    // them, are the line's neighbours outside the view.
    std::vector<std::uint32_t> starts;
    // The columns that hold records, left to right: each is drawn as a vertical stroke.
    std::vector<std::uint32_t> strokes;
    // Records first to last (both included, the neighbours outside the view among them) drawn as
    // one polyline: each lies in a column of its own with a column without records between it
    // and the next.
    struct Run {
        std::uint32_t first;
        std::uint32_t last;
    };
    std::vector<Run> runs;
    // The columns without records that those steps cross, first to last (both included), left
    // to right, each with the step's first record: a solid line's step is drawn there only, the
    // columns with records being their strokes'.
    struct Gap {
        std::uint32_t first;
        std::uint32_t last;
        std::uint32_t record;  // the step from this record to the next
    };
    std::vector<Gap> gaps;
    // Where the line crosses each column edge c (0 to width): the share of the way from record
    // starts[c] - 1 to record starts[c]; below 0 where the line does not cross it.
    std::vector<double> crossings;
};

// The plan of a view; its memory is reused.
void PlanLines(const RecordX& x, const XMapping& mapping, LinePlan& plan);

// A stroked column's range of one channel's line, in stored units: its records' lowest and
// highest value, and where the line crosses the column's edges.
struct StrokeSpan {
    double lo;
    double hi;
};

// One span per plan.strokes for the channel's values, into spans (its memory reused). pyramid
// may be null: the columns' records are then scanned. For a file's column or a derived one.
template <class T>
void StrokeSpans(const std::vector<T>& values, const BasicMinMaxPyramid<T>* pyramid, const LinePlan& plan,
                 std::vector<StrokeSpan>& spans);

}  // namespace kx470::plot
