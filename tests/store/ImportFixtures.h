// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the import tests write and expect: log files of known records, kx470-cli run with
// its output and messages apart, and each record's values as the database should give them
// back, worked out from the records' bytes (not through the reader the store uses).

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "logfile/CsvWriter.h"
#include "logfile/LogRecord.h"
#include "tests/support/RunCommand.h"

namespace kx470::test {

inline std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

struct CliRun {
    int exitCode;
    std::string out;
    std::string err;
};

// kx470-cli with these arguments (each quoted for the shell here).
inline CliRun RunKx470Cli(const std::vector<std::string>& args) {
    const std::filesystem::path err = std::filesystem::temp_directory_path() /
                                      ("kx470-import-err-" + std::to_string(::getpid()) + "-" +
                                       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::string command = KX470_CLI_PATH;
    for (const std::string& arg : args) command += " " + ShellQuoted(arg);
    const CommandResult result = RunCommand(command + " 2>" + ShellQuoted(err.string()));
    std::ifstream in(err);
    std::string messages((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(err);
    return {result.exitCode, result.output, messages};
}

inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A value in hundredths as numeric(7,2) shows it: "-0.05", "327.67".
inline std::string Hundredths(std::int16_t value) {
    const int v = value;
    const int magnitude = v < 0 ? -v : v;
    char text[16];
    std::snprintf(text, sizeof text, "%s%d.%02d", v < 0 ? "-" : "", magnitude / 100, magnitude % 100);
    return text;
}

// One record's fields in the file's column order, joined by commas: as the records table
// holds them (every value as counted), or as the readings view shows them (units).
inline std::string ExpectedRow(const LogRecord& r, std::size_t number, bool inUnits) {
    const auto value = [inUnits](std::int16_t v) { return inUnits ? Hundredths(v) : std::to_string(v); };
    std::string row = std::to_string(number) + "," + std::to_string(r.runtime()) + "," + value(r.temperature()) + "," +
                      value(r.battery());
    for (int i = 0; i < LogRecord::kAcChannels; ++i) {
        const AcChannel ac = r.ac(i);
        row += "," + value(ac.volts) + "," + value(ac.amps) + "," + std::to_string(ac.rpm);
    }
    for (int i = 0; i < LogRecord::kDcChannels; ++i) {
        const DcChannel dc = r.dc(i);
        row += "," + value(dc.volts) + "," + value(dc.amps);
    }
    return row;
}

// The same fields out of the database, one row a line, in record order.
inline std::string RowsQuery(const std::string& table, long long downloadId) {
    std::string columns = "record, runtime, temperature, battery";
    for (int i = 1; i <= 2; ++i) {
        columns +=
            ", ac" + std::to_string(i) + "_volts, ac" + std::to_string(i) + "_amps, ac" + std::to_string(i) + "_rpm";
    }
    for (int i = 1; i <= 10; ++i) columns += ", dc" + std::to_string(i) + "_volts, dc" + std::to_string(i) + "_amps";
    return "SELECT concat_ws(',', " + columns + ") FROM " + table +
           " WHERE download_id = " + std::to_string(downloadId) + " ORDER BY record";
}

}  // namespace kx470::test
