// kx470-view: draws a log file. So far only --render, which writes a picture with no display.

#include <QFont>
#include <QGuiApplication>
#include <cstdio>
#include <variant>

#include "view/LoadColumns.h"
#include "view/RenderFile.h"
#include "view/ViewOptions.h"

int main(int argc, char** argv) {
    using namespace kx470;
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
        std::puts("kx470-view " KX470_VERSION);
        return 0;
    }
    const view::RenderRequest& request = *parsed.options.render;

    // A picture needs fonts but no screen: the offscreen platform works without DISPLAY.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));

    auto loaded = view::LoadColumns(request.input);
    if (const auto* message = std::get_if<std::string>(&loaded)) {
        std::fprintf(stderr, "kx470-view: %s\n", message->c_str());
        return 2;
    }
    const LogColumns& columns = std::get<LogColumns>(loaded);
    if (request.axis == plot::XAxis::RunTime && !plot::RunTimeIsMonotonic(columns.runtime)) {
        std::fprintf(stderr, "kx470-view: the run time goes backwards in %s; drawn by record instead\n",
                     request.input.c_str());
    }
    const std::string failed = view::RenderToFile(request, columns);
    if (!failed.empty()) {
        std::fprintf(stderr, "kx470-view: %s\n", failed.c_str());
        return 2;
    }
    return 0;
}
