// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>

#include "cli/CliOptions.h"
#include "cli/ProgressBar.h"

namespace kx470::cli {
namespace {

// Parses each row and compares it field by field. The rows also fix the grammar's freedoms:
// options may stand before or after OUTPUT, a value may follow as the next argument or after "=",
// and "--" turns "-odd-name.csv" into an operand. A bare "--virtual" means 1000 records and leaves
// the next argument alone.
TEST(CliOptions, AcceptedCommandLines) {
    const struct {
        std::vector<std::string> args;
        // Help wins over the command it follows: "download --help" gives Help although it has no
        // OUTPUT, while "download" alone is a usage error in RejectedCommandLines.
        Command command;
        bool reset, force, quiet;
        // The special values have to be negative because 0 is a real count: "--virtual=0" asks for
        // a virtual logger with no records, not for the real one.
        int generated;  // -1: real logger, -2: from file
        std::string file;
        std::string output;
    } cases[] = {
        {{"download", "out.csv"}, Command::Download, false, false, false, -1, "", "out.csv"},
        {{"download", "--reset", "--force", "--quiet", "out.csv"},
         Command::Download,
         true,
         true,
         true,
         -1,
         "",
         "out.csv"},
        {{"download", "out.csv", "--virtual"}, Command::Download, false, false, false, 1000, "", "out.csv"},
        {{"download", "--virtual=0", "o"}, Command::Download, false, false, false, 0, "", "o"},
        {{"download", "--virtual=65535", "o"}, Command::Download, false, false, false, 65535, "", "o"},
        {{"download", "--virtual-from", "rec.bin", "o"}, Command::Download, false, false, false, -2, "rec.bin", "o"},
        {{"download", "--virtual-from=rec.bin", "o"}, Command::Download, false, false, false, -2, "rec.bin", "o"},
        {{"download", "--", "-odd-name.csv"}, Command::Download, false, false, false, -1, "", "-odd-name.csv"},
        {{"info"}, Command::Info, false, false, false, -1, "", ""},
        {{"info", "--virtual=12"}, Command::Info, false, false, false, 12, "", ""},
        {{"--help"}, Command::Help, false, false, false, -1, "", ""},
        {{"download", "--help"}, Command::Help, false, false, false, -1, "", ""},
        {{"--version"}, Command::Version, false, false, false, -1, "", ""},
    };
    for (const auto& c : cases) {
        // The arguments come without the program's name, so args[0] is already the command or a
        // global option such as "--version".
        const auto parsed = ParseCommandLine(c.args);
        // This has to be an ASSERT: std::get on the wrong alternative throws
        // std::bad_variant_access. A failure leaves the whole test, so the rows after it are not
        // tried.
        ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed)) << c.args[0] << " ... " << c.args.back();
        const auto& o = std::get<CliOptions>(parsed);
        EXPECT_EQ(o.command, c.command);
        EXPECT_EQ(o.reset, c.reset);
        EXPECT_EQ(o.force, c.force);
        EXPECT_EQ(o.quiet, c.quiet);
        EXPECT_EQ(o.output, c.output);
        // The source is itself a variant, so the row's number first selects which alternative must
        // be held and only then what is compared inside it.
        if (c.generated >= 0) {
            ASSERT_TRUE(std::holds_alternative<GeneratedRecords>(o.source));
            EXPECT_EQ(std::get<GeneratedRecords>(o.source).count, c.generated);
        } else if (c.generated == -2) {
            ASSERT_TRUE(std::holds_alternative<RecordsFromFile>(o.source));
            EXPECT_EQ(std::get<RecordsFromFile>(o.source).path, c.file);
        } else {
            // Only the kind of source is checked here. It is also what Help, Version and a plain
            // Info hold when no virtual option is given.
            EXPECT_TRUE(std::holds_alternative<RealLogger>(o.source));
        }
    }
}

// A device is named by its USB port path, a bus number, "-", then port numbers joined by dots, as
// in "1-4.2". The longest path tried has seven ports. The malformed neighbours, such as "1-" and
// "1-4..2", are in RejectedCommandLines.
TEST(CliOptions, DeviceAndJson) {
    const struct {
        std::vector<std::string> args;
        Command command;
        // Empty means that no "--device" was given. An explicit empty value cannot be mistaken for
        // it, since "--device=" is refused.
        std::string device;
        bool json;
    } cases[] = {
        {{"list"}, Command::List, "", false},
        {{"list", "--json", "--virtual=3"}, Command::List, "", true},
        {{"info", "--json", "--device", "1-4.2"}, Command::Info, "1-4.2", true},
        {{"info", "--device=12-1.2.3.4.5.6.7"}, Command::Info, "12-1.2.3.4.5.6.7", false},
        {{"download", "--device", "3-1", "o.csv"}, Command::Download, "3-1", false},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseCommandLine(c.args);
        ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed)) << c.args.back();
        const auto& o = std::get<CliOptions>(parsed);
        EXPECT_EQ(o.command, c.command) << c.args.back();
        EXPECT_EQ(o.device, c.device) << c.args.back();
        EXPECT_EQ(o.json, c.json) << c.args.back();
    }
}

// "--wait" is accepted only together with "--once", but on either side of it, so the parser can
// judge the pair only after reading all arguments. The values 0 and 86400 are the ends of the
// accepted range; 86401 is refused in RejectedCommandLines.
TEST(CliOptions, Watch) {
    const struct {
        std::vector<std::string> args;
        std::string into;
        bool reset, json, once;
        // Rows without "--wait" expect the default of 5, even when "--once" is absent and the
        // option itself would be refused.
        int wait;
    } cases[] = {
        {{"watch", "--into", "dir"}, "dir", false, false, false, 5},
        {{"watch", "--into=d", "--reset", "--json"}, "d", true, true, false, 5},
        {{"watch", "--once", "--into", "d"}, "d", false, false, true, 5},
        {{"watch", "--into", "d", "--once", "--wait", "0"}, "d", false, false, true, 0},
        {{"watch", "--into", "d", "--wait=86400", "--once", "--virtual=3"}, "d", false, false, true, 86400},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseCommandLine(c.args);
        ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed)) << c.args.back();
        const auto& o = std::get<CliOptions>(parsed);
        EXPECT_EQ(o.command, Command::Watch);
        EXPECT_EQ(o.into, c.into);
        EXPECT_EQ(o.reset, c.reset);
        EXPECT_EQ(o.json, c.json);
        EXPECT_EQ(o.once, c.once);
        EXPECT_EQ(o.waitSeconds, c.wait) << c.args.back();
    }
}

// The import row exists only in a build with the database, because a build without it answers that
// command line with a usage error. The row ending in "-" also shows that a lone dash counts as
// OUTPUT, not as an option.
TEST(CliOptions, Profile) {
    const struct {
        std::vector<std::string> args;
        Command command;
        std::string profile;
    } cases[] = {
        {{"download", "o.csv"}, Command::Download, ""},
        {{"download", "--profile", "pump.json", "o.csv"}, Command::Download, "pump.json"},
        {{"download", "--reset", "--profile=lab/p.json", "-"}, Command::Download, "lab/p.json"},
        {{"watch", "--into", "d", "--profile", "p.json", "--once"}, Command::Watch, "p.json"},
#if KX470_DATABASE
        {{"import", "--database", "dbname=fleet", "--profile=p.json", "dir"}, Command::Import, "p.json"},
#endif
    };
    for (const auto& c : cases) {
        const auto parsed = ParseCommandLine(c.args);
        ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed)) << c.args[1];
        EXPECT_EQ(std::get<CliOptions>(parsed).command, c.command);
        EXPECT_EQ(std::get<CliOptions>(parsed).profile, c.profile);
    }
}

// --database for import and watch, only in a build with the database.
TEST(CliOptions, Database) {
    const struct {
        std::vector<std::string> args;
        // The value is everything after the first "=", with later ones and spaces kept:
        // "--database=host=db dbname=fleet" gives "host=db dbname=fleet".
        std::string database;
    } cases[] = {
        {{"watch", "--into", "d", "--database", "service=fleet"}, "service=fleet"},
        {{"watch", "--database=host=db dbname=fleet", "--into", "d", "--once"}, "host=db dbname=fleet"},
        {{"import", "--database", "service=fleet", "a.csv"}, "service=fleet"},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseCommandLine(c.args);
        // KX470_DATABASE is read here as an ordinary value and by #if above, so a build without
        // the database must define it as 0, not leave it undefined. In that build the same rows
        // must all be refused, and the continue keeps them from reaching std::get.
        if (!KX470_DATABASE) {
            EXPECT_TRUE(std::holds_alternative<UsageError>(parsed)) << c.args[0];
            continue;
        }
        // The message operand is evaluated only when the assertion fails. On success the variant
        // holds CliOptions and this std::get would throw.
        ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed)) << std::get<UsageError>(parsed).message;
        EXPECT_EQ(std::get<CliOptions>(parsed).database, c.database);
    }
    // These must be refused in both kinds of build, so the loop below does not look at
    // KX470_DATABASE. They cover a missing, empty or repeated value, commands that take no
    // database, and a repeated "--profile" on import.
    const std::vector<std::vector<std::string>> refused = {
        {"watch", "--into", "d", "--database"},
        {"watch", "--into", "d", "--database="},
        {"watch", "--into", "d", "--database", "a", "--database", "b"},
        {"download", "--database", "service=fleet", "o.csv"},
        {"list", "--database=service=fleet"},
        {"import", "--database", "service=fleet", "--profile", "a.json", "--profile", "b.json", "a.csv"},
    };
    for (const auto& args : refused) EXPECT_TRUE(std::holds_alternative<UsageError>(ParseCommandLine(args)));
    // What follows "=" in a mistyped option is never quoted back.
    const auto typo = ParseCommandLine({"watch", "--into", "d", "--databse=password=Sekr1t"});
    // Stops here if the typo was accepted, since the next line's std::get would then throw.
    ASSERT_TRUE(std::holds_alternative<UsageError>(typo));
    // npos means that the value appears nowhere in the message. A connection string can hold a
    // password, and error text ends up on terminals and in logs. The mistyped option's name may
    // still be shown.
    EXPECT_EQ(std::get<UsageError>(typo).message.find("Sekr1t"), std::string::npos);
}

TEST(CliOptions, RejectedCommandLines) {
    // Many rows sit one step outside an accepted one: 65536 records against 65535, "--wait"
    // without "--once", "1-4.2 " with a trailing space. Others pair options that exclude each
    // other, such as "--device" with a virtual logger, or give a command an option that belongs to
    // another. The first row is an empty command line.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"upload", "x"},
        {"download"},
        {"download", "a.csv", "b.csv"},
        {"download", "--virtual=65536", "o"},
        {"download", "--virtual=-1", "o"},
        {"download", "--virtual=12x", "o"},
        {"download", "--virtual=", "o"},
        {"download", "--virtual", "--virtual-from", "f", "o"},
        {"download", "--virtual-from"},
        {"download", "--bogus", "o"},
        {"info", "--reset"},
        {"info", "file.csv"},
        {"list", "file.csv"},
        {"list", "--device", "1-1"},
        {"download", "--json", "o"},
        {"info", "--device"},
        {"info", "--device="},
        {"info", "--device", "1-1", "--device", "1-2"},
        {"info", "--device", "usb1"},
        {"info", "--device", "1"},
        {"info", "--device", "1-"},
        {"info", "--device", "-4"},
        {"info", "--device", "1-4..2"},
        {"info", "--device", "1-4.2."},
        {"info", "--device", "1-4-2"},
        {"info", "--device", "1-4.2 "},
        {"info", "--device", "1-1", "--virtual"},
        {"download", "--virtual-from", "f", "--device=1-1", "o"},
        {"watch"},
        {"watch", "--into"},
        {"watch", "--into="},
        {"watch", "--into", "a", "--into", "b"},
        {"watch", "--into", "d", "--wait", "3"},
        {"watch", "--into", "d", "--once", "--wait"},
        {"watch", "--into", "d", "--once", "--wait", "86401"},
        {"watch", "--into", "d", "--once", "--wait=1.5"},
        {"watch", "--into", "d", "--device", "1-1"},
        {"watch", "--into", "d", "--force"},
        {"watch", "--into", "d", "file.csv"},
        {"download", "--once", "o"},
        {"download", "o", "--profile"},
        {"download", "--profile=", "o"},
        {"download", "--profile", "a.json", "--profile", "b.json", "o"},
        {"info", "--profile", "p.json"},
        {"list", "--profile", "p.json"},
    };
    for (const auto& args : cases) {
        // The empty row needs its own label, because back() on an empty vector is undefined
        // behaviour.
        EXPECT_TRUE(std::holds_alternative<UsageError>(ParseCommandLine(args)))
            << (args.empty() ? std::string("(nothing)") : args.back());
    }
}

TEST(CliOptions, Summary) {
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> inputs;
        std::string profile;
        bool json, csv;
        // 0 stands for "not given". It cannot be confused with a request, because "--jobs 0" is
        // refused; the accepted range runs from 1 to 1024.
        unsigned jobs;
    } accepted[] = {
        {{"summary", "logs"}, {"logs"}, "", false, false, 0},
        {{"summary", "--csv", "a.csv", "logs/"}, {"a.csv", "logs/"}, "", false, true, 0},
        {{"summary", "--json", "--profile=p.json", "--jobs", "4", "logs"}, {"logs"}, "p.json", true, false, 4},
        {{"summary", "--profile", "p.json", "--jobs=1024", "--", "-x.csv"}, {"-x.csv"}, "p.json", false, false, 1024},
    };
    for (const auto& c : accepted) {
        const auto parsed = ParseCommandLine(c.args);
        ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed)) << std::get<UsageError>(parsed).message;
        const auto& o = std::get<CliOptions>(parsed);
        EXPECT_EQ(o.command, Command::Summary);
        // Inputs must keep their order and their exact text, including the trailing slash of
        // "logs/".
        EXPECT_EQ(o.inputs, c.inputs);
        EXPECT_EQ(o.profile, c.profile);
        EXPECT_EQ(o.json, c.json);
        EXPECT_EQ(o.csv, c.csv);
        EXPECT_EQ(o.jobs, c.jobs);
    }
    // "--json" and "--csv" are each fine alone but exclude each other, and at least one input is
    // required even when options are present.
    const std::vector<std::vector<std::string>> rejected = {
        {"summary"},
        {"summary", "--json"},
        {"summary", "--json", "--csv", "logs"},
        {"summary", "--jobs", "0", "logs"},
        {"summary", "--jobs=1025", "logs"},
        {"summary", "--jobs", "two", "logs"},
        {"summary", "logs", "--jobs"},
        {"summary", "--profile=", "logs"},
        {"summary", "--profile", "a.json", "--profile", "b.json", "logs"},
        {"summary", "--virtual", "logs"},
        {"summary", "--device", "1-1", "logs"},
        {"summary", "--reset", "logs"},
    };
    for (const auto& args : rejected) {
        EXPECT_TRUE(std::holds_alternative<UsageError>(ParseCommandLine(args))) << args[1];
    }
}

// The elapsed time is passed in, so the expected text does not depend on a clock. The bar has 30
// cells filled in proportion: 500 of 1000 records fill 15.
TEST(ProgressBar, ShowsRecordsAndTimeLeft) {
    using std::chrono::milliseconds;
    // With no record read there is no rate to estimate from, so the time left is omitted.
    EXPECT_EQ(FormatProgress(0, 1000, milliseconds(0)), "[..............................] 0/1000 records");
    // Half done after 15 s: 15 s left.
    EXPECT_EQ(FormatProgress(500, 1000, milliseconds(15000)),
              "[###############...............] 500/1000 records, 0:15 left");
    // 256 records in 120 ms leave 65279, which need 120 * 65279 / 256, about 30600 ms. That shows
    // as 0:31, so the seconds are not cut off downwards. The bar stays empty because 30 * 256 /
    // 65535 is below one cell.
    EXPECT_EQ(FormatProgress(256, 65535, milliseconds(120)),
              "[..............................] 256/65535 records, 0:31 left");
    // Once all records are in, the time left disappears instead of showing as zero.
    EXPECT_EQ(FormatProgress(1000, 1000, milliseconds(30000)), "[##############################] 1000/1000 records");
    // An empty logger counts as finished: the bar is full, and the total of 0 must not be used as
    // a divisor.
    EXPECT_EQ(FormatProgress(0, 0, milliseconds(0)), "[##############################] 0/0 records");
}

}  // namespace
}  // namespace kx470::cli
