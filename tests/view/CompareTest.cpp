// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-view --stats and --render of several files, run as a user runs them: the statistics of
// the records aligned with the reference's range, side by side in JSON, and a picture in which
// every file's line is drawn in its file's lightness.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "logfile/CsvWriter.h"
#include "render/ChannelStyle.h"
#include "render/Overlay.h"
#include "render/Theme.h"
#include "tests/support/RunCommand.h"
#include "tests/support/ScratchDir.h"

namespace kx470::test {
namespace {

// A log file whose dc1 volts take these values (in volts), a record every 10 counts from
// runtime0; every other channel 0.
void WriteLog(const std::string& path, int runtime0, const std::vector<double>& dc1) {
    std::ofstream out(path, std::ios::binary);
    out << kCsvHeader;
    for (std::size_t i = 0; i < dc1.size(); ++i) {
        out << runtime0 + 10 * static_cast<int>(i);
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            char value[32];
            std::snprintf(value, sizeof value, kChannels[c].hundredths ? "%.6f" : "%.0f", c == 8 ? dc1[i] : 0.0);
            out << ',' << value;
        }
        out << "\r\n";
    }
}

CommandResult View(const std::string& arguments) {
    return RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + std::string(KX470_VIEW_PATH) + " " +
                      arguments + " 2>&1");
}

TEST(CompareFiles, StatsOfTwoFilesInJsonTakeTheRecordsAlignedWithTheReferencesRange) {
    const ScratchDir dir("kx470-compare");
    const std::string ref = dir.path().string() + "/ref.csv";
    const std::string other = dir.path().string() + "/other.csv";
    WriteLog(ref, 100, {12.00, 12.10, 12.20, 12.30});
    WriteLog(other, 500, {11.00, 11.50, 13.00, 13.25, 13.75, 14.00});
    // By their last records: the reference's records 2 and 3 meet the other's 4 and 5.
    const CommandResult r = View("--stats --json --channels dc1-volts --align last --range 2:3 " + ref + " " + other);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(
        r.output,
        R"([{"file":")" + ref +
            R"(","reference":true,"offset_records":0,"first":2,"last":3,"records":2,"duration_s":10,)"
            R"("time_breaks":0,"time_base_s":1,"first_time":null,"last_time":null,"channels":[{"channel":"dc1 volts",)"
            R"("unit":"V","input_name":null,"records":2,"min":12.10,"max":12.20,"mean":12.150}],"marks":[]},{"file":")" +
            other +
            R"(","reference":false,"offset_records":-2,"first":4,"last":5,"records":2,"duration_s":10,)"
            R"("time_breaks":0,"time_base_s":1,"first_time":null,"last_time":null,"channels":[{"channel":"dc1 volts",)"
            R"("unit":"V","input_name":null,"records":2,"min":13.25,"max":13.75,"mean":13.500}],"marks":[]}])"
            "\n");
    // Text: both files side by side, numbered.
    const CommandResult text = View("--stats --channels dc1-volts " + ref + " " + other);
    EXPECT_EQ(text.exitCode, 0) << text.output;
    EXPECT_NE(text.output.find("File 1 (reference): " + ref + ": Records 1 to 4 of 4"), std::string::npos)
        << text.output;
    EXPECT_NE(text.output.find("File 2: " + other + ": Records 1 to 6 of 6"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("dc1 volts          4  12.00 V  12.30 V  12.150 V          6  11.00 V  14.00 V"),
              std::string::npos)
        << text.output;
    // What cannot be aligned, and a choice of records that does not fit the files.
    EXPECT_EQ(View("--stats --align record:2,7 " + ref + " " + other).exitCode, 2);
    EXPECT_EQ(View("--stats --align record:2 " + ref + " " + other).exitCode, 1);
    EXPECT_EQ(View("--stats --align runtime " + ref + " " + other).exitCode, 2);  // 100..130 and 500..550
}

// Pixels of exactly this colour in the picture.
int Count(const QImage& image, QColor color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == color ? 1 : 0;
    }
    return n;
}

TEST(CompareFiles, ARenderOfTwoFilesDrawsBothTheReferenceOnTop) {
    const ScratchDir dir("kx470-compare");
    const std::string ref = dir.path().string() + "/ref.csv";
    const std::string other = dir.path().string() + "/other.csv";
    WriteLog(ref, 100, std::vector<double>(40, 12.0));
    WriteLog(other, 100, std::vector<double>(40, 14.0));
    const QColor own = render::ChannelColor(8);
    const QColor lighter = render::Blend(own, render::ColorsFor(render::Theme::Light).background, render::FileShare(1));
    const std::string png = dir.path().string() + "/two.png";
    const CommandResult r = View("--render " + png + " --size 600x300 --channels dc1-volts " + ref + " " + other);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const QImage two(QString::fromStdString(png));
    // Each file's flat line runs across the plot area, a few hundred pixels.
    EXPECT_GT(Count(two, own), 300);
    EXPECT_GT(Count(two, lighter), 300);

    // Alone, the reference has no pixel of the lighter look.
    const std::string one = dir.path().string() + "/one.png";
    ASSERT_EQ(View("--render " + one + " --size 600x300 --channels dc1-volts " + ref).exitCode, 0);
    EXPECT_EQ(Count(QImage(QString::fromStdString(one)), lighter), 0);

    // Over each other, the reference's line hides the other's wherever they meet.
    WriteLog(other, 100, std::vector<double>(40, 12.0));
    ASSERT_EQ(View("--render " + png + " --size 600x300 --channels dc1-volts " + ref + " " + other).exitCode, 0);
    EXPECT_LT(Count(QImage(QString::fromStdString(png)), lighter), 40);  // the file key's swatch aside
}

// A profile's limits with several files: each file checked over its own records in the text,
// and the reference's limits drawn in the picture, its records outside shaded.
TEST(CompareFiles, TheProfilesLimitsHoldForEveryFile) {
    const ScratchDir dir("kx470-compare");
    const std::string ref = dir.path().string() + "/ref.csv";
    const std::string other = dir.path().string() + "/other.csv";
    const std::string profile = dir.path().string() + "/p.json";
    WriteLog(ref, 100, std::vector<double>(40, 12.0));
    WriteLog(other, 100, std::vector<double>(40, 14.0));
    std::ofstream(profile) << R"({"limits": {"dc1-volts": {"max": 13.0}}})";
    const CommandResult text = View("--stats --channels dc1-volts --profile " + profile + " " + ref + " " + other);
    ASSERT_EQ(text.exitCode, 0) << text.output;
    EXPECT_NE(text.output.find("File 1: Limits: pass\n"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("File 2: Limits: FAIL"), std::string::npos) << text.output;

    const auto shaded = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xffffffu) == 0xffffdcu;
        }
        return n;
    };
    const std::string png = dir.path().string() + "/two.png";
    // The reference outside: its records shaded; inside: none, whatever the other file does.
    ASSERT_EQ(
        View("--render " + png + " --size 600x300 --channels dc1-volts --profile " + profile + " " + other + " " + ref)
            .exitCode,
        0);
    EXPECT_GT(shaded(QImage(QString::fromStdString(png))), 1000);
    ASSERT_EQ(
        View("--render " + png + " --size 600x300 --channels dc1-volts --profile " + profile + " " + ref + " " + other)
            .exitCode,
        0);
    EXPECT_EQ(shaded(QImage(QString::fromStdString(png))), 0);
}

}  // namespace
}  // namespace kx470::test
