// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The records of a file as COPY's binary format has them (big-endian integers, each field with
// its length), for COPY records (download_id, record, stored_at, runtime, temperature, ...,
// dc10_amps) FROM STDIN (FORMAT binary): numbers only, so nothing from the file is ever read
// as SQL.

#include <cstddef>
#include <cstdint>
#include <string>

#include "logfile/LogColumns.h"

namespace kx470::store {

// The COPY statement the rows below are for, into the table named (records or one of its
// partitions, as the schema's kx470_records_partition names it, quoted); its column list in the
// schema's order.
std::string RecordCopyStatement(const std::string& table);

// The signature, flags and header extension that start binary COPY data.
void AppendCopyHeader(std::string& out);
// Rows for records first to last - 1 (numbered from first + 1); storedAt in microseconds since
// the Unix epoch.
void AppendRecordRows(std::string& out, std::int64_t downloadId, std::int64_t storedAtMicros, const LogColumns& columns,
                      std::size_t first, std::size_t last);
// The end of the data.
void AppendCopyTrailer(std::string& out);

// The records table's column of a channel: its header name with spaces as underscores
// ("ac1 volts" is ac1_volts).
std::string RecordColumnName(std::size_t channel);

}  // namespace kx470::store
