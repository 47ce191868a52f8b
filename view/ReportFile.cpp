// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ReportFile.h"

#include <QDateTime>
#include <QFile>

#include <string>
#include <variant>

#include <sys/stat.h>

#include "viewer/Channels.h"
#include "viewer/ReportPdf.h"

namespace kx470::view {

namespace {

// The name after the last slash, decoded as the locale decodes file names.
QString BaseName(const std::string& path) {
    // Without a slash the whole path is the name; "logs/run.csv" gives "run.csv", and a path that
    // ends in a slash gives an empty name.
    const std::size_t slash = path.find_last_of('/');
    return QFile::decodeName(QByteArray::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1)));
}

// A pipe's time says nothing about its records: only a regular file's is shown.
QDateTime Modified(const std::string& path) {
    struct stat st {};
    // A path that cannot be looked up yields the same null time as a pipe does.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    // The seconds are widened to 64 bits before they are multiplied. Nanoseconds are cut to whole
    // milliseconds: 5 s and 1999999 ns give 5001.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}

// A cursor's record, counted from 0, or the message for the user when it lies outside the
// records of the report.
std::variant<std::size_t, std::string> CursorIndex(const char* name, std::size_t number, RecordSpan span,
                                                   const ReportRequest& request) {
    // span.first counts from 0 and span.last is one past the end, so a span of 9 to 20 takes the
    // numbers 10 to 20, and 10 returns 9. Number 0 fails the first test, so the subtraction cannot
    // wrap.
    if (number > span.first && number <= span.last) return number - 1;
    const std::string where =
        request.range ? "among records " + std::to_string(span.first + 1) + " to " + std::to_string(span.last)
                      : "in " + request.input + ", which holds " + std::to_string(span.last) +
                            (span.last == 1 ? " record" : " records");
    return std::string("cursor ") + name + " at record " + std::to_string(number) + " is not " + where;
}

}  // namespace

std::string WriteReport(const ReportRequest& request, const LogColumns& columns, RecordSpan span,
                        const viewer::FileFacts& facts) {
    viewer::ReportContent content;
    content.title = BaseName(request.input);
    content.modified = Modified(request.input);
    // Only a pointer is stored: columns must stay alive until SaveReportPdf returns.
    content.columns = &columns;
    content.first = span.first;
    content.last = span.last;
    content.view = viewer::RangeView(columns, span.first, span.last, plot::XAxis::RunTime,
                                     request.channels.value_or(viewer::DefaultChannels(columns)));
    content.view.inputNames = facts.names;
    content.view.limits = facts.limits;
    // RangeView is asked for run time, but the axis it left in the view decides whether a clock is
    // attached.
    if (facts.clock && content.view.axis == plot::XAxis::RunTime)
        content.view.clock = viewer::ClockAxisOf(columns, *facts.clock);
    content.facts = facts;
    // Both cursors are checked before SaveReportPdf is called, so a bad one returns its message
    // with the output file untouched.
    if (request.cursors) {
        const auto a = CursorIndex("A", request.cursors->a, span, request);
        if (const auto* message = std::get_if<std::string>(&a)) return *message;
        content.cursorA = std::get<std::size_t>(a);
        if (request.cursors->b) {
            const auto b = CursorIndex("B", *request.cursors->b, span, request);
            if (const auto* message = std::get_if<std::string>(&b)) return *message;
            content.cursorB = std::get<std::size_t>(b);
        }
    }
    return viewer::SaveReportPdf(request.output, content);
}

}  // namespace kx470::view
