// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz corpus as a test: every seed through the fuzz target as it is, then its file read at
// block sizes from one byte to the default, the reader compared with the reference each time.
// A seed's name says what the file must give, so that a seed keeps testing what it was made
// for: "ok-..." reads, "lineN-..." is rejected at line N (0: the file as a whole).
//
//   kx470_csv_corpus_check CORPUS_FOLDER

#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>

#include "logfile/CsvReader.h"
#include "tests/fuzz/CsvReaderFuzz.h"
#include "tests/fuzz/SeedFiles.h"

namespace {

using kx470::fuzz::ReferenceResult;

constexpr std::array<std::size_t, 6> kBlockSizes{1, 2, 3, 7, 64, kx470::kCsvReadBlockSize};

struct Expectation {
    bool accepted;
    std::size_t line;
};

std::optional<Expectation> ExpectationOf(const std::string& name) {
    if (name.starts_with("ok-")) return Expectation{true, 0};
    if (!name.starts_with("line")) return std::nullopt;
    std::size_t line = 0;
    const char* const digits = name.data() + 4;
    const char* const end = name.data() + name.size();
    const auto [stop, error] = std::from_chars(digits, end, line);
    if (error != std::errc{} || stop == digits || stop == end || *stop != '-') return std::nullopt;
    return Expectation{false, line};
}

std::string Outcome(const ReferenceResult& r) {
    return r.accepted ? "read" : "rejected at line " + std::to_string(r.errorLine);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const auto seeds = kx470::fuzz::SeedsIn(argv[1]);
    if (seeds.empty()) return 1;

    int failures = 0;
    for (const auto& path : seeds) {
        const std::string name = path.filename().string();
        const std::optional<Expectation> expected = ExpectationOf(name);
        if (!expected) {
            std::fprintf(stderr, "%s: the name must start with \"ok-\" or \"lineN-\"\n", name.c_str());
            ++failures;
            continue;
        }
        const std::string bytes = kx470::fuzz::ReadSeed(path);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());

        // A disagreement aborts with its description; what is left to check is the name's promise.
        std::fprintf(stderr, "%s\n", name.c_str());
        LLVMFuzzerTestOneInput(data, bytes.size());
        const kx470::fuzz::FuzzInput input = kx470::fuzz::DecodeInput(data, bytes.size());
        for (const std::size_t blockSize : kBlockSizes) {
            const ReferenceResult result = kx470::fuzz::CompareWithReference(input.file, input.maxRecords, blockSize);
            if (result.accepted != expected->accepted || (!result.accepted && result.errorLine != expected->line)) {
                std::fprintf(stderr, "%s: %s, which its name does not say\n", name.c_str(), Outcome(result).c_str());
                ++failures;
                break;
            }
        }
    }
    std::printf("%zu seeds, each read at %zu block sizes: %d failed\n", seeds.size(), kBlockSizes.size(), failures);
    return failures == 0 ? 0 : 1;
}
