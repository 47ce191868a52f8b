// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/GraphicalSession.h"

#include <cstdio>
#include <cstdlib>

namespace kx470 {

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    // The null test has to come first: getenv returns null for an unset variable, which must not
    // be dereferenced.
    return value != nullptr && *value != '\0';
}

}  // namespace

bool HaveGraphicalSession() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM"); }

void ReportNoGraphicalSession(std::string_view program, std::string_view instead) {
    // A string_view need not end in a null character, so each text is printed with "%.*s", whose
    // precision argument must be an int.
    const auto name = static_cast<int>(program.size());
    std::fprintf(stderr,
                 "%.*s: cannot open a window: a graphical session is needed (DISPLAY and WAYLAND_DISPLAY are not "
                 "set)\n%.*s: %.*s\n",
                 name, program.data(), name, program.data(), static_cast<int>(instead.size()), instead.data());
}

}  // namespace kx470
