// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ConnInfo.h"

#include <cstring>

#include <libpq-fe.h>

namespace kx470::store {

// Cuts each double-quoted stretch down to "...", since libpq's errors can quote pieces of the
// conninfo, a password among them: missing "=" after "abc" becomes missing "..." after "...".
std::string WithoutQuotedParts(const std::string& message) {
    std::string out;
    bool quoted = false;
    for (const char c : message) {
        if (c == '"') {
            out += quoted ? "\"" : "\"...";
            quoted = !quoted;
        } else if (!quoted) {
            out += c == '\n' ? ' ' : c;
        }
    }
    // An unpaired quote has swallowed the rest of the message; close it here.
    if (quoted) out += '"';
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Returns nullopt if the string is acceptable, else the reason; it only parses and never connects.
std::optional<std::string> CheckConnInfo(const std::string& conninfo) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (options == nullptr) {
        std::string reason = error != nullptr ? WithoutQuotedParts(error) : "out of memory";
        PQfreemem(error);
        return "libpq cannot read it: " + reason;
    }
    bool password = false;
    for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        // The parser lists every keyword it knows, with a null val unless the string itself sets
        // it, so PGPASSWORD does not count here.
        if (std::strcmp(option->keyword, "password") == 0 && option->val != nullptr) password = true;
    }
    PQconninfoFree(options);
    if (password) {
        return "a CONNINFO with a password is refused: keep the password in a password file (~/.pgpass, or "
               "passfile= or PGPASSFILE), a service file (service=) or PGPASSWORD";
    }
    return std::nullopt;
}

}  // namespace kx470::store
