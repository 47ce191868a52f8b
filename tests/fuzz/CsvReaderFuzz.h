// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The CSV reader against the reference reader: one input, both readers, any disagreement an
// abort with a description on standard error. Shared by the libFuzzer target and the corpus
// check of the normal test suite.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/ReferenceReader.h"

namespace kx470::fuzz {

// A fuzz input: its first byte picks the block size, its second the record limit, the rest is
// the file. A missing control byte means the reader's default.
struct FuzzInput {
    std::size_t blockSize;
    std::size_t maxRecords;
    std::string_view file;
};

FuzzInput DecodeInput(const std::uint8_t* data, std::size_t size);

// Reads file with ParseCsv, blockSize bytes at a time, and with ReadReference. They must agree
// on accepting it and then on every value, or on rejecting it and then on the line. Returns the
// reference's result; on any difference prints both and aborts.
ReferenceResult CompareWithReference(std::string_view file, std::size_t maxRecords, std::size_t blockSize);

}  // namespace kx470::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
