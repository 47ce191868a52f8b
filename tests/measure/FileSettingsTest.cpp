// SPDX-License-Identifier: GPL-3.0-or-later
// A file's settings kept beside it: the bytes written, the round trip, marks, a file that
// changed, a settings file that cannot be read kept aside, a folder that cannot be written.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "logfile/FileError.h"
#include "logfile/ReplacingFile.h"
#include "measure/FileSettings.h"
#include "measure/Sha256.h"
#include "measure/System.h"
#include "tests/support/ScratchDir.h"

namespace kx470::measure {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Binary, so that line ends compare byte for byte. A file that cannot be opened reads as no bytes
// at all rather than as an error.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whatever the file held is replaced. The temporary stream is closed at the end of the statement,
// so the bytes are there for the next call that reads them.
void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Chosen so that writing has something to convert: a time base with a fraction, a record counted
// from 0, and a time with half a second and an offset whose UTC falls on the day before.
FileSettings SomeSettings() {
    FileSettings s;
    s.timeBase = *ParseTimeBase("2.5").value;
    s.clock = ClockAnchor{2, *ParseIsoInstant("2026-03-29T00:00:00.5+01:00").value, ClockSource::Hand};
    return s;
}

// Each test gets a fresh scratch folder with a small log file in it and the identity of that file.
// Tests hand path and identity to a SettingsStore, whose second argument is the function that
// writes files, so a test can replace it with one that fails.
class FileSettingsTest : public ::testing::Test {
protected:
    // The paths are initialised before this body runs. The log file has to be written first, since
    // IdentifyFile reads it and its result is dereferenced unchecked.
    FileSettingsTest() {
        Write(m_csv, "runtime\r\n1\r\n2\r\n");
        std::string error;
        m_identity = *IdentifyFile(m_csv.string(), error);
    }

    // Declared first because the two paths below are built from it; members are initialised in the
    // order of declaration.
    test::ScratchDir m_dir{"kx470-settings"};
    fs::path m_csv = m_dir.path() / "run.csv";
    // Only named here, not created, so that tests can tell whether a save made use of it.
    fs::path m_data = m_dir.path() / "data" / "kx470";
    // The identity of the first content. A test that writes other bytes to the log file has to
    // identify it again.
    FileIdentity m_identity;
};

TEST_F(FileSettingsTest, AreOurOwnStableBytes) {
    // 9 bytes for the header with its CR LF, and 3 for each of the two records.
    EXPECT_EQ(m_identity.size, 15u);
    EXPECT_EQ(m_identity.sha256, Sha256Hex("runtime\r\n1\r\n2\r\n"));
    // Records are counted from 0 in memory and from 1 in the text, so the anchor at 2 is written
    // as 3. Its time is written in UTC: 00:00:00.5 at +01:00 becomes 23:00:00.5Z on the day
    // before.
    const std::string expected =
        "{\"format\": \"kx470 file settings\", \"version\": 1, \"file\": \"run.csv\", \"size\": 15, \"sha256\": \"" +
        m_identity.sha256 +
        "\", \"time_base_s\": 2.5, \"clock\": {\"record\": 3, \"time\": \"2026-03-28T23:00:00.5Z\", \"source\": "
        "\"hand\"}}\n";
    EXPECT_EQ(SettingsText("run.csv", m_identity, SomeSettings()), expected);
    // Whatever the zone the program runs in.
    const char* old = std::getenv("TZ");
    // A copy, since setenv may invalidate the text that getenv pointed to. After that old serves
    // only to tell whether TZ was set.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "America/New_York", 1);
    // An EXPECT and not an ASSERT: after a failure the test must still get to the statement that
    // restores TZ for the tests that follow.
    EXPECT_EQ(SettingsText("run.csv", m_identity, SomeSettings()), expected);
    // A TZ that was not set is removed again, because an empty one does not mean the same as none.
    old ? ::setenv("TZ", saved.c_str(), 1) : ::unsetenv("TZ");
    // Settings left at their defaults are omitted, so neither a time base nor a clock is written,
    // only what identifies the file.
    EXPECT_EQ(
        SettingsText("run.csv", m_identity, FileSettings{}),
        "{\"format\": \"kx470 file settings\", \"version\": 1, \"file\": \"run.csv\", \"size\": 15, \"sha256\": \"" +
            m_identity.sha256 + "\"}\n");
}

// The whole way through the store with the real writer: nothing there yet, a first save, the load
// that gives the same settings back, then a second save over the first.
TEST_F(FileSettingsTest, AreKeptBesideTheFileAndRestored) {
    const SettingsStore store(m_data.string(), ReplaceFileWith);
    EXPECT_EQ(store.Load(m_csv.string(), m_identity).status, SettingsStatus::None);
    const SettingsSave save = store.Save(m_csv.string(), m_identity, SomeSettings());
    ASSERT_TRUE(save.saved) << save.message;
    EXPECT_FALSE(save.inDataFolder);
    EXPECT_EQ(save.path, m_csv.string() + ".kx470.json");
    // The exact list of names also shows that the writer left no temporary file and that the data
    // folder was not created.
    EXPECT_EQ(test::NamesIn(m_dir.path()), (std::vector<std::string>{"run.csv", "run.csv.kx470.json"}));
    EXPECT_EQ(Read(m_csv), "runtime\r\n1\r\n2\r\n");  // the log file itself is never touched

    const SettingsLoad load = store.Load(m_csv.string(), m_identity);
    EXPECT_EQ(load.status, SettingsStatus::Loaded) << load.message;
    EXPECT_EQ(load.settings, SomeSettings());
    EXPECT_EQ(load.path, save.path);

    // Settings changed and saved again replace the earlier ones.
    FileSettings later;
    later.clock = ClockAnchor{0, *ParseIsoInstant("2026-06-01T08:00:00Z").value, ClockSource::FileModificationTime};
    ASSERT_TRUE(store.Save(m_csv.string(), m_identity, later).saved);
    // The later settings have no time base of their own. Equality shows that the earlier 2.5 is
    // gone: a save replaces the whole file and merges nothing.
    EXPECT_EQ(store.Load(m_csv.string(), m_identity).settings, later);
}

// Settings are tied to size and SHA-256, not to the name. On a mismatch the load gives default
// settings and says why, so marks or a clock made for other records are not applied to the new
// ones.
TEST_F(FileSettingsTest, AreNotUsedForAFileThatNoLongerMatches) {
    const SettingsStore store(m_data.string(), ReplaceFileWith);
    ASSERT_TRUE(store.Save(m_csv.string(), m_identity, SomeSettings()).saved);
    // The first content has the same 15 bytes in size and differs in one digit, so only the hash
    // can tell. The second is longer by one record.
    for (const std::string& content :
         {std::string("runtime\r\n1\r\n3\r\n"), std::string("runtime\r\n1\r\n2\r\n3\r\n")}) {
        Write(m_csv, content);  // a later download written over it: same size, then a longer one
        std::string error;
        // Identified anew for the content just written; m_identity would still match the settings.
        const FileIdentity now = *IdentifyFile(m_csv.string(), error);
        const SettingsLoad load = store.Load(m_csv.string(), now);
        EXPECT_EQ(load.status, SettingsStatus::OtherFile);
        EXPECT_EQ(load.settings, FileSettings{});
        EXPECT_EQ(load.message, m_csv.string() +
                                    ".kx470.json was made for an earlier content of the file (its size or SHA-256 "
                                    "differs); its settings are not used");
    }
}

TEST_F(FileSettingsTest, ThatCannotBeReadAreReportedAndNotUsed) {
    const SettingsStore store(m_data.string(), ReplaceFileWith);
    // The first text breaks off after 33 characters, and the error is placed at the last of them,
    // the comma. The others are valid JSON that lacks the format name or the identity of the file.
    const struct {
        std::string bytes;
        std::string message;
    } cases[] = {
        {"{\"format\": \"kx470 file settings\",", ", line 1, column 33: syntax error"},
        {"{\"format\": \"something else\"}", " holds no kx470 file settings; they are not used"},
        {"[]", " holds no kx470 file settings; they are not used"},
        {"{\"format\": \"kx470 file settings\"}", " does not say which file it is for; its settings are not used"},
    };
    const std::string path = m_csv.string() + ".kx470.json";
    for (const auto& c : cases) {
        Write(path, c.bytes);
        const SettingsLoad load = store.Load(m_csv.string(), m_identity);
        EXPECT_EQ(load.status, SettingsStatus::Unreadable) << c.bytes;
        // A comparison of the beginning only, as the syntax error is followed by further detail.
        EXPECT_EQ(load.message.rfind(path + c.message, 0), 0u) << load.message;
    }
    // A clock with a time that is not one: where, and what.
    std::string text = SettingsText("run.csv", m_identity, SomeSettings());
    // The 22 characters are the whole time with its Z, which the replacement drops. The text
    // searched for must be exactly as SettingsText writes it, or find gives npos and replace
    // throws.
    text.replace(text.find("2026-03-28T23:00:00.5Z"), 22, "2026-03-28T23:00:00.5");
    Write(path, text);
    const SettingsLoad bad = store.Load(m_csv.string(), m_identity);
    EXPECT_EQ(bad.status, SettingsStatus::Unreadable);
    // The message names the member by its path, clock.time, so that someone editing the file by
    // hand can find it.
    EXPECT_EQ(bad.message, path +
                               ": clock.time: \"2026-03-28T23:00:00.5\" has no offset from UTC: add one such as "
                               "+01:00, or Z for UTC; its settings are not used");
}

// Covers marks from making them to reading them back, then a save that is refused for its size,
// then texts whose marks break a rule.
TEST_F(FileSettingsTest, KeepMarksAndTheirNotesInTheOrderMade) {
    FileSettings settings;
    // The marks are deliberately not in record order: the one at record 0 is made second and has
    // to stay second in the text and after loading.
    settings.marks = {MarkBetween(7, 2, "generator \"G1\" started \u2192 load"), MarkBetween(0, 0, ""),
                      MarkBetween(65534, 65534, "last")};
    EXPECT_EQ(settings.marks[0], (Mark{2, 7, "generator \"G1\" started \u2192 load"}));  // either cursor first
    const std::string text = SettingsText("run.csv", m_identity, settings);
    // First and last go from counting from 0 to counting from 1, so 2 to 7 is written as 3 to 8.
    // Quotation marks in a note are escaped, while the arrow is written as its three UTF-8 bytes.
    EXPECT_NE(text.find(", \"marks\": [{\"first\": 3, \"last\": 8, \"note\": \"generator \\\"G1\\\" started "
                        "\xE2\x86\x92 load\"}, {\"first\": 1, \"last\": 1, \"note\": \"\"}, {\"first\": 65535, "
                        "\"last\": 65535, \"note\": \"last\"}]}\n"),
              std::string::npos)
        << text;
    const SettingsStore store(m_data.string(), ReplaceFileWith);
    ASSERT_TRUE(store.Save(m_csv.string(), m_identity, settings).saved);
    const SettingsLoad load = store.Load(m_csv.string(), m_identity);
    ASSERT_EQ(load.status, SettingsStatus::Loaded) << load.message;
    EXPECT_EQ(load.settings, settings);
    EXPECT_EQ(Read(m_csv), "runtime\r\n1\r\n2\r\n");  // never in the file itself

    // Settings too large to be read back are not saved: the earlier ones stay.
    FileSettings tooMany;
    // The notes alone come to 100'000 x 200 = 20'000'000 bytes, already more than the 16'777'216
    // allowed.
    tooMany.marks.assign(100'000, Mark{0, 65534, std::string(200, 'x')});
    const SettingsSave refused = store.Save(m_csv.string(), m_identity, tooMany);
    EXPECT_FALSE(refused.saved);
    EXPECT_EQ(refused.message,
              "the settings for run.csv were not saved: they would be larger than 16777216 bytes (too many marks)");
    // The refusal comes before anything is written, so the settings saved before still load.
    EXPECT_EQ(store.Load(m_csv.string(), m_identity).settings, settings);

    // Marks that are not marks make the settings unreadable, with where and what.
    const struct {
        std::string marks;
        std::string message;
    } cases[] = {
        {R"({"first": 1})", "marks: must be a list of marks"},
        {R"([{"first": 2, "last": 2}, 3])", "marks[1]: must be an object"},
        {R"([{"first": 0, "last": 2}])", "marks[0].first: must be a record number from 1"},
        {R"([{"first": 1}])", "marks[0].last: must be a record number from 1"},
        {R"([{"first": 5, "last": 4}])", "marks[0].last: is before its first record"},
        {R"([{"first": 1, "last": 1, "note": 7}])", "marks[0].note: must be text"},
    };
    const std::string path = m_csv.string() + ".kx470.json";
    // Valid settings with the ending taken off, to which each case adds its own marks and closes
    // the object again. That way only the marks can be at fault.
    std::string plain = SettingsText("run.csv", m_identity, FileSettings{});
    plain.pop_back();  // the newline
    plain.pop_back();  // the closing brace
    for (const auto& c : cases) {
        Write(path, plain + ", \"marks\": " + c.marks + "}\n");
        const SettingsLoad bad = store.Load(m_csv.string(), m_identity);
        EXPECT_EQ(bad.status, SettingsStatus::Unreadable) << c.marks;
        // The index in marks[1] is the position in the list, counted from 0, unlike the record
        // numbers, which start at 1 and for which 0 is refused.
        EXPECT_EQ(bad.message, path + ": " + c.message + "; its settings are not used");
    }
}

// The length is counted in characters and not in bytes, with 200 still allowed and 201 not. The
// result is a phrase without a subject, so that the caller can put a name or a path in front of
// it.
TEST(Marks, NotesAreOneShortLineOfText) {
    EXPECT_EQ(NoteProblem(""), "");
    EXPECT_EQ(NoteProblem(std::string(200, 'x')), "");
    EXPECT_EQ(NoteProblem("K\xC3\xBChlung " + std::string(191, 'x')), "");  // 200 characters, 201 bytes
    EXPECT_EQ(NoteProblem(std::string(201, 'x')), "is longer than 200 characters");
    EXPECT_EQ(NoteProblem("two\nlines"), "must be one line of text, without control characters");
    EXPECT_EQ(NoteProblem("tab\there"), "must be one line of text, without control characters");
    // In UTF-8 the byte E9 begins a sequence of three, and here nothing follows it.
    EXPECT_EQ(NoteProblem("Pumpe \xE9"), "is not UTF-8 text");
}

// A file that cannot be read may still hold marks someone wants back, so a save moves it to a free
// name before writing. The steps build on each other: every part counts on the .bad files left by
// the one before.
TEST_F(FileSettingsTest, ThatCannotBeReadAreKeptAsideNeverWrittenOver) {
    const SettingsStore store(m_data.string(), ReplaceFileWith);
    const std::string path = m_csv.string() + ".kx470.json";
    const std::string damaged = "{\"format\": \"kx470 file settings\", \"marks\": [{\"first\": 12, \"la";
    Write(path, damaged);
    // Loading only reports the damage and leaves the file in place; it is the save below that sets
    // it aside.
    ASSERT_EQ(store.Load(m_csv.string(), m_identity).status, SettingsStatus::Unreadable);

    const SettingsSave save = store.Save(m_csv.string(), m_identity, SomeSettings());
    ASSERT_TRUE(save.saved) << save.message;
    EXPECT_EQ(save.keptAs, path + ".bad");
    // A message does not mean failure: this save succeeded and tells where the damaged file went.
    // Callers have to look at saved.
    EXPECT_EQ(save.message, path + " could not be read: it is kept as " + path + ".bad");
    EXPECT_EQ(Read(path + ".bad"), damaged);
    EXPECT_EQ(store.Load(m_csv.string(), m_identity).settings, SomeSettings());

    // Damaged again: the .bad kept before stays as it was, and the next free name is taken.
    Write(path, "not json");
    const SettingsSave again = store.Save(m_csv.string(), m_identity, SomeSettings());
    ASSERT_TRUE(again.saved) << again.message;
    // The first name has no number, so the second one is .bad.2 and there is no .bad.1.
    EXPECT_EQ(again.keptAs, path + ".bad.2");
    EXPECT_EQ(Read(path + ".bad"), damaged);
    EXPECT_EQ(Read(path + ".bad.2"), "not json");

    // Settings that read, whether for this file or for an earlier content of it, are replaced.
    const SettingsSave replaced = store.Save(m_csv.string(), m_identity, FileSettings{});
    EXPECT_TRUE(replaced.saved);
    EXPECT_EQ(replaced.keptAs, "");
    EXPECT_EQ(replaced.message, "");
    // Same size, another hash: settings that can be read but belong to an earlier content. These
    // are simply replaced, without a copy being kept.
    FileIdentity earlier = m_identity;
    earlier.sha256 = Sha256Hex("an earlier download");
    ReplaceFileWith(path, SettingsText("run.csv", earlier, SomeSettings()));
    EXPECT_EQ(store.Save(m_csv.string(), m_identity, SomeSettings()).keptAs, "");
    EXPECT_EQ(test::NamesIn(m_dir.path()),
              (std::vector<std::string>{"run.csv", "run.csv.kx470.json", "run.csv.kx470.json.bad",
                                        "run.csv.kx470.json.bad.2"}));

    // Where every name to keep it under is taken, nothing is written and the damaged file stays.
    for (int n = 3; n <= 100; ++n) Write(path + ".bad." + std::to_string(n), "");
    Write(path, "not json either");
    // With .bad and .bad.2 from the steps above and .bad.3 to .bad.100 just written, all 100 names
    // are taken. The save must then fail rather than overwrite a kept file or the damaged one.
    const SettingsSave full = store.Save(m_csv.string(), m_identity, SomeSettings());
    EXPECT_FALSE(full.saved);
    EXPECT_EQ(full.message, "the settings for run.csv were not saved: " + path +
                                " cannot be read, and every name to keep it under (" + path +
                                ".bad to .bad.100) is taken");
    EXPECT_EQ(Read(path), "not json either");
    EXPECT_EQ(Read(path + ".bad"), damaged);
}

// The place beside the log file is tried first, and the data folder only when a file cannot be
// created there. A load looks in both places, so it finds the settings wherever they went.
TEST_F(FileSettingsTest, GoToTheDataFolderWhereTheFilesFolderCannotBeWritten) {
    const std::string beside = m_csv.string() + ".kx470.json";
    // A folder owned by another user refuses to create files; as root no folder does, so the
    // refusal comes from the writer here.
    const auto refusingBeside = [&](const std::string& path, std::string_view bytes) {
        // Refuses this one path before anything is written and passes every other path to the real
        // writer, so the second attempt in the data folder goes through.
        if (path == beside) throw FileError(path, FileStep::Create, EACCES);
        ReplaceFileWith(path, bytes);
    };
    const SettingsStore store(m_data.string(), refusingBeside);
    const SettingsSave save = store.Save(m_csv.string(), m_identity, SomeSettings());
    ASSERT_TRUE(save.saved) << save.message;
    EXPECT_TRUE(save.inDataFolder);
    EXPECT_EQ(save.path, store.DataFolderPath(m_csv.string()));
    EXPECT_EQ(fs::path(save.path).parent_path(), m_data / "files");
    // The name begins with that of the log file to be recognisable; what follows the hyphen keeps
    // files of the same name from different folders apart.
    EXPECT_EQ(fs::path(save.path).filename().string().rfind("run.csv-", 0), 0u);
    // Saved, yet with a message: the user is told why the settings are not beside the file and
    // where they are instead.
    EXPECT_EQ(save.message,
              "the folder of run.csv cannot be written (Permission denied): its settings are kept in " + save.path);
    EXPECT_FALSE(fs::exists(beside));
    const SettingsLoad load = store.Load(m_csv.string(), m_identity);
    EXPECT_EQ(load.status, SettingsStatus::Loaded) << load.message;
    EXPECT_EQ(load.path, save.path);
    EXPECT_EQ(load.settings, SomeSettings());

    // Files of the same name in other folders have places of their own.
    EXPECT_NE(store.DataFolderPath((m_dir.path() / "other" / "run.csv").string()), save.path);

    // Where both places hold settings for the file, the ones written last are used.
    FileSettings older;
    older.timeBase = *ParseTimeBase("7").value;
    // Written directly, since the store's own writer refuses this path.
    ReplaceFileWith(beside, SettingsText("run.csv", m_identity, older));
    const auto now = fs::file_time_type::clock::now();
    // Both files were written moments ago, so their times are set explicitly, an hour apart,
    // instead of relying on the resolution of the file system's clock.
    fs::last_write_time(beside, now - 1h);
    fs::last_write_time(save.path, now);
    EXPECT_EQ(store.Load(m_csv.string(), m_identity).settings, SomeSettings());
    // Now the file beside the log is the newer one and wins, which shows that the time decides and
    // not the place.
    fs::last_write_time(beside, now + 1h);
    EXPECT_EQ(store.Load(m_csv.string(), m_identity).settings, older);
}

// A full disk while writing is not a reason to try the data folder, whereas a folder that refuses
// to create files is. Both attempts here end without anything saved, and each message gives the
// system's reason.
TEST_F(FileSettingsTest, ThatCannotBeWrittenSaySoAndGoNowhereElse) {
    const auto full = [](const std::string& path, std::string_view) { throw FileError(path, FileStep::Write, ENOSPC); };
    const SettingsSave save = SettingsStore(m_data.string(), full).Save(m_csv.string(), m_identity, SomeSettings());
    EXPECT_FALSE(save.saved);
    EXPECT_EQ(save.message, "the settings for run.csv were not saved: No space left on device");
    // The data folder does not even exist, so the store did not begin to fall back on it.
    EXPECT_FALSE(fs::exists(m_data));

    const auto refused = [](const std::string& path, std::string_view) {
        throw FileError(path, FileStep::Create, EROFS);
    };
    // A refusal that would lead to the data folder, but there is none. The message then gives both
    // reasons and names the variable that would provide one.
    const SettingsSave nowhere = SettingsStore("", refused).Save(m_csv.string(), m_identity, SomeSettings());
    EXPECT_FALSE(nowhere.saved);
    EXPECT_EQ(nowhere.message,
              "the settings for run.csv were not saved: its folder cannot be written (Read-only file system) and there "
              "is no data folder (" +
                  std::string(kUserDataVariable) + " is not set)");
}

}  // namespace
}  // namespace kx470::measure
