// SPDX-License-Identifier: GPL-3.0-or-later
// The one-page report: a PDF of one page on the asked paper whose text, read back with
// pdftotext, holds the file's name, the range and the table as the window's values table
// writes it, the statistics of A..B with cursor B, else of the view, each column headed so; and the page drawn on an
// image stays inside the rectangle it is given.

#include <gtest/gtest.h>

#include <QImage>
#include <QPageSize>
#include <QPainter>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "logfile/LogColumns.h"
#include "plot/DecimationCache.h"
#include "sim/VirtualLogger.h"
#include "tests/support/CsvExpectations.h"
#include "tests/support/PdfTable.h"
#include "tests/support/RecordColumns.h"
#include "tests/support/RunCommand.h"
#include "tests/support/ScratchDir.h"
#include "viewer/Channels.h"
#include "viewer/PaperSize.h"
#include "viewer/Report.h"
#include "viewer/ReportPdf.h"

namespace kx470::viewer {
namespace {

// The lines pdftotext reads from a PDF, each once; the table's cells come out a line each.
std::set<std::string> TextLines(const std::string& pdf) {
    // The closing "-" makes pdftotext write to standard output, which comes back in r.output. The
    // single quotes keep a path with spaces one argument.
    const test::CommandResult r = test::RunCommand("pdftotext -enc UTF-8 '" + pdf + "' -");
    EXPECT_EQ(r.exitCode, 0);
    // Being a set, it answers whether a line exists and forgets how often and in what order.
    // Lookups match a whole line, so a cell found here stands on a line of its own.
    std::set<std::string> lines;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

// The PDF's text as one line: a long line of the page wraps where the paper ends.
std::string JoinedText(const std::string& pdf) {
    const test::CommandResult r = test::RunCommand("pdftotext -enc UTF-8 '" + pdf + "' -");
    std::string text = r.output;
    // A phrase broken at a line end becomes whole again: "of 400,\nrun time" reads "of 400, run
    // time".
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Returns the value pdfinfo prints after "field:". An absent field gives a text such as "(no
// Pages)", which equals no expected value and shows up in the failure message.
std::string PdfInfo(const std::string& pdf, const std::string& field) {
    const test::CommandResult r = test::RunCommand("pdfinfo '" + pdf + "'");
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        // The colon belongs to the match, so that a field's name does not match a longer one that
        // begins with it.
        if (line.rfind(field + ":", 0) == 0) {
            // The search starts behind the colon and skips the padding: in "Pages:    1" it starts
            // at 6 and yields "1". A field with nothing but spaces after it gives an empty string.
            const std::size_t value = line.find_first_not_of(' ', field.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    }
    return "(no " + field + ")";
}

class Report : public ::testing::Test {
protected:
    Report() : m_columns(test::ColumnsOf(VirtualLogger::GenerateRecords(400))), m_cache(m_columns) {}

    // The range is half-open and counts from 0: last is one past the final record. The content
    // points at the fixture's columns and cache, so it must not outlive the fixture. The cursors
    // are left for the test to set.
    ReportContent Content(std::size_t first, std::size_t last, render::ChannelSet shown) const {
        ReportContent c;
        c.title = QStringLiteral("bench run.csv");
        c.columns = &m_columns;
        c.cache = &m_cache;
        c.first = first;
        c.last = last;
        c.view = RangeView(m_columns, first, last, plot::XAxis::RunTime, shown);
        return c;
    }
    std::string Write(const ReportContent& content, const QPageSize& size, const char* name) const {
        const std::string path = (m_dir.path() / name).string();
        const QByteArray pdf = ReportPdf(content, size);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path goes to the tools that read it. Binary mode keeps the PDF's bytes as
        // they are.
        std::ofstream(path, std::ios::binary).write(pdf.constData(), pdf.size());
        return path;
    }

    // The order of these two members matters: the cache is constructed from the columns, and
    // members are initialised in the order they are declared.
    LogColumns m_columns;
    plot::DecimationCache m_cache;
    test::ScratchDir m_dir{"kx470-report"};
};

// Each case writes a PDF and reads it back three ways: as separate lines, as one joined line, and
// as table rows. The expected cells come from the viewer's own formatting functions, so the test
// checks which values the page shows and in what order, rather than how a number is written.
TEST_F(Report, ThePdfIsOnePageWhoseTextHoldsTheRangeAndTheTableAsTheWindowWritesIt) {
    struct Case {
        const char* name;
        std::size_t first, last;
        render::ChannelSet shown;
        // B is given only together with A: the code below reads *c.a wherever b is set.
        std::optional<std::size_t> a, b;
        QPageSize::PageSizeId paper;
        const char* pdfinfoSize;
    };
    const render::ChannelSet all = render::ChannelSet().set();
    // The third case has one record in view, 37, with B at 305 outside it, so its statistics must
    // reach beyond the view. The fourth has B before A, so the range must be put in order first.
    const Case cases[] = {
        {"default channels, no cursors", 0, 400, DefaultChannels(m_columns), {}, {}, QPageSize::A4, "(A4)"},
        {"all channels, cursor A", 120, 310, all, 150, {}, QPageSize::Letter, "(letter)"},
        {"some channels, both cursors", 37, 38, render::ChannelSet().set(0).set(4).set(27), 37, 305, QPageSize::A4,
         "(A4)"},
        {"DC volts, B before A, both in view", 0, 400, DefaultChannels(m_columns), 290, 40, QPageSize::A4, "(A4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportContent content = Content(c.first, c.last, c.shown);
        content.cursorA = c.a;
        content.cursorB = c.b;
        const std::string pdf = Write(content, QPageSize(c.paper), "report.pdf");
        EXPECT_EQ(PdfInfo(pdf, "Pages"), "1");
        EXPECT_NE(PdfInfo(pdf, "Page size").find(c.pdfinfoSize), std::string::npos) << PdfInfo(pdf, "Page size");

        const std::set<std::string> text = TextLines(pdf);
        const auto holds = [&](const QString& expected) {
            EXPECT_TRUE(text.count(expected.toStdString())) << '"' << expected.toStdString() << "\" not in the PDF";
        };
        holds(QStringLiteral("bench run.csv"));
        // The records, their run times and their span in the time base in force.
        const std::int64_t counts = std::int64_t{m_columns.runtime[c.last - 1]} - m_columns.runtime[c.first];
        const std::string joined = JoinedText(pdf);
        const auto holdsJoined = [&](const QString& expected) {
            EXPECT_NE(joined.find(expected.toStdString()), std::string::npos)
                << '"' << expected.toStdString() << "\" not in " << joined.substr(0, 400);
        };
        // Records are shown counting from 1: the range 120 to 310 reads "Records 121 to 310",
        // since the exclusive end is already the last record's number. The marker %5 stands twice
        // and one arg fills both.
        holdsJoined(QStringLiteral("Records %1 to %2 of 400, run time %3 to %4, run time %5 (%5 s, %6); 1 count = 1 s "
                                   "(the default)")
                        .arg(c.first + 1)
                        .arg(c.last)
                        .arg(m_columns.runtime[c.first])
                        .arg(m_columns.runtime[c.last - 1])
                        .arg(counts)
                        .arg(QString::fromStdString(measure::SpanClockText(counts, measure::TimeBase()))));
        // The table as a reader sees it: a row per shown channel; with cursor B the statistics of
        // A..B, else of the records in view, each headed so.
        const auto rows = test::PdfTableRows(pdf, 1);
        // The heading is built under the same conditions and in the same order as the rows below;
        // a new column has to be added to both.
        std::vector<std::string> heading{"Channel"};
        if (c.a) heading.push_back("At A");
        if (c.b) heading.insert(heading.end(), {"At B", "B\u2212A"});  // pdftotext drops the spaces by a minus
        const char* of = c.b ? "A..B" : "in view";
        for (const char* what : {"Min ", "Max ", "Mean "}) heading.push_back(what + std::string(of));
        // The Ah/Wh column is expected as soon as one shown channel has an integral. A channel
        // without one then has a row one cell shorter than the heading.
        bool integrals = false;
        for (std::size_t ch = 0; ch < measure::kAllChannelCount; ++ch)
            integrals |= c.shown.test(ch) && measure::HasIntegral(ch);
        if (integrals) heading.push_back("Ah/Wh " + std::string(of));
        // Both cursors' records count, hence the + 1 on the half-open end: A at 290 and B at 40
        // integrate records 40 up to but not including 291.
        const measure::RangeIntegrals integral =
            measure::Integrate(m_columns, c.b ? std::min(*c.a, *c.b) : c.first, c.b ? std::max(*c.a, *c.b) + 1 : c.last,
                               measure::TimeBase());
        // Stops here because at() on a missing key would throw.
        ASSERT_TRUE(rows.count("Channel")) << "no table heading";
        EXPECT_EQ(rows.at("Channel"), heading);
        const std::size_t first = c.b ? std::min(*c.a, *c.b) : c.first;
        const std::size_t last = c.b ? std::max(*c.a, *c.b) + 1 : c.last;
        for (std::size_t ch = 0; ch < measure::kAllChannelCount; ++ch) {
            if (!c.shown.test(ch)) continue;
            const auto at = [&](std::size_t record) { return measure::ValueAt(m_columns, ch, record); };
            const ChannelStats s = StatsOf(m_columns, ch, first, last);
            std::vector<std::string> row{ChannelName(ch).toStdString()};
            if (c.a) row.push_back(FormatValue(ch, at(*c.a)).toStdString());
            if (c.b) {
                row.push_back(FormatValue(ch, at(*c.b)).toStdString());
                // The difference is signed, B less A, whichever cursor comes first.
                row.push_back(FormatDifference(ch, at(*c.b) - at(*c.a)).toStdString());
            }
            for (const QString& v : {FormatValue(ch, s.min), FormatValue(ch, s.max), FormatMeanWithUnit(ch, s)})
                row.push_back(v.toStdString());
            if (const std::optional<double> v = integral.Of(ch)) row.push_back(FormatIntegral(ch, *v).toStdString());
            const auto found = rows.find(row.front());
            ASSERT_NE(found, rows.end()) << row.front();
            EXPECT_EQ(found->second, row);
        }
        // Every shown channel was found above, so a higher count means that a channel not shown
        // was drawn.
        int channelsInText = 0;
        for (std::size_t ch = 0; ch < measure::kAllChannelCount; ++ch)
            channelsInText += text.count(std::string(measure::ChannelOf(ch).name)) > 0;
        EXPECT_EQ(static_cast<std::size_t>(channelsInText), c.shown.count()) << "a channel not shown is in the table";
        if (c.a) holds(QStringLiteral("A: record %1, run time %2").arg(*c.a + 1).arg(m_columns.runtime[*c.a]));
        if (c.b) holds(QStringLiteral("B: record %1, run time %2").arg(*c.b + 1).arg(m_columns.runtime[*c.b]));
    }
}

// A printer's page has margins: the page is drawn inside the rectangle it is given, at the
// device's resolution, with the widest table (all channels, both cursors) on the smaller paper.
TEST_F(Report, ThePageStaysInsideItsRectangleAtAnyResolution) {
    ReportContent content = Content(10, 390, render::ChannelSet().set());
    content.cursorA = 100;
    content.cursorB = 300;
    // The marker colour: after drawing, a pixel outside the page that no longer has it was painted
    // over.
    const QColor outside(0xff, 0x00, 0xff);
    for (const int dpi : {96, 150}) {
        for (const QPageSize::PageSizeId paper : {QPageSize::A4, QPageSize::Letter}) {
            SCOPED_TRACE(dpi);
            SCOPED_TRACE(QPageSize::name(paper).toStdString());
            const QSize sheet = QPageSize(paper).sizePixels(dpi);
            QImage image(sheet, QImage::Format_RGB32);
            // Fonts in points scale with the device's resolution, so the image must carry it. The
            // 0.5 rounds to the nearest whole number: 96 dpi gives 3780 dots per metre.
            image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
            image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
            image.fill(outside);
            // Half an inch on each side: 48 pixels at 96 dpi, 75 at 150.
            const int margin = dpi / 2;
            const QRect page = QRect(QPoint(0, 0), sheet).adjusted(margin, margin, -margin, -margin);
            {
                // The painter lives in its own block so that it has ended before the pixels are
                // read.
                QPainter painter(&image);
                DrawReport(painter, page, content);
            }
            int strayPixels = 0, inkInside = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    if (!page.contains(x, y) && p != outside.rgb()) ++strayPixels;
                    // A page left all white gives 0 here. One never painted would keep the marker
                    // colour and fail the check of its corner below.
                    if (page.contains(x, y) && p != QColor(Qt::white).rgb()) ++inkInside;
                }
            }
            EXPECT_EQ(strayPixels, 0);
            EXPECT_GT(inkInside, 0);
            EXPECT_EQ(image.pixel(page.topLeft()), QColor(Qt::white).rgb()) << "the page is white whatever the theme";
        }
    }
}

// Letter and Legal are recognised from whole millimetres, though their exact sizes are in inches.
// A width or height that is zero or negative gives A4.
TEST(ReportPaper, MillimetresGiveTheStandardSizes) {
    const struct {
        int width, height;
        QPageSize::PageSizeId id;
    } cases[] = {
        {210, 297, QPageSize::A4}, {216, 279, QPageSize::Letter}, {216, 356, QPageSize::Legal},
        {0, 0, QPageSize::A4},     {-1, 297, QPageSize::A4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PageSizeOfMillimetres(c.width, c.height).id(), c.id) << c.width << " x " << c.height;
    }
}

}  // namespace
}  // namespace kx470::viewer
