// SPDX-License-Identifier: GPL-3.0-or-later
// The hostile-device corpus as a test: every seed through the fuzz target, which aborts on any
// fault, then its outcome against its name, so that a seed keeps testing what it was made for:
// "ok-..." downloads whole, "connect-...", "count-..." and "block-..." fail at the connection,
// at the record count and at a block.
//
//   kx470_device_corpus_check CORPUS_FOLDER

#include <cstdio>
#include <optional>
#include <string>

#include "tests/fuzz/DeviceFuzz.h"
#include "tests/fuzz/SeedFiles.h"

namespace {

using kx470::DownloadOutcome;

std::optional<DownloadOutcome> ExpectationOf(const std::string& name) {
    const struct {
        const char* prefix;
        DownloadOutcome outcome;
    } kinds[] = {{"ok-", DownloadOutcome::Success},
                 {"connect-", DownloadOutcome::ConnectFailed},
                 {"count-", DownloadOutcome::CountFailed},
                 {"block-", DownloadOutcome::BlockFailed}};
    for (const auto& kind : kinds) {
        if (name.starts_with(kind.prefix)) return kind.outcome;
    }
    return std::nullopt;
}

const char* Said(DownloadOutcome outcome) {
    switch (outcome) {
        case DownloadOutcome::Success: return "downloads whole";
        case DownloadOutcome::ConnectFailed: return "fails to connect";
        case DownloadOutcome::CountFailed: return "fails at the record count";
        case DownloadOutcome::BlockFailed: return "fails at a block";
        case DownloadOutcome::Stopped: break;
    }
    return "stops";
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
        const std::optional<DownloadOutcome> expected = ExpectationOf(name);
        if (!expected) {
            std::fprintf(stderr, "%s: the name must start with \"ok-\", \"connect-\", \"count-\" or \"block-\"\n",
                         name.c_str());
            ++failures;
            continue;
        }
        const std::string bytes = kx470::fuzz::ReadSeed(path);
        std::fprintf(stderr, "%s\n", name.c_str());
        const DownloadOutcome outcome =
            kx470::fuzz::RunHostileDownload(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        if (outcome != *expected) {
            std::fprintf(stderr, "%s: %s, which its name does not say\n", name.c_str(), Said(outcome));
            ++failures;
        }
    }
    std::printf("%zu seeds through the hostile logger: %d failed\n", seeds.size(), failures);
    return failures == 0 ? 0 : 1;
}
