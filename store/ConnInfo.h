// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A CONNINFO as libpq takes it: key=value pairs ("host=db.example dbname=fleet sslmode=
// verify-full") or a URI ("postgresql://kx470@db.example/fleet?sslmode=verify-full"). A
// password never comes through it: it would stand on a command line, in a unit file, in the
// process list. libpq's own ways take it instead (a password file, a service file, the
// environment). Nothing here ever repeats the CONNINFO's text.

#include <optional>
#include <string>

namespace kx470::store {

// Why the CONNINFO is refused, or none: it names a password (in a password= pair or in a
// URI's user:password@), or libpq cannot read it. The message never quotes any of it.
std::optional<std::string> CheckConnInfo(const std::string& conninfo);

// A message from libpq with every quoted part ("...") cut out: libpq quotes pieces of a
// CONNINFO it cannot read, which may hold what was meant to be a password.
std::string WithoutQuotedParts(const std::string& message);

}  // namespace kx470::store
