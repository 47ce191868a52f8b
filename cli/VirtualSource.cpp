#include "VirtualSource.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "LoggerProtocol.h"

namespace kx470::cli {

namespace {
constexpr std::uintmax_t kMaxRecords = kMaxRecordCount;
}

std::variant<std::vector<LogRecord>, LoadError> LoadRawRecords(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return LoadError{"cannot read " + path + ": " + std::strerror(errno)};
    const std::streamoff size = in.tellg();
    if (size < 0) return LoadError{"cannot read " + path + ": not a regular file"};
    const auto bytes = static_cast<std::uintmax_t>(size);
    if (bytes % LogRecord::kSize != 0) {
        return LoadError{path + " holds " + std::to_string(bytes) +
                         " bytes, which is not a whole number of 64-byte records"};
    }
    if (bytes / LogRecord::kSize > kMaxRecords) {
        return LoadError{path + " holds " + std::to_string(bytes / LogRecord::kSize) +
                         " records; a logger holds at most 65535"};
    }
    std::vector<LogRecord> records(static_cast<std::size_t>(bytes / LogRecord::kSize));
    in.seekg(0);
    if (!records.empty() && !in.read(reinterpret_cast<char*>(records.data()), static_cast<std::streamsize>(bytes))) {
        return LoadError{"cannot read " + path + ": " + std::strerror(errno)};
    }
    return records;
}

}  // namespace kx470::cli
