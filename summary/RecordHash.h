// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fingerprint of a file's records: 128 bits that tell two runs of records apart, taken record
// by record so that the fingerprint of the first n records is at hand on the way to the
// fingerprint of all of them. It tells whether one file's records begin with all of another's
// without keeping the records of either.
//
// Not a cryptographic hash: two different runs of records that someone made to match could
// match. Each record goes in as eight 64-bit words into two lanes of multiply and shift, each
// step a bijection of the lane's state for a given word, so two runs that differ in one record
// never match; the record count goes into the digest.

#include <cstddef>
#include <cstdint>

#include "logfile/LogColumns.h"

namespace kx470::summary {

struct RecordDigest {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    auto operator<=>(const RecordDigest&) const = default;
};

class RecordHash {
public:
    // Record `record` of columns, after those added before it.
    void Add(const LogColumns& columns, std::size_t record);
    // The digest of the records added so far, in their order.
    RecordDigest Digest() const;
    std::size_t count() const { return m_count; }

private:
    void Word(std::uint64_t word);

    std::uint64_t m_a = 0x243f6a8885a308d3;
    std::uint64_t m_b = 0x13198a2e03707344;
    std::size_t m_count = 0;
};

// The digest of records [0, count) of columns.
RecordDigest DigestOf(const LogColumns& columns, std::size_t count);

}  // namespace kx470::summary
