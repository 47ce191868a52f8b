// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Several files laid over each other: where each file's records go on the x axis of the first
// (the reference). Each file is aligned by one pair of records that are to coincide, one of the
// reference and one of the file: their first records, their last, the records where their run
// times first meet, those at one instant of their clocks, or records chosen per file. A record
// i of a file is then drawn at its own x plus the file's offset on the axis shown.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logfile/LogColumns.h"
#include "measure/Clock.h"
#include "plot/RecordX.h"

namespace kx470::plot {

enum class AlignBy { FirstRecord, LastRecord, RunTime, Clock, Record };

// --align first|last|runtime|clock|record:R1,R2,...: with record, one record number (from 1, as
// the readout counts) for each file, the reference's first.
struct AlignOption {
    AlignBy by = AlignBy::FirstRecord;
    std::vector<std::size_t> records;  // with AlignBy::Record, from 1
    bool operator==(const AlignOption&) const = default;
};
struct AlignOptionParse {
    std::optional<AlignOption> value;
    std::string error;
};
AlignOptionParse ParseAlignOption(std::string_view text);

// One file to align: its columns, its clock where it has one (needed by AlignBy::Clock), and
// the name messages give it.
struct AlignFile {
    const LogColumns* columns = nullptr;
    const measure::RecordClock* clock = nullptr;
    std::string name;
};

// A file's offset on either axis: its record i lies at x = i + records on the reference's
// record axis, and at x = runtime[i] + runTime on its run-time axis (in the reference's counts;
// a file of another time base keeps its own counts, only its pair of records coincides).
struct FileOffset {
    double records = 0.0;
    double runTime = 0.0;
    double On(XAxis axis) const { return axis == XAxis::Record ? records : runTime; }
    bool operator==(const FileOffset&) const = default;
};

// Each file's offset, the reference's (files[0]) being zero; or, with no offsets, the message
// for the user: a chosen record a file does not have, the wrong number of records chosen, a
// file without a clock, run times or clocks that never meet. A file without records is left
// where it is (offset zero) by first, last and run time: it draws nothing anyway.
struct Alignment {
    std::vector<FileOffset> offsets;
    std::string error;
};
Alignment AlignFiles(const std::vector<AlignFile>& files, const AlignOption& option);

// The record of a file at a position x of the reference's axis (a cursor's): on the record axis
// the one aligned with it, on the run-time axis the one nearest to it (the earlier of two as
// near). None where x lies beyond the file's first or last record, or the file has none.
std::optional<std::size_t> AlignedRecord(const LogColumns& file, XAxis axis, const FileOffset& offset, double x);

}  // namespace kx470::plot
