// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/Compare.h"

#include <QPainter>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "measure/JsonWriter.h"
#include "render/PictureFile.h"
#include "render/PlotPainter.h"
#include "view/Stats.h"
#include "viewer/Channels.h"

namespace kx470::view {

namespace {

// Compares several logs by laying them on the first one's record axis, then prints their
// statistics or draws them together. LoadCompared builds the shared state, a heap object per file
// plus a parallel list of offsets, so index k means the same file in both and 0 is the reference.
// For statistics, ComparedSpans turns the range into a span per file, again by index, and the text
// or JSON builder formats them. Drawing skips the spans: it cuts the reference's columns and
// shifts the others' offsets instead. Both handlers return at the first failure, with a message on
// stderr.
QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The first line of a file's --stats text: its records and run time.
QString RecordsLine(const ComparedFile& file, RecordSpan span) {
    // With no newline in the text, find gives npos and substr returns the whole of it.
    const std::string text = StatsText(file.columns, span, {}, file.facts.facts);
    return Utf8(text.substr(0, text.find('\n')));
}

}  // namespace

// Works in two passes: the first reads each file and its facts, stopping at the first that fails;
// the second hands them all to AlignFiles, which needs every file at once. An unreadable file or a
// failed alignment gives exit code 2, while a facts error keeps its own code.
std::variant<Compared, FactsError> LoadCompared(const std::vector<std::string>& paths, const MeasureOptions& measure,
                                                const plot::AlignOption& align) {
    Compared out;
    std::vector<plot::AlignFile> aligned;
    for (const std::string& path : paths) {
        auto loaded = LoadColumns(path);
        if (const auto* message = std::get_if<std::string>(&loaded)) return FactsError{2, *message};
        auto file = std::make_unique<ComparedFile>();
        file->path = path;
        // The columns must be in their final place before FactsFor runs, because the clock it
        // builds refers to them. Moving them afterwards would leave that clock pointing at the old
        // object.
        file->columns = std::move(std::get<LogColumns>(loaded));
        auto facts = FactsFor(measure, file->columns, path);
        if (const auto* error = std::get_if<FactsError>(&facts)) return *error;
        file->facts = std::move(std::get<HeadlessFacts>(facts));
        // Only the pointer moves here, so the columns' address survives growth of the vector and
        // the return of the result.
        out.files.push_back(std::move(file));
    }
    for (const auto& file : out.files) {
        const auto& clock = file->facts.facts.clock;
        // These entries borrow the columns and the clock from out.files; a null clock tells the
        // aligner that the file has none.
        aligned.push_back({&file->columns, clock ? &*clock : nullptr, file->path});
    }
    plot::Alignment a = plot::AlignFiles(aligned, align);
    if (!a.error.empty()) return FactsError{2, "--align: " + a.error};
    out.offsets = std::move(a.offsets);
    return out;
}

// Only the reference's range is checked against its file and can give a message. For the others, a
// range that misses the file becomes an empty span, which the callers must accept. There must be
// at least one file.
std::variant<std::vector<RecordSpan>, std::string> ComparedSpans(const Compared& compared,
                                                                 const std::optional<RecordRange>& range) {
    std::vector<RecordSpan> spans;
    const ComparedFile& reference = *compared.files.front();
    auto first = RecordsOf(range, reference.columns.size(), reference.path);
    if (const auto* message = std::get_if<std::string>(&first)) return *message;
    spans.push_back(std::get<RecordSpan>(first));
    for (std::size_t k = 1; k < compared.files.size(); ++k) {
        const double n = static_cast<double>(compared.files[k]->columns.size());
        if (!range) {
            spans.push_back({0, static_cast<std::size_t>(n)});
            continue;
        }
        // The reference's record i meets the file's i - offset.
        const double offset = compared.offsets[k].records;
        // Clamping comes before the cast to size_t, since a negative double has no valid unsigned
        // value. With offset 15 and reference records [10, 20), the bounds -5 and 5 become 0 and
        // 5.
        const double from = std::clamp(static_cast<double>(spans.front().first) - offset, 0.0, n);
        const double to = std::clamp(static_cast<double>(spans.front().last) - offset, 0.0, n);
        // Both ends round up because the span is half open: record j belongs when first <= j +
        // offset < last. With offset 2.5 and [10, 20), the bounds 7.5 and 17.5 become [8, 18),
        // whose records lie at 10.5 to 19.5.
        spans.push_back({static_cast<std::size_t>(std::ceil(from)), static_cast<std::size_t>(std::ceil(to))});
    }
    return spans;
}

// Collects every cell as a string first, since the column widths are known only when all rows
// exist, then pads and joins them. spans must hold one entry per file, in the files' order.
std::string ComparedStatsText(const Compared& compared, const std::vector<RecordSpan>& spans,
                              const render::ChannelSet& channels) {
    QString out;
    for (std::size_t k = 0; k < compared.files.size(); ++k) {
        const ComparedFile& file = *compared.files[k];
        // The path and the records line go in through one two-argument arg call, which substitutes
        // both in a single pass, so a "%4" within a file name stays as it is.
        out += QStringLiteral("File %1%2: %3: %4\n")
                   .arg(k + 1)
                   .arg(k == 0 ? QStringLiteral(" (reference)") : QString())
                   .arg(Utf8(file.path), RecordsLine(file, spans[k]));
    }
    QStringList header{QStringLiteral("channel")};
    for (std::size_t k = 0; k < compared.files.size(); ++k) {
        // Each file adds four columns after the channel name, so two files make nine. Every row
        // below must have the same count, as the widths are sized from this header.
        for (const char* name : {"records", "min", "max", "mean"})
            header << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(k + 1);
    }
    std::vector<QStringList> rows{header};
    // The reference's input names label the rows for all the files.
    const viewer::FileFacts& names = compared.files.front()->facts.facts;
    for (const std::size_t c : viewer::InGroupOrder(channels)) {
        QStringList row{viewer::ChannelLabel(c, names.names)};
        for (std::size_t k = 0; k < compared.files.size(); ++k) {
            const RecordSpan s = spans[k];
            row << QString::number(s.last - s.first);
            if (s.first >= s.last) {
                // Three dashes stand for min, max and mean, keeping the row's length equal to the
                // header's; StatsOf is not called on an empty span.
                row << QStringLiteral("-") << QStringLiteral("-") << QStringLiteral("-");
                continue;
            }
            const viewer::ChannelStats st = viewer::StatsOf(compared.files[k]->columns, c, s.first, s.last);
            row << viewer::FormatValue(c, st.min) << viewer::FormatValue(c, st.max)
                << viewer::FormatMeanWithUnit(c, st);
        }
        rows.push_back(row);
    }
    std::vector<qsizetype> width(header.size(), 0);
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i)
            width[static_cast<std::size_t>(i)] = std::max(width[static_cast<std::size_t>(i)], row[i].size());
    }
    for (const QStringList& row : rows) {
        QStringList cells{row[0].leftJustified(width[0])};
        for (qsizetype i = 1; i < row.size(); ++i) cells << row[i].rightJustified(width[static_cast<std::size_t>(i)]);
        out += cells.join(QStringLiteral("  ")) + QLatin1Char('\n');
    }
    std::string text = out.toStdString();
    // Each file's own check of the profile's limits over its records.
    for (std::size_t k = 0; k < compared.files.size(); ++k) {
        const std::string limits = LimitsText(compared.files[k]->columns, spans[k], compared.files[k]->facts.facts);
        if (!limits.empty()) text += "File " + std::to_string(k + 1) + ": " + limits;
    }
    return text;
}

// Splices the file's own members into the object StatsJson returns, rather than building the
// statistics a second time.
std::string ComparedStatsJson(const Compared& compared, const std::vector<RecordSpan>& spans,
                              const render::ChannelSet& channels) {
    std::string out = "[";
    for (std::size_t k = 0; k < compared.files.size(); ++k) {
        const ComparedFile& file = *compared.files[k];
        std::string one = StatsJson(file.columns, spans[k], channels, file.facts.facts);
        // StatsJson's object, with the file's members first.
        while (!one.empty() && one.back() == '\n') one.pop_back();
        char offset[32];
        std::snprintf(offset, sizeof offset, "%.0f", compared.offsets[k].records);
        if (k > 0) out += ',';
        // substr(1) drops the opening brace of StatsJson's object, so {"a":1} ends up as
        // {"file":...,"offset_records":0,"a":1}. This relies on that text starting with the brace
        // and holding at least one member, otherwise the comma before it would dangle.
        out += "{\"file\":" + measure::JsonString(file.path) + ",\"reference\":" + (k == 0 ? "true" : "false") +
               ",\"offset_records\":" + offset + "," + one.substr(1);
    }
    return out + "]\n";
}

int PrintComparedStats(const StatsRequest& request) {
    // The input goes first because index 0 is the reference everywhere below.
    std::vector<std::string> paths{request.input};
    paths.insert(paths.end(), request.others.begin(), request.others.end());
    auto loaded = LoadCompared(paths, request.measure, request.align);
    if (const auto* error = std::get_if<FactsError>(&loaded)) {
        std::fprintf(stderr, "kx470-view: %s\n", error->message.c_str());
        return error->exitCode;
    }
    const Compared& compared = std::get<Compared>(loaded);
    for (const auto& file : compared.files) {
        if (!file->facts.warning.empty()) std::fprintf(stderr, "kx470-view: %s\n", file->facts.warning.c_str());
    }
    auto spans = ComparedSpans(compared, request.range);
    if (const auto* message = std::get_if<std::string>(&spans)) {
        std::fprintf(stderr, "kx470-view: %s\n", message->c_str());
        return 2;
    }
    // Without a choice of channels, the reference's defaults apply to every file, so the columns
    // side by side show the same channels.
    const render::ChannelSet channels =
        request.channels.value_or(viewer::DefaultChannels(compared.files.front()->columns));
    const auto& s = std::get<std::vector<RecordSpan>>(spans);
    const std::string text =
        request.json ? ComparedStatsJson(compared, s, channels) : ComparedStatsText(compared, s, channels);
    // stdout is buffered, so a full disk may show up only at the flush; checking both keeps a lost
    // result from returning 0.
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kx470-view: cannot write the statistics: %s\n", std::strerror(errno));
        return 2;
    }
    return 0;
}

// Draws the reference as the main plot and every other file as an overlay. The axis and clock are
// settled first, then the range is cut, and only then is the view fitted, because it is fitted to
// the cut columns.
int RenderCompared(const RenderRequest& request) {
    std::vector<std::string> paths{request.input};
    paths.insert(paths.end(), request.others.begin(), request.others.end());
    auto loaded = LoadCompared(paths, request.measure, request.align);
    if (const auto* error = std::get_if<FactsError>(&loaded)) {
        std::fprintf(stderr, "kx470-view: %s\n", error->message.c_str());
        return error->exitCode;
    }
    const Compared& compared = std::get<Compared>(loaded);
    const ComparedFile& reference = *compared.files.front();
    for (const auto& file : compared.files) {
        if (!file->facts.warning.empty()) std::fprintf(stderr, "kx470-view: %s\n", file->facts.warning.c_str());
    }
    // The run-time axis only where every file's run time can use it.
    plot::XAxis axis = request.axis;
    for (const auto& file : compared.files) {
        // Once the axis has fallen back to records this test fails for the remaining files, so
        // only the first offending file is named.
        if (axis == plot::XAxis::RunTime && !plot::RunTimeIsMonotonic(file->columns.runtime)) {
            std::fprintf(stderr, "kx470-view: the run time goes backwards in %s; drawn by record instead\n",
                         file->path.c_str());
            axis = plot::XAxis::Record;
        }
    }
    std::optional<render::ClockAxis> clock;
    // Made from the whole columns, before any cut, since the anchor counts records from the start
    // of the file.
    if (reference.facts.facts.clock) clock = viewer::ClockAxisOf(reference.columns, *reference.facts.facts.clock);
    if (request.clockAxis && !clock) {
        std::fprintf(stderr,
                     "kx470-view: --x clock needs the reference's clock: --clock RECORD=DATETIME or last=mtime, or one "
                     "set for %s in the viewer\n",
                     reference.path.c_str());
        return 1;
    }
    // A range is the reference's records, drawn as a file holding just those records would be;
    // the others are shifted with it.
    const LogColumns* columns = &reference.columns;
    // Declared outside the block below because columns may point at it until the picture is saved.
    LogColumns slice;
    double cut = 0.0;
    if (request.range) {
        const auto span = RecordsOf(request.range, columns->size(), reference.path);
        if (const auto* message = std::get_if<std::string>(&span)) {
            std::fprintf(stderr, "kx470-view: %s\n", message->c_str());
            return 2;
        }
        slice = SliceColumns(*columns, std::get<RecordSpan>(span));
        cut = static_cast<double>(std::get<RecordSpan>(span).first);
        columns = &slice;
    }
    render::PlotView view = render::FitView(*columns, axis, request.channels);
    view.theme = request.theme;
    view.inputNames = reference.facts.facts.names;
    view.limits = reference.facts.facts.limits;
    if (view.axis == plot::XAxis::RunTime && request.clockAxis) view.clock = clock;
    if (request.range) view.firstRecordNumber = static_cast<double>(request.range->from);
    view.label = render::ShortFileLabel(Utf8(reference.path));
    for (std::size_t k = 1; k < compared.files.size(); ++k) {
        const ComparedFile& file = *compared.files[k];
        plot::FileOffset offset = compared.offsets[k];
        // The cut reference starts again at index 0, so the others move back by as much. With a
        // cut of 100, an offset of 30 becomes -70, and the file's record 70 still meets the
        // reference's old record 100, now at 0.
        offset.records -= cut;
        // The overlay borrows the file's columns, so compared must outlive the view.
        view.overlays.push_back({&file.columns, nullptr, offset, render::ShortFileLabel(Utf8(file.path))});
        // Without a range the picture holds every file's records.
        if (!request.range && file.columns.size() > 0) {
            // The file is fitted alone on the axis the view really uses, then shifted in that
            // axis's units. An own extent of 0 to 50 with offset -10 widens a view of 0 to 45 to
            // -10 to 45.
            const render::PlotView own = render::FitView(file.columns, view.axis);
            view.x0 = std::min(view.x0, own.x0 + offset.On(view.axis));
            view.x1 = std::max(view.x1, own.x1 + offset.On(view.axis));
        }
    }
    const std::string failed = render::SavePicture(
        request.output, request.format, QSize(request.width, request.height), QStringLiteral("kx470 log"),
        [&](QPainter& painter, const QRect& bounds) { render::RenderPlot(painter, bounds, *columns, view, nullptr); });
    if (!failed.empty()) {
        std::fprintf(stderr, "kx470-view: %s\n", failed.c_str());
        return 2;
    }
    return 0;
}

}  // namespace kx470::view
