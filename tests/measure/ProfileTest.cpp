// SPDX-License-Identifier: GPL-3.0-or-later
// An installation's profile: what it holds, and the messages for one that is wrong.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "measure/Profile.h"
#include "tests/support/ScratchDir.h"

namespace kx470::measure {
namespace {

// Parses profile texts and checks the time base and input names they yield, then the exact message
// for each kind of mistake, and last the reading from disk. ParseProfile takes the text and a name
// for it that opens the messages; ReadProfile takes a path and uses that as the name. Either gives
// back a profile or an error, so the tests look at the profile before they dereference it. The two
// constants are positions in the input list, the index that NameOf expects.
constexpr std::size_t kAc1 = 0;
constexpr std::size_t kDc3 = 4;

TEST(Profile, GivesTheTimeBaseAndTheInputsNames) {
    const ProfileRead read =
        ParseProfile(R"({"time_base_s": 2, "names": {"dc3": "Pump 3 feed", "ac1": "Generator \u00e9"}})", "p.json");
    ASSERT_TRUE(read.profile) << read.error.message();
    EXPECT_EQ(read.profile->timeBase->nanoseconds(), 2'000'000'000);
    EXPECT_EQ(read.profile->NameOf(kDc3), "Pump 3 feed");
    // The JSON escape for U+00E9 must arrive as its two UTF-8 bytes, C3 A9.
    EXPECT_EQ(read.profile->NameOf(kAc1), "Generator \xC3\xA9");
    // An input without a name gives nullopt, not an empty string.
    EXPECT_EQ(read.profile->NameOf(kDc3 + 1), std::nullopt);

    // Decimals are the ones written, not their nearest binary fractions.
    for (const auto& [text, nanoseconds] : {std::pair<const char*, std::int64_t>{"2.5", 2'500'000'000},
                                            {"0.1", 100'000'000},
                                            {"0.3", 300'000'000},
                                            {"86400.000000001", 86'400'000'000'001}}) {
        // The number goes in unquoted, as a user would write it. In 86400.000000001 the last digit
        // is a single nanosecond, so a loss anywhere in the conversion shows up.
        const ProfileRead decimal = ParseProfile(std::string(R"({"time_base_s": )") + text + "}", "p.json");
        ASSERT_TRUE(decimal.profile) << text << ": " << decimal.error.message();
        EXPECT_EQ(decimal.profile->timeBase->nanoseconds(), nanoseconds) << text;
    }
    const ProfileRead empty = ParseProfile("{}", "p.json");
    ASSERT_TRUE(empty.profile);
    // An absent time base stays absent and is not filled in with a default, which leaves the
    // choice to whoever weighs the profile against other sources.
    EXPECT_EQ(empty.profile->timeBase, std::nullopt);
}

TEST(Profile, IsRefusedWithWhereAndWhat) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {R"({"time_base_s": 2,})",
         "p.json, line 1, column 19: syntax error while parsing object key - unexpected '}'; expected string literal"},
        {"{\n  \"time_base_s\": 2\n  \"names\": {}\n}",
         "p.json, line 3, column 9: syntax error while parsing object - unexpected string literal; expected '}'"},
        {R"({"names": {"dc3": 5}})", "p.json: names.dc3: must be text"},
        {R"({"nmaes": {}})", "p.json: nmaes: not a key of a profile (time_base_s, names, limits)"},
        {R"({"names": {"dc11": "x"}})", "p.json: names.dc11: not an input (ac1, ac2, dc1 ... dc10)"},
        {R"({"names": {"DC3": "x"}})", "p.json: names.DC3: not an input (ac1, ac2, dc1 ... dc10)"},
        {R"({"names": {"dc3": " "}})", "p.json: names.dc3: must not be empty"},
        {R"({"names": {"dc3": "a\nb"}})", "p.json: names.dc3: must be one line of text, without control characters"},
        {R"({"names": {"dc3": ")" + std::string(61, 'x') + "\"}}", "p.json: names.dc3: is longer than 60 characters"},
        {R"({"names": ["dc3"]})",
         "p.json: names: must be an object of names by input, such as {\"dc3\": \"Pump 3 feed\"}"},
        {R"({"time_base_s": 0})", "p.json: time_base_s: \"0\": a time base must be more than 0 s"},
        {R"({"time_base_s": -2.5})", "p.json: time_base_s: \"-2.5\": a time base must be more than 0 s"},
        {R"({"time_base_s": "2"})", "p.json: time_base_s: must be a number of seconds, such as 2 or 2.5"},
        {R"({"time_base_s": 2, "time_base_s": 3})", "p.json: time_base_s: is given twice"},
        {R"({"names": {"dc3": "a", "dc3": "b"}})", "p.json: names.dc3: is given twice"},
        {"[1]", "p.json: a profile is a JSON object, such as {\"time_base_s\": 2}"},
        {"",
         "p.json, line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', "
         "or a literal"},
    };
    for (const auto& c : cases) {
        const ProfileRead read = ParseProfile(c.text, "p.json");
        EXPECT_FALSE(read.profile) << c.text;
        // The full message is compared, so a change of wording has to be made here as well.
        EXPECT_EQ(read.error.message(), c.message) << c.text;
    }
    // Text that is not UTF-8 is a syntax error, and the message quoting it stays UTF-8.
    const ProfileRead latin1 = ParseProfile("{\"names\": {\"dc3\": \"Pumpe \xE9\"}}", "p.json");
    EXPECT_FALSE(latin1.profile);
    // The byte E9 opens a three-byte sequence in UTF-8, so the error falls on the quote after it,
    // at column 27. The message spells the byte out as a backslash, x and e9, which keeps it plain
    // ASCII.
    EXPECT_EQ(latin1.error.message(),
              "p.json, line 1, column 27: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; "
              "last read: '\"Pumpe \\xe9\"'");
}

TEST(Profile, IsReadFromItsFile) {
    test::ScratchDir dir("kx470-profile");
    const std::string path = (dir.path() / "site.json").string();
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before ReadProfile opens it.
    std::ofstream(path) << R"({"time_base_s": 2.5})";
    const ProfileRead read = ReadProfile(path);
    ASSERT_TRUE(read.profile) << read.error.message();
    EXPECT_EQ(read.profile->timeBase->nanoseconds(), 2'500'000'000);
    // Nothing was written under this name, so the message must carry the path and the system's own
    // reason.
    EXPECT_EQ(ReadProfile(path + ".gone").error.message(), path + ".gone: cannot read: No such file or directory");
}

}  // namespace
}  // namespace kx470::measure
