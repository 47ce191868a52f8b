// SPDX-License-Identifier: GPL-3.0-or-later
// Which file of a folder repeats which, found from fingerprints alone: typed-out sets of small
// files, read on one thread and on several, and the second reading for a longer file that is the
// smaller on disk and so was read first.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "logfile/ColumnRecords.h"
#include "summary/RecordHash.h"
#include "summary/SummarizeSet.h"
#include "tests/support/ScratchDir.h"

namespace kx470::summary {
namespace {

namespace fs = std::filesystem;

// A logger's first records: every value a whole unit (a multiple of 100 hundredths), so that a
// file can also be written with the shortest numbers. Loggers differ from their first record on.
LogColumns LoggerRecords(int logger, std::size_t count) {
    LogColumns columns;
    for (std::size_t i = 0; i < count; ++i) {
        const auto k = static_cast<std::int32_t>(i);
        columns.runtime.push_back(10 * k);
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            const std::int32_t units = (logger * 7 + k * 3 + static_cast<std::int32_t>(c)) % 90;
            columns.channels[c].push_back(static_cast<std::int16_t>(kChannels[c].hundredths ? units * 100 : units));
        }
    }
    return columns;
}

// The file as a spreadsheet would save it: "12" for 12.000000.
void WriteShortest(const fs::path& path, const LogColumns& columns) {
    std::ofstream file(path, std::ios::binary);
    file << kCsvHeaderText.data();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        file << columns.runtime[i];
        for (std::size_t c = 0; c < kChannelCount; ++c)
            file << ',' << (kChannels[c].hundredths ? columns.channels[c][i] / 100 : columns.channels[c][i]);
        file << "\r\n";
    }
}

struct SetFile {
    std::string name;
    int logger = 0;
    std::size_t records = 0;
    std::optional<std::size_t> changed{};  // this record's dc10 amps one ampere higher
    bool shortest = false;                 // written with the shortest numbers
};

struct Expected {
    std::string name;
    std::string repeats;  // empty: none
};

TEST(Repeats, AreTheFilesWhoseRecordsBeginWithAllOfAnother) {
    const struct {
        const char* what;
        std::vector<SetFile> files;
        std::vector<Expected> repeats;  // in the order of the names
    } cases[] = {
        {"a logger downloaded again without a reset",
         {{"a.csv", 1, 3}, {"b.csv", 1, 5}},
         {{"a.csv", ""}, {"b.csv", "a.csv"}}},
        {"three downloads: each repeats the longest that it begins with",
         {{"a.csv", 1, 2}, {"b.csv", 1, 4}, {"c.csv", 1, 7}},
         {{"a.csv", ""}, {"b.csv", "a.csv"}, {"c.csv", "b.csv"}}},
        {"the same records twice: the later file repeats the first, not the other way round",
         {{"a.csv", 1, 4}, {"copy.csv", 1, 4, std::nullopt, true}},
         {{"a.csv", ""}, {"copy.csv", "a.csv"}}},
        {"another logger, and records that differ in the last record of the shorter file's",
         {{"a.csv", 1, 3}, {"b.csv", 2, 5}, {"c.csv", 1, 5, 2}},
         {{"a.csv", ""}, {"b.csv", ""}, {"c.csv", ""}}},
        {"a file without records repeats none and is repeated by none",
         {{"a.csv", 1, 3}, {"empty.csv", 1, 0}},
         {{"a.csv", ""}, {"empty.csv", ""}}},
        {"the longer file is the smaller one on disk, so read before the one it begins with",
         {{"long.csv", 1, 6, std::nullopt, true}, {"short.csv", 1, 3}},
         {{"long.csv", "short.csv"}, {"short.csv", ""}}},
    };
    for (const auto& c : cases) {
        test::ScratchDir scratch{"kx470-repeats"};
        for (const SetFile& file : c.files) {
            LogColumns columns = LoggerRecords(file.logger, file.records);
            if (file.changed) columns.channels[27][*file.changed] += 100;
            if (file.shortest)
                WriteShortest(scratch.path() / file.name, columns);
            else
                WriteCsvRange((scratch.path() / file.name).string(), columns, 0, columns.size());
        }
        if (c.files.back().name == "short.csv") {
            ASSERT_LT(fs::file_size(scratch.path() / "long.csv"), fs::file_size(scratch.path() / "short.csv"));
        }
        for (const unsigned threads : {1u, 4u}) {
            const SetSummary set = SummarizeSet(MembersOf({scratch.path().string()}), SummaryProfile{}, {threads, {}});
            ASSERT_EQ(set.rows.size(), c.repeats.size()) << c.what;
            for (std::size_t i = 0; i < set.rows.size(); ++i) {
                const FileSummary& row = set.rows[i];
                ASSERT_TRUE(row.Read()) << row.error;
                EXPECT_EQ(fs::path(row.file).filename(), c.repeats[i].name) << c.what;
                EXPECT_EQ(row.repeats ? fs::path(set.rows[*row.repeats].file).filename().string() : "",
                          c.repeats[i].repeats)
                    << c.what << ", " << threads << " threads: " << c.repeats[i].name;
            }
        }
    }
}

// A value left out of the fingerprint, or two that overlap in it, would make different records
// look the same, and a later download a repeat.
TEST(RecordHash, EveryValueOfARecordCounts) {
    const LogColumns columns = LoggerRecords(1, 4);
    const RecordDigest digest = DigestOf(columns, 4);
    for (std::size_t c = 0; c <= kChannelCount; ++c) {
        LogColumns changed = columns;
        if (c == kChannelCount)
            changed.runtime[3] += 1;
        else
            changed.channels[c][3] += 1;
        EXPECT_NE(DigestOf(changed, 4), digest) << (c == kChannelCount ? "runtime" : kChannels[c].name);
        if (c + 1 < kChannelCount) {
            LogColumns swapped = columns;
            std::swap(swapped.channels[c][3], swapped.channels[c + 1][3]);
            EXPECT_NE(DigestOf(swapped, 4), digest) << kChannels[c].name << " and the next";
        }
    }
    EXPECT_NE(DigestOf(columns, 3), digest);
}

TEST(SetMembers, LeaveOutSettingsAndTemporaryFiles) {
    for (const char* name :
         {"a.csv.kx470.json", "a.csv.kx470.json.bad", "a.csv.kx470.json.bad.12", ".a.csv.Ab3dE6gH.part"}) {
        EXPECT_TRUE(IsSettingsOrTemporaryName(name)) << name;
    }
    for (const char* name : {"a.csv", "a.part", "a.csv.kx470.json.bad.x", "a.kx470.json.csv", "notes.txt"}) {
        EXPECT_FALSE(IsSettingsOrTemporaryName(name)) << name;
    }
}

}  // namespace
}  // namespace kx470::summary
