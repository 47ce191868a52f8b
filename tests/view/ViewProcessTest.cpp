// SPDX-License-Identifier: GPL-3.0-or-later
// The kx470-view program itself, started with no display at all: pictures of the asked size,
// SVG that parses, and its exit codes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QSvgRenderer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "logfile/CsvReader.h"
#include "logfile/CsvWriter.h"
#include "sim/VirtualLogger.h"
#include "tests/support/CsvExpectations.h"
#include "tests/support/PdfTable.h"
#include "tests/support/RecordFixtures.h"
#include "tests/support/RunCommand.h"
#include "tests/support/ScratchDir.h"
#include "viewer/Channels.h"

namespace kx470::test {
namespace {

namespace fs = std::filesystem;

// Runs the program without DISPLAY and without QT_QPA_PLATFORM, as from a plain console.
int RunView(const std::string& arguments) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + std::string(KX470_VIEW_PATH) +
                                " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ViewProgram : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("kx470-view-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        const auto records = VariedRecords(700);
        ASSERT_NO_THROW(WriteCsvFile(Path("log.csv"), records));
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Path(const char* name) const { return (m_dir / name).string(); }

    fs::path m_dir;
};

TEST_F(ViewProgram, WritesAPngOfTheAskedSize) {
    EXPECT_EQ(RunView("--render " + Path("a.png") + " " + Path("log.csv")), 0);
    EXPECT_EQ(QImage(QString::fromStdString(Path("a.png"))).size(), QSize(1920, 1080));
    EXPECT_EQ(
        RunView("--render " + Path("b.png") + " --size 640x360 --channels dc1-volts,5 --x runtime " + Path("log.csv")),
        0);
    EXPECT_EQ(QImage(QString::fromStdString(Path("b.png"))).size(), QSize(640, 360));
    // Light unless asked: the corner is the background.
    EXPECT_GT(QImage(QString::fromStdString(Path("b.png"))).pixelColor(1, 1).lightnessF(), 0.9);
    EXPECT_EQ(RunView("--render " + Path("c.png") + " --size 640x360 --theme dark " + Path("log.csv")), 0);
    EXPECT_LT(QImage(QString::fromStdString(Path("c.png"))).pixelColor(1, 1).lightnessF(), 0.2);
}

// The busiest picture, a full logger of noise in every channel, still compressed: a PNG whose
// encoder stored the image uncompressed would be ten times larger.
TEST_F(ViewProgram, APngIsCompressed) {
    ASSERT_NO_THROW(WriteCsvFile(Path("full.csv"), VirtualLogger::GenerateRecords(65535)));
    ASSERT_EQ(RunView("--render " + Path("full.png") + " " + Path("full.csv")), 0);
    const QImage picture(QString::fromStdString(Path("full.png")));
    ASSERT_EQ(picture.size(), QSize(1920, 1080));
    const auto raw = static_cast<std::uintmax_t>(1920 * 1080 * 3);  // 8-bit RGB
    EXPECT_LT(fs::file_size(m_dir / "full.png"), raw / 10);
}

TEST_F(ViewProgram, WritesAnSvgThatParses) {
    EXPECT_EQ(RunView("--render " + Path("a.svg") + " --size 800x600 " + Path("log.csv")), 0);
    QSvgRenderer svg(QString::fromStdString(Path("a.svg")));
    EXPECT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 800, 600));
}

TEST_F(ViewProgram, ExitCodes) {
    EXPECT_EQ(RunView("--help"), 0);
    EXPECT_EQ(RunView(Path("log.csv") + " " + Path("log.csv")), 1);
    EXPECT_EQ(RunView("--render " + Path("x.png") + " --channels nonsense " + Path("log.csv")), 1);
    EXPECT_EQ(RunView("--render " + Path("x.png") + " --size 0x0 " + Path("log.csv")), 1);
    EXPECT_EQ(RunView("--render " + Path("x.png") + " " + Path("missing.csv")), 2);
    {
        std::ofstream bad(Path("bad.csv"), std::ios::binary);
        bad << "runtime,temperature\r\n1,2,three\r\n";
    }
    EXPECT_EQ(RunView("--render " + Path("x.png") + " " + Path("bad.csv")), 2);
    EXPECT_EQ(RunView("--render " + Path("no-such-dir/x.png") + " " + Path("log.csv")), 2);
    EXPECT_FALSE(fs::exists(Path("x.png")));
}

// What the program says on stderr, and its exit code; extra is put before the program, in
// the shell (ulimit, trap).
CommandResult RunViewSaying(const std::string& arguments, const std::string& before = "") {
    return RunCommand("sh -c '" + before +
                      " exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR " +
                      std::string(KX470_VIEW_PATH) + " " + arguments + "' 2>&1 >/dev/null");
}

// A full disk, shown by a file-size limit (EFBIG) in the program's own process: exit 2 with
// the system's reason, the earlier picture byte for byte, no temporary file; a new name is
// not created at all.
TEST_F(ViewProgram, APictureThatCannotBeWrittenLeavesTheEarlierOne) {
    const std::string earlier(900, 'e');
    for (const char* name : {"old.png", "old.svg"}) {
        std::ofstream(Path(name), std::ios::binary) << earlier;
        // ulimit -f counts blocks of 1024 bytes; SIGXFSZ ignored so that the write fails instead.
        const CommandResult r =
            RunViewSaying("--render " + Path(name) + " " + Path("log.csv"), "trap \"\" XFSZ; ulimit -f 1;");
        EXPECT_EQ(r.exitCode, 2) << name;
        EXPECT_EQ(r.output, "kx470-view: Cannot write " + Path(name) + ": File too large\n") << name;
        EXPECT_EQ(ReadFileBytes(Path(name)), earlier) << name;
    }
    const CommandResult r =
        RunViewSaying("--render " + Path("new.png") + " " + Path("log.csv"), "trap \"\" XFSZ; ulimit -f 1;");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(NamesIn(m_dir), (std::vector<std::string>{"log.csv", "old.png", "old.svg"}));
}

// Names are bytes: a Latin-1 name under a UTF-8 locale is read and written under that very
// name, not one with U+FFFD in it.
TEST_F(ViewProgram, FileNamesAreUsedByteForByte) {
    const std::string latin1 = "lat\xe9";
    fs::copy_file(Path("log.csv"), m_dir / (latin1 + ".csv"));
    const CommandResult r =
        RunViewSaying("--render " + (m_dir / (latin1 + ".png")).string() + " " + (m_dir / (latin1 + ".csv")).string(),
                      "LC_ALL=C.UTF-8; export LC_ALL;");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(NamesIn(m_dir), (std::vector<std::string>{latin1 + ".csv", latin1 + ".png", "log.csv"}));
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(ReadFileBytes((m_dir / (latin1 + ".png")).string()))).size(),
              QSize(1920, 1080));
}

// Nothing but the exit code and, on failure, one line: no warnings of Qt's about a missing
// runtime folder (SSH, cron) on a picture that was written.
TEST_F(ViewProgram, SaysNothingWhenItWorks) {
    const CommandResult r = RunViewSaying("--render " + Path("quiet.svg") + " " + Path("log.csv"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "");
}

// The window refuses a named pipe (it would wait for a writer); a picture is made from one, as
// from a script's "kx470-view --render out.png <(...)": the bytes a writer sends, in full.
TEST_F(ViewProgram, APictureIsDrawnFromANamedPipe) {
    ASSERT_EQ(::mkfifo(Path("pipe.csv").c_str(), 0600), 0);
    const CommandResult r = RunViewSaying("--render " + Path("piped.png") + " --size 640x360 " + Path("pipe.csv"),
                                          "cat " + Path("log.csv") + " >" + Path("pipe.csv") + " &");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(RunView("--render " + Path("direct.png") + " --size 640x360 " + Path("log.csv")), 0);
    EXPECT_EQ(QImage(QString::fromStdString(Path("piped.png"))), QImage(QString::fromStdString(Path("direct.png"))));
}

TEST_F(ViewProgram, RefusesPicturesBeyondTheSizeLimit) {
    const CommandResult r = RunViewSaying("--render " + Path("huge.png") + " --size 8193x100 " + Path("log.csv"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.output, ::testing::HasSubstr("each 64 to 8192"));
    EXPECT_FALSE(fs::exists(Path("huge.png")));
}

// The lines of a file, each with its line end.
std::vector<std::string> LinesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    return lines;
}

// A range of a file the download wrote gives the header and the very lines of those records.
TEST_F(ViewProgram, ExportedRecordsAreTheVeryLinesOfTheFile) {
    const struct {
        const char* range;
        std::size_t from, to;
    } cases[] = {{"", 1, 700}, {"--range 1:1", 1, 1}, {"--range 2:5", 2, 5}, {"--range 300:700", 300, 700}};
    const std::vector<std::string> source = LinesOf(ReadFileBytes(Path("log.csv")));
    for (const auto& c : cases) {
        const CommandResult r =
            RunViewSaying("--export-records " + Path("part.csv") + " " + c.range + " " + Path("log.csv"));
        EXPECT_EQ(r.exitCode, 0) << c.range;
        EXPECT_EQ(r.output, "") << c.range;
        std::string expected = source.front();
        for (std::size_t record = c.from; record <= c.to; ++record) expected += source[record];
        EXPECT_EQ(ReadFileBytes(Path("part.csv")), expected) << c.range;
    }
}

// The report without a display: one page whose text names the file and the range, and whose
// table has the channels the window shows first.
TEST_F(ViewProgram, WritesAReportOfOnePage) {
    const CommandResult r = RunViewSaying("--report " + Path("r.pdf") + " --range 2:5 " + Path("log.csv"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_THAT(RunCommand("pdfinfo " + Path("r.pdf")).output, ::testing::ContainsRegex("Pages: +1\n"));

    auto read = ReadCsvFile(Path("log.csv"));
    ASSERT_TRUE(std::holds_alternative<LogColumns>(read));
    const LogColumns& columns = std::get<LogColumns>(read);
    std::set<std::string> text;
    std::istringstream in(RunCommand("pdftotext -enc UTF-8 " + Path("r.pdf") + " -").output);
    for (std::string line; std::getline(in, line);) text.insert(line);
    EXPECT_TRUE(text.count("log.csv"));
    const std::string records = "Records 2 to 5 of 700, run time " + std::to_string(columns.runtime[1]) + " to " +
                                std::to_string(columns.runtime[4]) + ", run time ";
    EXPECT_TRUE(std::any_of(text.begin(), text.end(), [&](const std::string& line) {
        return line.starts_with(records);
    })) << records;
    const render::ChannelSet shown = viewer::DefaultChannels(columns);
    for (std::size_t c = 0; c < kChannelCount; ++c)
        EXPECT_EQ(text.count(std::string(kChannels[c].name)), shown.test(c) ? 1u : 0u) << kChannels[c].name;
}

// --cursors A:B draws the cursors and gives the table of A..B, as the window's report does;
// without B, the statistics of the records shown, headed so.
TEST_F(ViewProgram, AReportWithCursorsHasTheTableOfAToB) {
    auto read = ReadCsvFile(Path("log.csv"));
    ASSERT_TRUE(std::holds_alternative<LogColumns>(read));
    const LogColumns& columns = std::get<LogColumns>(read);
    constexpr std::size_t kDc1Volts = 8;
    const struct {
        const char* options;
        std::size_t first, last;  // the statistics' records, [first, last) from 0
        std::optional<std::size_t> a, b;
    } cases[] = {
        {"--range 101:600 --cursors 400:150", 149, 400, 399, 149},
        {"--cursors 7", 0, 700, 6, std::nullopt},
        {"--range 201:300", 200, 300, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const CommandResult r =
            RunViewSaying("--report " + Path("c.pdf") + " --channels dc1-volts " + c.options + " " + Path("log.csv"));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto rows = PdfTableRows(Path("c.pdf"));
        std::vector<std::string> heading{"Channel"};
        if (c.a) heading.push_back("At A");
        if (c.b) heading.insert(heading.end(), {"At B", "B\u2212A"});  // pdftotext drops the spaces by a minus
        for (const char* what : {"Min ", "Max ", "Mean "})
            heading.push_back(what + std::string(c.b ? "A..B" : "in view"));
        ASSERT_TRUE(rows.count("Channel"));
        EXPECT_EQ(rows.at("Channel"), heading);
        const std::vector<std::int16_t>& v = columns.channels[kDc1Volts];
        const viewer::ChannelStats s = viewer::StatsOf(columns, kDc1Volts, c.first, c.last);
        std::vector<std::string> row{"dc1 volts"};
        if (c.a) row.push_back(viewer::FormatValue(kDc1Volts, v[*c.a]).toStdString());
        if (c.b) {
            row.push_back(viewer::FormatValue(kDc1Volts, v[*c.b]).toStdString());
            row.push_back(viewer::FormatDifference(kDc1Volts, int{v[*c.b]} - int{v[*c.a]}).toStdString());
        }
        for (const QString& x : {viewer::FormatValue(kDc1Volts, s.min), viewer::FormatValue(kDc1Volts, s.max),
                                 viewer::FormatMeanWithUnit(kDc1Volts, s)})
            row.push_back(x.toStdString());
        ASSERT_TRUE(rows.count("dc1 volts"));
        EXPECT_EQ(rows.at("dc1 volts"), row);
    }
    // A cursor outside the records of the report is refused, with exit 2.
    const CommandResult outside =
        RunViewSaying("--report " + Path("x.pdf") + " --range 10:20 --cursors 15:30 " + Path("log.csv"));
    EXPECT_EQ(outside.exitCode, 2);
    EXPECT_EQ(outside.output, "kx470-view: cursor B at record 30 is not among records 10 to 20\n");
    EXPECT_EQ(RunViewSaying("--report " + Path("x.pdf") + " --cursors 701 " + Path("log.csv")).output,
              "kx470-view: cursor A at record 701 is not in " + Path("log.csv") + ", which holds 700 records\n");
    EXPECT_FALSE(fs::exists(Path("x.pdf")));
}

// The page is the paper of the user's locale (LC_PAPER, through LC_ALL or LANG too): Letter in
// the US, A4 where the locale does not say otherwise. The US locale is compiled into the test's
// folder, so the test needs no locale installed.
TEST_F(ViewProgram, TheReportIsOnTheLocalesPaper) {
    const std::string locales = Path("locales");
    if (RunCommand("mkdir -p " + locales + " && localedef -i en_US -f UTF-8 " + locales + "/en_US.UTF-8 2>&1")
            .exitCode != 0)
        GTEST_SKIP() << "localedef cannot compile en_US here";
    const struct {
        const char* environment;
        const char* paper;
    } cases[] = {
        {"LC_ALL=en_US.UTF-8", "(letter)"},
        {"LC_ALL= LANG=C.UTF-8 LC_PAPER=en_US.UTF-8", "(letter)"},
        {"LC_ALL= LANG=en_US.UTF-8 LC_PAPER=C.UTF-8", "(A4)"},
        {"LC_ALL=C.UTF-8", "(A4)"},
    };
    for (const auto& c : cases) {
        const CommandResult r = RunViewSaying("--report " + Path("paper.pdf") + " " + Path("log.csv"),
                                              "export LOCPATH=" + locales + " LSAN_OPTIONS=suppressions=" +
                                                  std::string(KX470_LOCPATH_LEAK) + " " + c.environment + ";");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_THAT(RunCommand("pdfinfo " + Path("paper.pdf")).output, ::testing::HasSubstr(c.paper)) << c.environment;
    }
}

TEST_F(ViewProgram, ReportAndExportExitCodes) {
    const struct {
        std::string arguments;
        int exitCode;
        const char* says;
    } cases[] = {
        {"--report " + Path("x.pdf") + " " + Path("missing.csv"), 2, "missing.csv"},
        {"--report " + Path("x.pdf") + " --range 690:701 " + Path("log.csv"), 2, "which holds 700 records"},
        {"--report " + Path("no-such-dir/x.pdf") + " " + Path("log.csv"), 2, "No such file or directory"},
        {"--report " + Path("x.png") + " " + Path("log.csv"), 1, "must end in .pdf"},
        {"--report " + Path("x.pdf") + " --x runtime " + Path("log.csv"), 1, "--x goes with --render"},
        {"--export-records " + Path("x.csv") + " " + Path("missing.csv"), 2, "missing.csv"},
        {"--export-records " + Path("x.csv") + " --range 701:701 " + Path("log.csv"), 2, "which holds 700 records"},
        {"--export-records " + Path("no-such-dir/x.csv") + " " + Path("log.csv"), 2, "No such file or directory"},
        {"--export-records " + Path("x.csv") + " --channels battery " + Path("log.csv"), 1, "--channels goes with"},
        {"--export-records " + Path("x.csv") + " --range 3 " + Path("log.csv"), 1, "--range wants FROM:TO"},
    };
    for (const auto& c : cases) {
        const CommandResult r = RunViewSaying(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments;
        EXPECT_THAT(r.output, ::testing::HasSubstr(c.says)) << c.arguments;
    }
    EXPECT_EQ(NamesIn(m_dir), (std::vector<std::string>{"log.csv"}));
}

// A full disk (a file-size limit in the program's process): exit 2 with the system's reason and
// the earlier file byte for byte, for the report and for exported records alike.
TEST_F(ViewProgram, AReportOrRecordsThatCannotBeWrittenLeaveTheEarlierFile) {
    const std::string earlier(900, 'e');
    for (const std::string option : {"--report", "--export-records"}) {
        const std::string name = Path(option == "--report" ? "old.pdf" : "old.csv");
        std::ofstream(name, std::ios::binary) << earlier;
        const CommandResult r =
            RunViewSaying(option + " " + name + " " + Path("log.csv"), "trap \"\" XFSZ; ulimit -f 1;");
        EXPECT_EQ(r.exitCode, 2) << option;
        EXPECT_EQ(r.output, "kx470-view: Cannot write " + name + ": File too large\n") << option;
        EXPECT_EQ(ReadFileBytes(name), earlier) << option;
    }
    EXPECT_EQ(NamesIn(m_dir), (std::vector<std::string>{"log.csv", "old.csv", "old.pdf"}));
}

// What the program writes to standard output (to a file in the folder) when OUT names it, and
// its exit code.
int RunViewToStandardOutput(const std::string& arguments, const std::string& captured) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + std::string(KX470_VIEW_PATH) +
                                " " + arguments + " >" + captured + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// OUT naming standard output writes there; any other pipe, a device or a folder is refused
// without being opened (a pipe without a reader would hold the program forever).
TEST_F(ViewProgram, StandardOutputByNameTakesTheOutputAndNoOtherNonRegularFile) {
    EXPECT_EQ(RunViewToStandardOutput("--export-records /dev/stdout --range 2:3 " + Path("log.csv"), Path("out")), 0);
    const std::vector<std::string> source = LinesOf(ReadFileBytes(Path("log.csv")));
    EXPECT_EQ(ReadFileBytes(Path("out")), source[0] + source[2] + source[3]);
    EXPECT_EQ(RunViewToStandardOutput("--render /proc/self/fd/1 --size 320x200 " + Path("log.csv"), Path("out")), 0);
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(ReadFileBytes(Path("out"))), "PNG").size(), QSize(320, 200));
    EXPECT_EQ(RunViewToStandardOutput("--report /dev/stdout " + Path("log.csv"), Path("out")), 0);
    EXPECT_EQ(ReadFileBytes(Path("out")).rfind("%PDF-", 0), 0u);

    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    fs::create_directory(m_dir / "folder.pdf");
    fs::create_symlink("/dev/zero", m_dir / "zero.png");
    for (const std::string& arguments :
         {"--export-records " + Path("pipe"), "--render " + Path("zero.png"), "--report " + Path("folder.pdf")}) {
        const CommandResult r = RunViewSaying(arguments + " " + Path("log.csv"));
        EXPECT_EQ(r.exitCode, 2) << arguments;
        EXPECT_THAT(r.output, ::testing::EndsWith(": is not a regular file\n")) << arguments;
    }
    EXPECT_TRUE(fs::is_empty(m_dir / "folder.pdf"));
    EXPECT_EQ(NamesIn(m_dir), (std::vector<std::string>{"folder.pdf", "log.csv", "out", "pipe", "zero.png"}));
}

// A termination signal at any moment of a write: the program ends by it, or has finished, and
// leaves no temporary file; an output appears only whole (the signal may come after the file
// took its name and before the program ended), as long as an uninterrupted run makes it.
TEST_F(ViewProgram, ATerminationSignalLeavesNoTemporaryFile) {
    ASSERT_NO_THROW(WriteCsvFile(Path("full.csv"), VariedRecords(65535)));
    const struct {
        const char* option;
        const char* output;
    } writes[] = {{"--export-records", "out.csv"}, {"--render", "out.svg"}, {"--report", "out.pdf"}};
    for (const auto& w : writes) {
        ASSERT_EQ(RunView(std::string(w.option) + " " + Path(w.output) + " " + Path("full.csv")), 0) << w.option;
        const auto wholeSize = fs::file_size(Path(w.output));
        fs::remove(Path(w.output));
        for (const int delayMs : {0, 20, 60, 120, 250, 400}) {
            SCOPED_TRACE(std::string(w.option) + " after " + std::to_string(delayMs) + " ms");
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
                ::freopen("/dev/null", "w", stderr);
                const std::string output = Path(w.output);
                const std::string input = Path("full.csv");
                ::execl(KX470_VIEW_PATH, KX470_VIEW_PATH, w.option, output.c_str(), input.c_str(),
                        static_cast<char*>(nullptr));
                ::_exit(127);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::kill(child, SIGTERM);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            EXPECT_TRUE(finished || (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)) << "status " << status;
            const bool written = fs::exists(Path(w.output));
            EXPECT_TRUE(written || !finished);
            if (written) {
                EXPECT_EQ(fs::file_size(Path(w.output)), wholeSize);
            }
            std::vector<std::string> expected = {"full.csv", "log.csv"};
            if (written) expected.push_back(w.output);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(NamesIn(m_dir), expected);
            fs::remove(Path(w.output));
        }
    }
}

}  // namespace
}  // namespace kx470::test
