// SPDX-License-Identifier: GPL-3.0-or-later
#include "logfile/CsvWriter.h"

#include <cstring>
#include <utility>

#include "logfile/NumberFormat.h"

namespace kx470 {

std::size_t FormatRecordLine(const LogRecord& record, char* outstr) {
    // Column order differs from the record's: run time, temperature and battery first, then
    // the two AC channels, then the ten DC channels.
    char* p = AppendDecimal(outstr, record.runtime());
    *p++ = ',';
    p = AppendHundredths(p, record.temperature());
    *p++ = ',';
    p = AppendHundredths(p, record.battery());
    for (int i = 0; i < LogRecord::kAcChannels; ++i) {
        const AcChannel ac = record.ac(i);
        *p++ = ',';
        p = AppendHundredths(p, ac.volts);
        *p++ = ',';
        p = AppendHundredths(p, ac.amps);
        *p++ = ',';
        p = AppendDecimal(p, ac.rpm);
    }
    for (int i = 0; i < LogRecord::kDcChannels; ++i) {
        const DcChannel dc = record.dc(i);
        *p++ = ',';
        p = AppendHundredths(p, dc.volts);
        *p++ = ',';
        p = AppendHundredths(p, dc.amps);
    }
    *p++ = '\r';
    *p++ = '\n';
    *p = '\0';
    return static_cast<std::size_t>(p - outstr);
}

CsvFileWriter::CsvFileWriter(const std::string& path, bool mayReplace) : m_file(path, mayReplace) { WriteHeader(); }

CsvFileWriter::CsvFileWriter(NewFileIn target) : m_file(std::move(target)) { WriteHeader(); }

CsvFileWriter::CsvFileWriter(int descriptor, const std::string& name) : m_file(descriptor, name) { WriteHeader(); }

void CsvFileWriter::WriteHeader() {
    std::memcpy(m_outstr, kCsvHeaderText.data(), kCsvHeaderText.size());
    m_file.Write(m_outstr, kCsvHeaderLength);
}

void CsvFileWriter::Append(std::span<const LogRecord> records) {
    // One write per line, as it is built: no buffering of our own beyond the line.
    for (const LogRecord& record : records) {
        const std::size_t length = FormatRecordLine(record, m_outstr);
        m_file.Write(m_outstr, length);
    }
}

void WriteCsvFile(const std::string& path, std::span<const LogRecord> records) {
    CsvFileWriter writer(path);
    writer.Append(records);
    writer.Commit();
}

}  // namespace kx470
