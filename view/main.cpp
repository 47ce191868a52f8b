// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-view: the viewer window for a log file, or without any display: with --render a
// picture of it, with --stats its channels' statistics, with --check its verdict on a profile's
// limits, with --report a one-page PDF, with
// --export-records some of its records as a log file.

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "display/GraphicalSession.h"
#include "kx470/Version.h"
#include "logfile/ColumnRecords.h"
#include "logfile/FileError.h"
#include "logfile/ReplacingFile.h"
#include "measure/Excursions.h"
#include "measure/Verdict.h"
#include "view/Compare.h"
#include "view/Facts.h"
#include "view/LoadColumns.h"
#include "view/RenderFile.h"
#include "view/ReportFile.h"
#include "view/Stats.h"
#include "view/ViewOptions.h"
#include "viewer/Channels.h"
#include "viewer/ViewerWindow.h"

namespace {

QtMessageHandler g_qtMessages = nullptr;

// A picture never uses the session's runtime folder, yet Qt looks it up while starting and
// warns when XDG_RUNTIME_DIR is unset (SSH, cron), a line on stderr for every picture that a
// script would take for a fault. That one warning is dropped; every other message passes.
void DropRuntimeFolderWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    if (g_qtMessages) g_qtMessages(type, context, message);
}

// The file's columns and the records a --range asks for; nullopt, with the message on stderr,
// when the file cannot be read or the range is not in it.
struct Loaded {
    kx470::LogColumns columns;
    kx470::view::RecordSpan span;
};
std::optional<Loaded> LoadRange(const std::string& input, const std::optional<kx470::view::RecordRange>& range) {
    using namespace kx470;
    auto loaded = view::LoadColumns(input);
    if (const auto* message = std::get_if<std::string>(&loaded)) {
        std::fprintf(stderr, "kx470-view: %s\n", message->c_str());
        return std::nullopt;
    }
    Loaded result{std::move(std::get<LogColumns>(loaded)), {}};
    const auto span = view::RecordsOf(range, result.columns.size(), input);
    if (const auto* message = std::get_if<std::string>(&span)) {
        std::fprintf(stderr, "kx470-view: %s\n", message->c_str());
        return std::nullopt;
    }
    result.span = std::get<view::RecordSpan>(span);
    return result;
}

// The time base, clock and names for a file; none, with the message on stderr and the exit
// code in exitCode, when the profile or the clock is refused.
std::optional<kx470::view::HeadlessFacts> Facts(const kx470::view::MeasureOptions& options,
                                                const kx470::LogColumns& columns, const std::string& input,
                                                int& exitCode, bool timeBaseOnly = false) {
    using namespace kx470;
    auto facts = view::FactsFor(options, columns, input, timeBaseOnly);
    if (const auto* error = std::get_if<view::FactsError>(&facts)) {
        std::fprintf(stderr, "kx470-view: %s\n", error->message.c_str());
        exitCode = error->exitCode;
        return std::nullopt;
    }
    view::HeadlessFacts& got = std::get<view::HeadlessFacts>(facts);
    if (!got.warning.empty()) std::fprintf(stderr, "kx470-view: %s\n", got.warning.c_str());
    return std::move(got);
}

// --stats: no Qt application at all, so no display or fonts are looked for.
int PrintStats(const kx470::view::StatsRequest& request) {
    using namespace kx470;
    if (!request.others.empty()) return view::PrintComparedStats(request);
    const std::optional<Loaded> loaded = LoadRange(request.input, request.range);
    if (!loaded) return 2;
    const LogColumns& columns = loaded->columns;
    int failed = 0;
    const std::optional<view::HeadlessFacts> facts = Facts(request.measure, columns, request.input, failed);
    if (!facts) return failed;
    const render::ChannelSet channels = request.channels.value_or(viewer::DefaultChannels(columns));
    const view::RecordSpan& records = loaded->span;
    const std::string text = request.json ? view::StatsJson(columns, records, channels, facts->facts)
                                          : view::StatsText(columns, records, channels, facts->facts);
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kx470-view: cannot write the statistics: %s\n", std::strerror(errno));
        return 2;
    }
    return 0;
}

// --check: the profile's limits against the records, no Qt application at all. 0 when every
// limit holds, 3 when one fails.
int CheckFile(const kx470::view::CheckRequest& request) {
    using namespace kx470;
    const std::optional<Loaded> loaded = LoadRange(request.input, request.range);
    if (!loaded) return 2;
    const LogColumns& columns = loaded->columns;
    int failed = 0;
    const std::optional<view::HeadlessFacts> facts = Facts(request.measure, columns, request.input, failed, true);
    if (!facts) return failed;
    if (facts->facts.limits.empty()) {
        std::fprintf(stderr,
                     "kx470-view: profile %s: sets no limits, so there is nothing to check the records against "
                     "(\"limits\" in kx470-view(1))\n",
                     request.measure.profile.c_str());
        return 1;
    }
    const measure::LimitCheck check = measure::CheckLimits(columns, facts->facts.limits, loaded->span.first,
                                                           loaded->span.last, facts->facts.timeBase.timeBase);
    const std::string text = request.json ? measure::CheckJson(check) : measure::CheckText(check);
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kx470-view: cannot write the check: %s\n", std::strerror(errno));
        return 2;
    }
    return check.Pass() ? 0 : 3;
}

// --export-records: no Qt application at all; the records go through the download's writer.
int ExportRecords(const kx470::view::ExportRequest& request) {
    using namespace kx470;
    const std::optional<Loaded> loaded = LoadRange(request.input, request.range);
    if (!loaded) return 2;
    const LogColumns& columns = loaded->columns;
    const view::RecordSpan& records = loaded->span;
    try {
        WriteCsvRange(request.output, columns, records.first, records.last);
    } catch (const FileError& e) {
        std::fprintf(stderr, "kx470-view: %s\n", e.what());
        return 2;
    }
    return 0;
}

// A picture or a report needs fonts but no screen: the offscreen platform works without
// DISPLAY.
void UseOffscreenPlatform() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_qtMessages = qInstallMessageHandler(DropRuntimeFolderWarning);
}

int WriteReport(int argc, char** argv, const kx470::view::ReportRequest& request) {
    using namespace kx470;
    UseOffscreenPlatform();
    QGuiApplication app(argc, argv);
    const std::optional<Loaded> loaded = LoadRange(request.input, request.range);
    if (!loaded) return 2;
    const LogColumns& columns = loaded->columns;
    int refused = 0;
    const std::optional<view::HeadlessFacts> facts = Facts(request.measure, columns, request.input, refused);
    if (!facts) return refused;
    const std::string failed = view::WriteReport(request, columns, loaded->span, facts->facts);
    if (!failed.empty()) {
        std::fprintf(stderr, "kx470-view: %s\n", failed.c_str());
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kx470;
    // A picture, report or records under way when a termination signal comes leave no
    // temporary file behind.
    RemoveTemporaryFilesOnTerminationSignals();
    const view::ParsedOptions parsed = view::ParseViewOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "kx470-view: %s\n\n%s", parsed.error.c_str(), view::kUsage);
        return 1;
    }
    if (parsed.options.help) {
        std::fputs(view::kUsage, stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::printf("kx470-view %s\n", kVersion);
        return 0;
    }
    if (parsed.options.stats) return PrintStats(*parsed.options.stats);
    if (parsed.options.exportRecords) return ExportRecords(*parsed.options.exportRecords);
    if (parsed.options.check) return CheckFile(*parsed.options.check);
    if (parsed.options.report) return WriteReport(argc, argv, *parsed.options.report);
    if (!parsed.options.render) {
        // The window needs a screen; say so instead of Qt's abort.
        if (!HaveGraphicalSession()) {
            ReportNoGraphicalSession(
                "kx470-view", "for a picture without a display use --render: kx470-view --render OUT.png FILE.csv");
            return 1;
        }
        QApplication app(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("kx470"));
        QApplication::setApplicationName(QStringLiteral("kx470-view"));
        QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
        QApplication::setDesktopFileName(QStringLiteral("kx470-view"));
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kx470")));
        viewer::ViewerWindow window;
        window.show();
        // The name as given, byte for byte: one that is not valid in the locale's encoding still
        // names its file. The file is read while the window runs.
        if (!parsed.options.moreFiles.empty()) {
            // Several files: laid over the first, each name byte for byte too.
            std::vector<std::string> names{parsed.options.file};
            names.insert(names.end(), parsed.options.moreFiles.begin(), parsed.options.moreFiles.end());
            window.OpenFiles(names);
        } else if (!parsed.options.file.empty()) {
            window.OpenFile(parsed.options.file);
        }
        return app.exec();
    }
    const view::RenderRequest& request = *parsed.options.render;

    UseOffscreenPlatform();
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    if (!request.others.empty()) return view::RenderCompared(request);

    auto loaded = view::LoadColumns(request.input);
    if (const auto* message = std::get_if<std::string>(&loaded)) {
        std::fprintf(stderr, "kx470-view: %s\n", message->c_str());
        return 2;
    }
    const LogColumns* columns = &std::get<LogColumns>(loaded);
    int refused = 0;
    const std::optional<view::HeadlessFacts> facts = Facts(request.measure, *columns, request.input, refused);
    if (!facts) return refused;
    // The clock in run times, whatever records the picture holds.
    std::optional<render::ClockAxis> clock;
    if (facts->facts.clock) clock = viewer::ClockAxisOf(*columns, *facts->facts.clock);
    if (request.clockAxis && !clock) {
        std::fprintf(stderr,
                     "kx470-view: --x clock needs the file's clock: --clock RECORD=DATETIME or last=mtime, or one set "
                     "for %s in the viewer\n",
                     request.input.c_str());
        return 1;
    }
    // A range is drawn as a file holding just those records would be.
    LogColumns slice;
    if (request.range) {
        const auto span = view::RecordsOf(request.range, columns->size(), request.input);
        if (const auto* message = std::get_if<std::string>(&span)) {
            std::fprintf(stderr, "kx470-view: %s\n", message->c_str());
            return 2;
        }
        slice = view::SliceColumns(*columns, std::get<view::RecordSpan>(span));
        columns = &slice;
    }
    if (request.axis == plot::XAxis::RunTime && !plot::RunTimeIsMonotonic(columns->runtime)) {
        std::fprintf(stderr, "kx470-view: the run time goes backwards in %s; drawn by record instead\n",
                     request.input.c_str());
    }
    const std::string failed = view::RenderToFile(request, *columns, facts->facts.names,
                                                  request.clockAxis ? clock : std::nullopt, facts->facts.limits);
    if (!failed.empty()) {
        std::fprintf(stderr, "kx470-view: %s\n", failed.c_str());
        return 2;
    }
    return 0;
}
