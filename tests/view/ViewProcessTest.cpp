// SPDX-License-Identifier: GPL-3.0-or-later
// The kx470-view program itself, started with no display at all: pictures of the asked size,
// SVG that parses, and its exit codes.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QImage>
#include <QSvgRenderer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "logfile/CsvWriter.h"
#include "tests/support/RecordFixtures.h"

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

}  // namespace
}  // namespace kx470::test
