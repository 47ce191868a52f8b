// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-view --stats and --range, run as a user would run them without a display: statistics of
// a small file typed out, the JSON, the pictures of a range, the exit codes, and the numbers the
// viewer window's values table shows for the same records.

#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QStringList>
#include <QTableWidget>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "logfile/CsvWriter.h"
#include "tests/support/JsonReader.h"
#include "tests/support/RecordFixtures.h"
#include "tests/support/RunCommand.h"
#include "tests/support/ScratchDir.h"
#include "view/LoadColumns.h"
#include "viewer/Channels.h"
#include "viewer/PlotWidget.h"
#include "viewer/ValuesTable.h"
#include "viewer/ViewerWindow.h"

namespace kx470::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTemperature = 0, kAc1Volts = 2, kAc1Amps = 3, kAc1Rpm = 4, kDc1Volts = 8;

// A record line as the writer puts it: hundredths as "12.340000", rpm and run time whole.
std::string CsvLine(std::int32_t runtime, const std::array<std::int16_t, kChannelCount>& stored) {
    std::string line = std::to_string(runtime);
    for (std::size_t c = 0; c < kChannelCount; ++c) {
        const int v = stored[c];
        char field[32];
        if (kChannels[c].hundredths)
            std::snprintf(field, sizeof field, ",%s%d.%02d0000", v < 0 ? "-" : "", std::abs(v) / 100,
                          std::abs(v) % 100);
        else
            std::snprintf(field, sizeof field, ",%d", v);
        line += field;
    }
    return line + "\r\n";
}

// Six records; the AC 1 and DC 1 volts change (so the window shows those first), every other
// channel is 0 but the ones set here.
void WriteSmallLog(const fs::path& path) {
    const std::int16_t ac1Volts[] = {23000, 23010, 22990, 23000, 23020, 23000};
    const std::int16_t ac1Amps[] = {-5, 3, -7, 0, 2, 9};
    const std::int16_t ac1Rpm[] = {1500, 1490, 1510, 1500, 1480, 1520};
    const std::int16_t dc1Volts[] = {1200, 1230, 1190, 1250, 1210, 1220};
    const std::int16_t temperature[] = {2500, 2510, -5, 2520, 2535, 2540};
    std::ofstream out(path, std::ios::binary);
    out << kCsvHeaderText.data();
    for (std::size_t i = 0; i < 6; ++i) {
        std::array<std::int16_t, kChannelCount> stored{};
        stored[kAc1Volts] = ac1Volts[i];
        stored[kAc1Amps] = ac1Amps[i];
        stored[kAc1Rpm] = ac1Rpm[i];
        stored[kDc1Volts] = dc1Volts[i];
        stored[kTemperature] = temperature[i];
        out << CsvLine(static_cast<std::int32_t>(10 + i), stored);
    }
}

// The program with no display at all, as from a console: its standard output, or its standard
// error with stdout_ false; and the exit code.
CommandResult RunView(const std::string& arguments, bool stdout_ = true) {
    return RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR " +
                      std::string(KX470_VIEW_PATH) + " " + arguments + (stdout_ ? " 2>/dev/null" : " 2>&1 >/dev/null"));
}

class ViewStats : public ::testing::Test {
protected:
    void SetUp() override { WriteSmallLog(Path("small.csv")); }
    std::string Path(const char* name) const { return (m_dir.path() / name).string(); }

    ScratchDir m_dir{"kx470-view-stats"};
};

TEST_F(ViewStats, TextOfARange) {
    const CommandResult r =
        RunView("--stats --range 2:5 --channels temperature,dc1-volts,ac1-rpm " + Path("small.csv"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output,
              "Records 2 to 5 of 6\n"
              "channel      records       min       max        mean\n"
              "ac1 rpm            4  1480 rpm  1510 rpm  1495.0 rpm\n"
              "dc1 volts          4   11.90 V   12.50 V    12.200 V\n"
              "temperature        4  -0.05 \u00b0C  25.35 \u00b0C   18.900 \u00b0C\n");
}

TEST_F(ViewStats, WithoutChannelsThoseTheWindowShowsFirstOverTheWholeFile) {
    const CommandResult r = RunView("--stats " + Path("small.csv"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output,
              "Records 1 to 6 of 6\n"
              "channel    records       min       max       mean\n"
              "ac1 volts        6  229.90 V  230.20 V  230.033 V\n"
              "dc1 volts        6   11.90 V   12.50 V   12.167 V\n");
}

TEST_F(ViewStats, JsonOfARange) {
    const CommandResult r = RunView("--stats --json --range 1:3 --channels ac1-amps,temperature " + Path("small.csv"));
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_FALSE(r.output.empty());
    EXPECT_EQ(r.output.back(), '\n');
    JsonValue doc;
    ASSERT_NO_THROW(doc = ParseJson(r.output)) << r.output;
    EXPECT_EQ(doc.Keys(), (std::vector<std::string>{"first", "last", "records", "channels"}));
    EXPECT_EQ(doc.At("first").numberText, "1");
    EXPECT_EQ(doc.At("last").numberText, "3");
    EXPECT_EQ(doc.At("records").numberText, "3");
    const auto& channels = doc.At("channels").array;
    ASSERT_EQ(channels.size(), 2u);
    const struct {
        const char *channel, *unit, *min, *max, *mean;
    } want[] = {
        {"ac1 amps", "A", "-0.07", "0.03", "-0.030"},
        {"temperature", "\u00b0C", "-0.05", "25.10", "16.683"},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(want[i].channel);
        EXPECT_EQ(channels[i].Keys(), (std::vector<std::string>{"channel", "unit", "records", "min", "max", "mean"}));
        EXPECT_EQ(channels[i].At("channel").string, want[i].channel);
        EXPECT_EQ(channels[i].At("unit").string, want[i].unit);
        EXPECT_EQ(channels[i].At("records").numberText, "3");
        EXPECT_EQ(channels[i].At("min").numberText, want[i].min);
        EXPECT_EQ(channels[i].At("max").numberText, want[i].max);
        EXPECT_EQ(channels[i].At("mean").numberText, want[i].mean);
    }
}

TEST_F(ViewStats, AFileWithoutRecords) {
    std::ofstream(Path("empty.csv"), std::ios::binary) << kCsvHeaderText.data();
    const CommandResult text = RunView("--stats --channels battery " + Path("empty.csv"));
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.output,
              "No records\n"
              "channel  records  min  max  mean\n"
              "battery        0    -    -     -\n");
    const CommandResult json = RunView("--stats --json --channels battery " + Path("empty.csv"));
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(json.output,
              "{\"first\":null,\"last\":null,\"records\":0,\"channels\":[{\"channel\":\"battery\",\"unit\":\"V\","
              "\"records\":0,\"min\":null,\"max\":null,\"mean\":null}]}\n");
}

TEST_F(ViewStats, ExitCodesAndMessages) {
    std::ofstream(Path("bad.csv"), std::ios::binary) << "runtime,temperature\r\n1,2,three\r\n";
    const struct {
        std::string arguments;
        int exitCode;
        std::string message;  // the first line on stderr
    } cases[] = {
        {"--stats --range 6:6 " + Path("small.csv"), 0, ""},
        {"--stats --range 0:3 " + Path("small.csv"), 1, "kx470-view: --range wants FROM:TO"},
        {"--stats --range 3 " + Path("small.csv"), 1, "kx470-view: --range wants FROM:TO"},
        {"--stats --range 5:4 " + Path("small.csv"), 1, "kx470-view: --range wants FROM:TO"},
        {"--render " + Path("x.png") + " --range 1-5 " + Path("small.csv"), 1, "kx470-view: --range wants FROM:TO"},
        {"--range 1:5 " + Path("small.csv"), 1,
         "kx470-view: --range goes with --render, --stats, --report or --export-records"},
        {"--stats " + Path("missing.csv"), 2, "kx470-view: "},
        {"--stats " + Path("bad.csv"), 2, "kx470-view: "},
        {"--stats --range 2:7 " + Path("small.csv"), 2,
         "kx470-view: records 2 to 7 are not all in " + Path("small.csv") + ", which holds 6 records"},
        {"--render " + Path("x.png") + " --range 7:7 " + Path("small.csv"), 2,
         "kx470-view: records 7 to 7 are not all in " + Path("small.csv") + ", which holds 6 records"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CommandResult r = RunView(c.arguments, false);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.output.substr(0, r.output.find('\n')).substr(0, c.message.size()), c.message);
        EXPECT_EQ(r.output.empty(), c.message.empty()) << r.output;
        EXPECT_EQ(r.output.find("Usage: kx470-view") != std::string::npos, c.exitCode == 1) << r.output;
    }
    EXPECT_FALSE(fs::exists(Path("x.png")));

    // Statistics that cannot be written: a full disk.
    const CommandResult full =
        RunCommand(std::string(KX470_VIEW_PATH) + " --stats " + Path("small.csv") + " 2>&1 >/dev/full");
    EXPECT_EQ(full.exitCode, 2);
    EXPECT_EQ(full.output, "kx470-view: cannot write the statistics: No space left on device\n");
}

TEST(ViewRecordsOf, ARangeIsTheRecordsFromOneToTheEnd) {
    const struct {
        std::optional<view::RecordRange> range;
        std::size_t count;
        std::optional<view::RecordSpan> span;  // unset: refused
    } cases[] = {
        {std::nullopt, 0, view::RecordSpan{0, 0}},
        {std::nullopt, 6, view::RecordSpan{0, 6}},
        {view::RecordRange{1, 6}, 6, view::RecordSpan{0, 6}},
        {view::RecordRange{2, 5}, 6, view::RecordSpan{1, 5}},
        {view::RecordRange{6, 6}, 6, view::RecordSpan{5, 6}},
        {view::RecordRange{6, 7}, 6, std::nullopt},
        {view::RecordRange{1, 1}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto span = view::RecordsOf(c.range, c.count, "f.csv");
        if (c.span) {
            ASSERT_TRUE(std::holds_alternative<view::RecordSpan>(span)) << std::get<std::string>(span);
            EXPECT_EQ(std::get<view::RecordSpan>(span), *c.span);
        } else {
            EXPECT_TRUE(std::holds_alternative<std::string>(span));
        }
    }
}

// The picture of records 101 to 300 is that of a file holding just those records: not the
// whole file's, nor one record to either side. Above the x axis's labels, that is: those number
// the records as the file does (below).
TEST(ViewRange, APictureOfARangeIsThatOfItsRecordsAlone) {
    ScratchDir dir("kx470-view-range");
    const auto path = [&](const char* name) { return (dir.path() / name).string(); };
    const auto records = VariedRecords(700);
    WriteCsvFile(path("log.csv"), records);
    WriteCsvFile(path("part.csv"), std::vector<LogRecord>(records.begin() + 100, records.begin() + 300));
    WriteCsvFile(path("early.csv"), std::vector<LogRecord>(records.begin() + 99, records.begin() + 299));
    const auto picture = [&](const std::string& arguments, const char* name) {
        const CommandResult r = RunView("--render " + path(name) + " --size 640x360 " + arguments, false);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return QImage(QString::fromStdString(path(name))).copy(0, 0, 640, 300);
    };
    const QImage range = picture("--range 101:300 " + path("log.csv"), "range.png");
    ASSERT_EQ(range.size(), QSize(640, 300));
    EXPECT_EQ(range, picture(path("part.csv"), "part.png"));
    EXPECT_NE(range, picture(path("log.csv"), "full.png"));
    EXPECT_NE(range, picture(path("early.csv"), "early.png"));
    EXPECT_NE(range, picture("--range 102:301 " + path("log.csv"), "late.png"));
}

// The record axis of --range FROM:TO runs from FROM to TO, as the readout numbers records: the
// labels of an SVG picture, its text.
TEST(ViewRange, TheRecordAxisOfARangeRunsFromFromToTo) {
    ScratchDir dir("kx470-view-axis");
    const auto path = [&](const char* name) { return (dir.path() / name).string(); };
    WriteCsvFile(path("log.csv"), VariedRecords(700));
    const auto labels = [&](const std::string& range) {
        const CommandResult r = RunView(
            "--render " + path("axis.svg") + " --size 900x300 --channels dc1-volts " + range + " " + path("log.csv"),
            false);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        std::ifstream in(path("axis.svg"));
        std::stringstream svg;
        svg << in.rdbuf();
        // The x axis's labels are the whole numbers on the row below the pane.
        std::map<double, std::vector<int>> rows;
        static const std::regex text(R"re(<text[^>]*\by="([0-9.]+)"[^>]*>\s*(-?[0-9]+)\s*</text>)re");
        const std::string s = svg.str();
        for (std::sregex_iterator it(s.begin(), s.end(), text), end; it != end; ++it)
            rows[std::stod((*it)[1])].push_back(std::stoi((*it)[2]));
        return rows.empty() ? std::vector<int>() : rows.rbegin()->second;
    };
    for (const auto& [range, from, to] :
         {std::tuple<std::string, int, int>{"--range 300:700", 300, 700}, {"--range 1:50", 1, 50}, {"", 1, 700}}) {
        SCOPED_TRACE(range);
        const std::vector<int> shown = labels(range);
        ASSERT_GE(shown.size(), 3u);
        EXPECT_GE(*std::min_element(shown.begin(), shown.end()), from);
        EXPECT_LE(*std::max_element(shown.begin(), shown.end()), to);
        EXPECT_LT(*std::min_element(shown.begin(), shown.end()), from + (to - from) / 3) << "labels from the start";
    }
}

// The cells of a text table whose columns are at least two spaces apart.
QStringList Cells(const QString& line) { return line.trimmed().split(QRegularExpression(QStringLiteral(" {2,}"))); }

// --stats prints what the window's values table shows for the same records and channels.
TEST(ViewStatsAndWindow, TheSameTextsAsTheValuesTable) {
    ScratchDir dir("kx470-view-table");
    const std::string log = (dir.path() / "log.csv").string();
    WriteCsvFile(log, VariedRecords(700));
    auto loaded = view::LoadColumns(log);
    ASSERT_TRUE(std::holds_alternative<LogColumns>(loaded));

    viewer::ViewerWindow window;
    window.resize(1200, 800);
    window.ShowColumns(std::move(std::get<LogColumns>(loaded)), QStringLiteral("log.csv"));
    window.SetShown(render::ChannelSet().set());
    render::PlotView v = window.Plot()->View();
    v.axis = plot::XAxis::Record;
    v.x0 = 100;
    v.x1 = 300;
    window.Plot()->SetView(v);
    ASSERT_EQ(viewer::RecordsInView(*window.Columns(), window.Plot()->View()),
              (std::pair<std::size_t, std::size_t>{100, 300}));

    const CommandResult r = RunView("--stats --range 101:300 --channels " +
                                    std::string("2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,"
                                                "27,28,29 ") +
                                    log);
    ASSERT_EQ(r.exitCode, 0);
    QStringList lines = QString::fromStdString(r.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2 + static_cast<qsizetype>(kChannelCount)) << r.output;
    EXPECT_EQ(lines[0].toStdString(), "Records 101 to 300 of 700");

    const QTableWidget* table = window.findChild<QTableWidget*>(QStringLiteral("values"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), static_cast<int>(kChannelCount));
    for (int row = 0; row < table->rowCount(); ++row) {
        const QStringList cells = Cells(lines[row + 2]);
        const QString name = table->verticalHeaderItem(row)->text();
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(cells.size(), 5) << lines[row + 2].toStdString();
        EXPECT_EQ(cells[0], name);
        EXPECT_EQ(cells[1], QStringLiteral("200"));
        EXPECT_EQ(cells[2], table->item(row, viewer::ValuesTable::ColumnOf(viewer::ValueColumn::MinInView))->text());
        EXPECT_EQ(cells[3], table->item(row, viewer::ValuesTable::ColumnOf(viewer::ValueColumn::MaxInView))->text());
        EXPECT_EQ(cells[4], table->item(row, viewer::ValuesTable::ColumnOf(viewer::ValueColumn::MeanInView))->text());
    }
}

}  // namespace
}  // namespace kx470::test
