// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of kx470-cli, parsed into what to do. Parsing never touches the logger or
// the file system.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kx470::cli {

enum class Command { Download, Info, List, Watch, Import, Summary, Help, Version };

// Which logger to talk to: the real one on USB, or the built-in virtual logger.
struct RealLogger {};
struct GeneratedRecords {
    int count = 1000;
};
struct RecordsFromFile {
    std::string path;
};
using LoggerSource = std::variant<RealLogger, GeneratedRecords, RecordsFromFile>;

struct CliOptions {
    Command command = Command::Help;
    bool reset = false;
    bool force = false;
    bool quiet = false;
    LoggerSource source = RealLogger{};
    // --device: the USB port path of the logger to use; empty means the first logger found.
    std::string device;
    // --json: list and info answer with one JSON document, watch with a JSON object per event.
    bool json = false;
    std::string output;
    // download, watch and import: --profile FILE, whose limits each file written (or stored)
    // is checked against.
    std::string profile;
    // watch: --into DIR, --once and its --wait in seconds.
    std::string into;
    bool once = false;
    int waitSeconds = 5;
    // import and watch: --database CONNINFO, as libpq takes it; import: the files and
    // folders to store.
    std::string database;
    std::vector<std::string> inputs;
    // summary: its FILE|DIR... in inputs, --profile and --json as above, --csv, and --jobs N
    // (0: a thread a core).
    bool csv = false;
    unsigned jobs = 0;
};

struct UsageError {
    std::string message;
};

// args excludes the program name.
std::variant<CliOptions, UsageError> ParseCommandLine(const std::vector<std::string>& args);

extern const char kUsageText[];

}  // namespace kx470::cli
